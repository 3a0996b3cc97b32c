// The preferences window: broadcaster, archive and camera panes. Main thread;
// one instance for the whole run, owned by the application's window set.
#pragma once

#include "capture/MaskGeometry.h"
#include "platform/Platform.h"
#include "service/ArchiveAdmin.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace Ui {
class PreferencesWindow;
}
class QPushButton;
class QWidget;
class ScheduleEditor;
class TextSheet;
struct Notification;

class PreferencesController : public QObject {
    Q_OBJECT
public:
    // `openAddCameraWizard` creates and shows a new add-camera wizard.
    PreferencesController(Platform platform, std::function<void()> openAddCameraWizard);
    // Defined out of line because QWidget and Ui::PreferencesWindow are only declared here, and
    // unique_ptr needs the complete types to delete them.
    ~PreferencesController() override;

    QWidget* preferencesWindow() const { return window.get(); }
    Ui::PreferencesWindow& form() const { return *ui; }
    // The Schedule page, owned by the window's page stack.
    ScheduleEditor& schedule() const { return *scheduleEditor; }
    void switchToSchedule();

    void switchToBroadcaster();
    void switchToArchive();
    void switchToAddCams();
    void windowDidBecomeKey();
    void saveBroadcasterSettings();
    void saveArchiveSettings();
    void switchArchiveState();
    void clearArchive();
    void archiveAdmin();
    void addCam();
    void deleteCam();
    void editCam();
    void saveCameraName();
    void closeCameraNameSheet();
    void setVisitorPassword();
    void saveMyPassSheet();
    void closeMyPassSheet();
    void showPassword();
    // The live picture the mask editor draws on, asked for while the camera
    // pane is shown (the main window's preview).
    void setPreviewSource(std::function<QImage()> source);
    // Shows the newest picture of the preview source in the mask editor.
    void refreshPreview();
    void removeSelectedMask();

    const QStringList& cameraNames() const { return devices; }
    // The row whose masks the editor shows: the selected camera, else the first; -1 without one.
    int maskRow() const;
    bool archiveState() const { return archiveOn; }
    bool archiveStatsError() const { return statsError; }
    TextSheet* editSheet() const { return renameSheet; }
    TextSheet* editPassSheet() const { return passwordSheet; }

    static QStringList categories();

private:
    Platform platform;
    std::function<void()> openAddCameraWizard;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Ui::PreferencesWindow> ui;
    ScheduleEditor* scheduleEditor = nullptr;
    QPushButton* butShowSchedule = nullptr;
    TextSheet* renameSheet; // owned by the window
    TextSheet* passwordSheet;
    ArchiveAdmin archive;
    QStringList devices;
    // Each listed camera's masks, parallel to `devices`.
    QList<PrivacyMaskList> cameraMasks;
    // The row whose masks the editor holds.
    int maskEditorRow = -1;
    std::function<QImage()> previewSource;
    QTimer previewTimer;
    QList<int> rates;
    bool archiveOn = false;
    bool statsError = false;
    int editIndex = -1;

    void awakeFromNib();
    void connectActions();
    void initAddCamBox();
    void initArchiveBox();
    void initBroadcasterBox();
    void applyStartAtLogin(bool enabled);
    void checkArchiveStats();
    void showArchiveState(bool on);
    void reloadTable();
    void didEndSheet(TextSheet* sheet);
    void addToCameraList(const Notification& notification);
    void addWizardCamera(const Notification& notification);
    void clearCameraList();
    void loadCameraMasks();
    void showMasks();
    void masksEdited(const PrivacyMaskList& masks);
    bool eventFilter(QObject* watched, QEvent* event) override;
};
