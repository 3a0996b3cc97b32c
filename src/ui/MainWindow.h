// The main window: live preview, camera pop-up, broadcast name, the two
// status lamps, the Live mark and the status button, as MainController's view.
// Main thread (setPreviewImage: any thread). One per run, owned by Application; outlives the controller.
#pragma once

#include "app/MainWindowView.h"

#include <QObject>

#include <memory>

namespace Ui {
class MainWindow;
}
class QMainWindow;

class MainWindow : public QObject, public MainWindowView {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    QMainWindow* window() const { return mainWindow.get(); }
    Ui::MainWindow& form() const { return *ui; }

    void setEvents(MainWindowEvents* receiver) override { events = receiver; }
    void centre() override;
    void applyWindowBackground() override;
    void show() override;
    void closeWindow() override;
    void setBroadcastName(const QString& name) override;
    void setStatusLamp(bool on) override;
    bool statusLamp() const override;
    void setDirectStatusLamp(bool on) override;
    bool directStatusLamp() const override;
    void setLiveMark(bool on) override;
    bool liveMark() const override;
    void setStatusButtonTitleColor(const QColor& color) override;
    void setCameraNames(const QStringList& names) override;
    int selectedCameraIndex() const override;
    void selectCamera(int index) override;
    QRect captureViewFrame() const override;
    void setPreviewImage(const QImage& image) override;
    void setPreviewSeenHandler(std::function<void(bool seen)> handler) override;
    QWidget* sheetWindow() const override;

private:
    std::unique_ptr<QMainWindow> mainWindow;
    std::unique_ptr<Ui::MainWindow> ui;
    MainWindowEvents* events = nullptr;
    std::function<void(bool seen)> previewSeen;

    bool eventFilter(QObject* watched, QEvent* event) override;
};
