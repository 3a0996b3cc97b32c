#include "ui/PreferencesController.h"

#include "app/CommandLine.h"
#include "capture/CameraData.h"
#include "platform/Alerts.h"
#include "platform/Autostart.h"
#include "platform/Browser.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "ui/MaskEditor.h"
#include "ui/ScheduleEditor.h"
#include "ui/SwitchIcon.h"
#include "ui/TextSheet.h"
#include "ui/WindowLook.h"
#include "ui_PreferencesWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QShortcut>
#include <QTableWidget>
#include <QUrl>

using namespace Keys;

// The log lines name the operations as the station has always logged them:
// saveSettings1 is saveBroadcasterSettings, saveSettings2 saveArchiveSettings
// and saveMyCustomSheet saveCameraName.

PreferencesController::PreferencesController(Platform platform, std::function<void()> openAddCameraWizard)
    : platform(platform)
    , openAddCameraWizard(std::move(openAddCameraWizard))
    , window(std::make_unique<QWidget>())
    , ui(std::make_unique<Ui::PreferencesWindow>())
    , archive(platform.http, platform.settings, platform.config)
{
    ui->setupUi(window.get());
    renameSheet = new TextSheet(tr("New name for the camera"), false, window.get());
    passwordSheet = new TextSheet(tr("New visitor password"), true, window.get());
    for (const QString& category : categories())
        ui->cboCategory->addItem(category);
    window->installEventFilter(this);
    // A few pictures a second are enough to draw on.
    previewTimer.setInterval(200);
    // The page and its tab button belong to the window's stack and tab row.
    scheduleEditor = new ScheduleEditor(platform.settings, platform.bus, ui->contentBox);
    ui->contentBox->addWidget(scheduleEditor);
    butShowSchedule = new QPushButton(tr("Schedule"), window.get());
    butShowSchedule->setCheckable(true);
    butShowSchedule->setAutoExclusive(true);
    ui->tabLayout->insertWidget(ui->tabLayout->indexOf(ui->butShowCameras) + 1, butShowSchedule);
    // Closes like every other window of its kind: nothing unsaved is kept.
    auto* escape = new QShortcut(QKeySequence::Cancel, window.get()); // owned by the window
    connect(escape, &QShortcut::activated, window.get(), &QWidget::close);
    connectActions();
    awakeFromNib();
}

PreferencesController::~PreferencesController()
{
    // The observers and the archive callbacks all hold this, so both have to be detached before
    // the members are destroyed.
    platform.bus.removeObserver(this);
    archive.cancel(); // cancels and detaches a request in flight
}

QStringList PreferencesController::categories()
{
    return { tr("People"), tr("Home"), tr("Outdoors"), tr("Nature & Wildlife"), tr("Weather"), tr("Traffic"),
        tr("Business"), tr("Events"), tr("Pets"), tr("Other") };
}

void PreferencesController::connectActions()
{
    connect(ui->butShowBroadcaster, &QPushButton::clicked, this, &PreferencesController::switchToBroadcaster);
    connect(ui->butShowArchive, &QPushButton::clicked, this, &PreferencesController::switchToArchive);
    connect(ui->butShowCameras, &QPushButton::clicked, this, &PreferencesController::switchToAddCams);
    connect(butShowSchedule, &QPushButton::clicked, this, &PreferencesController::switchToSchedule);
    connect(ui->butSave1, &QPushButton::clicked, this, &PreferencesController::saveBroadcasterSettings);
    connect(ui->butSave2, &QPushButton::clicked, this, &PreferencesController::saveArchiveSettings);
    connect(ui->butArchive, &QPushButton::clicked, this, &PreferencesController::switchArchiveState);
    connect(ui->butClearArchive, &QPushButton::clicked, this, &PreferencesController::clearArchive);
    connect(ui->butArchiveAdmin, &QPushButton::clicked, this, &PreferencesController::archiveAdmin);
    connect(ui->butAddCam, &QPushButton::clicked, this, &PreferencesController::addCam);
    connect(ui->butDeleteCam, &QPushButton::clicked, this, &PreferencesController::deleteCam);
    connect(ui->butEditCam, &QPushButton::clicked, this, &PreferencesController::editCam);
    connect(ui->butVisitorPassword, &QPushButton::clicked, this, &PreferencesController::setVisitorPassword);
    connect(ui->butShowPassword, &QPushButton::clicked, this, &PreferencesController::showPassword);
    connect(renameSheet, &TextSheet::saveRequested, this, &PreferencesController::saveCameraName);
    connect(renameSheet, &TextSheet::cancelRequested, this, &PreferencesController::closeCameraNameSheet);
    connect(passwordSheet, &TextSheet::saveRequested, this, &PreferencesController::saveMyPassSheet);
    connect(passwordSheet, &TextSheet::cancelRequested, this, &PreferencesController::closeMyPassSheet);
    connect(ui->tblCams, &QTableWidget::itemSelectionChanged, this, &PreferencesController::showMasks);
    connect(ui->maskEditor, &MaskEditor::masksEdited, this, &PreferencesController::masksEdited);
    connect(ui->maskEditor, &MaskEditor::selectionChanged, this,
        [this](int index) { ui->butRemoveMask->setEnabled(index >= 0); });
    connect(ui->butRemoveMask, &QPushButton::clicked, this, &PreferencesController::removeSelectedMask);
    // The editor keeps the focus, where the arrow keys move the new mask.
    connect(ui->butAddMask, &QPushButton::clicked, this, [this] {
        ui->maskEditor->addMask();
        ui->maskEditor->setFocus(Qt::OtherFocusReason);
    });
    connect(&previewTimer, &QTimer::timeout, this, &PreferencesController::refreshPreview);
}

void PreferencesController::awakeFromNib()
{
    Log::verbose(QStringLiteral("PreferencesController: awakeFromNib: Starting"));
    rates = { 5, 10, 20, 30, 35 };
    for (int rate : rates)
        ui->cboArcRate->addItem(tr("%1 minutes").arg(rate));
    devices = platform.settings.list(SETTS_DEVICES);
    loadCameraMasks();
    for (QAbstractButton* box : { ui->chkLiveList, ui->chkLiveThumb, ui->chkSecure, ui->chkStamp })
        WindowLook::setTextColor(box, Qt::white);
    switchToBroadcaster();
    WindowLook::centre(window.get());
    WindowLook::applyBackground(window.get());
    platform.bus.addObserver(this, NOTIF_CAM_ADD2, [this](const Notification& n) { addToCameraList(n); });
    platform.bus.addObserver(this, NOTIF_CAM_ADD3, [this](const Notification& n) { addWizardCamera(n); });
    platform.bus.addObserver(this, NOTIF_CAM_CLEAR, [this](const Notification&) { clearCameraList(); });
    statsError = false;
    Log::verbose(QStringLiteral("PreferencesController: awakeFromNib: Ended"));
}

bool PreferencesController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window.get() && event->type() == QEvent::WindowActivate)
        windowDidBecomeKey();
    return QObject::eventFilter(watched, event);
}

void PreferencesController::switchToBroadcaster()
{
    ui->contentBox->setCurrentWidget(ui->view1);
    // Set explicitly because awakeFromNib() also calls this, without a click that could have
    // pressed the button.
    ui->butShowBroadcaster->setChecked(true);
}

void PreferencesController::switchToArchive()
{
    ui->contentBox->setCurrentWidget(ui->view2);
    ui->butShowArchive->setChecked(true);
}

void PreferencesController::switchToAddCams()
{
    ui->contentBox->setCurrentWidget(ui->view3);
    ui->butShowCameras->setChecked(true);
    showMasks();
    refreshPreview();
    if (previewSource)
        previewTimer.start();
}

void PreferencesController::switchToSchedule()
{
    scheduleEditor->load();
    ui->contentBox->setCurrentWidget(scheduleEditor);
    butShowSchedule->setChecked(true);
}

// Runs each time the window becomes active, not just when it opens, so values not yet saved on the
// broadcaster page and the archive switch return to what is stored.
void PreferencesController::windowDidBecomeKey()
{
    Log::verbose(QStringLiteral("PreferencesController: windowDidBecomeKey: called"));
    initAddCamBox();
    initArchiveBox();
    initBroadcasterBox();
}

void PreferencesController::initAddCamBox()
{
    // The list may have grown through notifications since the table was last filled, as those
    // handlers do not redraw it.
    reloadTable();
    // The archive camera pop-up lists the cameras; its selection is kept.
    const int selected = ui->cboArcCam->currentIndex();
    ui->cboArcCam->clear();
    ui->cboArcCam->addItems(devices);
    // The selection was read before clear(), which resets it. It is restored by position and only
    // if that still exists: with index 2 chosen and two cameras left, it is not.
    if (selected >= 0 && selected < devices.size())
        ui->cboArcCam->setCurrentIndex(selected);
}

void PreferencesController::reloadTable()
{
    ui->tblCams->setRowCount(devices.size());
    for (int row = 0; row < devices.size(); ++row)
        ui->tblCams->setItem(row, 0, new QTableWidgetItem(devices.at(row)));
    showMasks();
}

void PreferencesController::initArchiveBox()
{
    Log::verbose(QStringLiteral("PreferencesController: initArchiveBox: check archive stats"));
    checkArchiveStats();
    const bool on = platform.settings.boolValue(SETTS_ARCHIVE);
    Log::verbose(on ? QStringLiteral("PreferencesController: initArchiveBox: archive is on")
                    : QStringLiteral("PreferencesController: initArchiveBox: archive is off"));
    showArchiveState(on);
    // From here on archiveOn is the pending choice on the page. switchArchiveState() flips it, and
    // only saveSettings2() stores it.
    archiveOn = on;
    const int rateIndex = platform.settings.intValue(SETTS_ARCHIVE_RATE_INDEX);
    // A stored index outside the pop-up, -1 included, leaves the present selection alone.
    if (rateIndex != -1 && rateIndex >= 0 && rateIndex < ui->cboArcRate->count())
        ui->cboArcRate->setCurrentIndex(rateIndex);
}

void PreferencesController::initBroadcasterBox()
{
    ui->txtName->setText(platform.settings.text(SETTS_CAM_NAME));
    const int category = platform.settings.intValue(SETTS_CATEGORY);
    if (category != -1 && category >= 0 && category < ui->cboCategory->count())
        ui->cboCategory->setCurrentIndex(category);
    // These four are compared with 1, so any other stored number shows as unchecked.
    ui->chkLiveList->setChecked(platform.settings.intValue(SETTS_LIVE_LIST) == 1);
    ui->chkLiveThumb->setChecked(platform.settings.intValue(SETTS_LIVE_THUMB) == 1);
    ui->chkSecure->setChecked(platform.settings.intValue(SETTS_SECURE) == 1);
    ui->chkStamp->setChecked(platform.settings.intValue(SETTS_STAMP) == 1);
    ui->chkStartAtLogin->setChecked(platform.settings.boolValue(SETTS_START_AT_LOGIN));
    ui->chkKeepInTray->setChecked(platform.settings.boolValue(SETTS_KEEP_IN_TRAY));
}

// The entry starts this program on this run's settings file.
void PreferencesController::applyStartAtLogin(bool enabled)
{
    QStringList arguments;
    const QString& file = platform.config.settingsFile;
    if (!file.isEmpty() && file != CommandLine::defaultSettingsFile())
        arguments << QStringLiteral("--settings") << file;
    QString error;
    if (Autostart(QCoreApplication::applicationFilePath(), arguments).setEnabled(enabled, &error))
        return;
    Log::warning(
        QStringLiteral("PreferencesController: saveSettings1: the autostart entry failed - %1").arg(error));
    platform.alerts.show(
        Alerts::Style::Warning, tr("Start at login could not be changed"), error, window.get());
}

void PreferencesController::showArchiveState(bool on)
{
    ui->lblArchiveState->setText(on ? tr("Archive is on") : tr("Archive is off"));
    // The switch shows the state, as the label beside it does.
    ui->butArchive->setIcon(SwitchIcon::make(on, ui->butArchive->iconSize()));
    ui->butArchive->setProperty("switchState", on ? QStringLiteral("on") : QStringLiteral("off"));
}

void PreferencesController::checkArchiveStats()
{
    Log::verbose(QStringLiteral("PreferencesController: checkArchiveStats: %1")
                     .arg(LogSafe::text(archive.statsUrl())));
    if (!platform.settings.contains(SETTS_ARCHIVE_SERVER) || statsError)
        return;
    archive.countImages(
        [this](const QString& count) {
            const QString text = tr("You have %1 image(s) archived (limit 288)").arg(count);
            Log::verbose(QStringLiteral("PreferencesController: statsRequestFinished: Stats request - %1.")
                             .arg(LogSafe::text(text)));
            ui->lblArchiveStatus->setText(text);
            statsError = false;
        },
        [this](const HttpError& error) {
            Log::warning(
                QStringLiteral("PreferencesController: statsRequestFailed: Stats request failed - %1")
                    .arg(LogSafe::text(error.description)));
            statsError = true;
            platform.alerts.show(Alerts::Style::Warning, error.description, {}, window.get());
        });
}

void PreferencesController::clearArchive()
{
    Log::verbose(
        QStringLiteral("PreferencesController: clearArchive: %1").arg(LogSafe::text(archive.cleanUrl())));
    archive.clean(
        [this] {
            Log::verbose(QStringLiteral(
                "PreferencesController: cleanRequestFinished: Clean request completed - checking stats."));
            checkArchiveStats();
            statsError = false;
        },
        [this](const HttpError& error) {
            Log::warning(
                QStringLiteral("PreferencesController: cleanRequestFailed: Clean request failed - %1")
                    .arg(LogSafe::text(error.description)));
            statsError = true;
            platform.alerts.show(Alerts::Style::Warning, error.description, {}, window.get());
        });
}

void PreferencesController::archiveAdmin()
{
    const QString url = archive.adminPageUrl();
    Log::verbose(QStringLiteral("PreferencesController: archiveAdmin: %1").arg(LogSafe::text(url)));
    platform.browser.open(QUrl(url));
}

void PreferencesController::switchArchiveState()
{
    Log::verbose(
        QStringLiteral("PreferencesController: switchArchiveState: archive was %1").arg(archiveOn ? 1 : 0));
    archiveOn = !archiveOn;
    Log::verbose(QStringLiteral("PreferencesController: switchArchiveState: archive is now %1")
                     .arg(archiveOn ? 1 : 0));
    showArchiveState(archiveOn);
}

void PreferencesController::saveBroadcasterSettings()
{
    Log::verbose(QStringLiteral("PreferencesController: saveSettings1: called."));
    platform.settings.setValue(SETTS_CAM_NAME, ui->txtName->text());
    platform.settings.setValue(SETTS_CATEGORY, ui->cboCategory->currentIndex());
    platform.settings.setBool(SETTS_LIVE_LIST, ui->chkLiveList->isChecked());
    platform.settings.setBool(SETTS_LIVE_THUMB, ui->chkLiveThumb->isChecked());
    platform.settings.setBool(SETTS_SECURE, ui->chkSecure->isChecked());
    platform.settings.setBool(SETTS_STAMP, ui->chkStamp->isChecked());
    platform.settings.setBool(SETTS_START_AT_LOGIN, ui->chkStartAtLogin->isChecked());
    platform.settings.setBool(SETTS_KEEP_IN_TRAY, ui->chkKeepInTray->isChecked());
    applyStartAtLogin(ui->chkStartAtLogin->isChecked());
    if (platform.settings.flush())
        Log::verbose(QStringLiteral("PreferencesController: saveSettings1: Settings saved."));
    else
        Log::warning(QStringLiteral("PreferencesController: saveSettings1: Settings failed to save."));
    platform.bus.post(NOTIF_HEARTBEAT);
    window->close();
}

void PreferencesController::saveArchiveSettings()
{
    platform.settings.setValue(SETTS_ARCHIVE_INDEX, ui->cboArcCam->currentIndex());
    const int rateIndex = ui->cboArcRate->currentIndex();
    // Without a chosen rate the stored one is kept.
    if (rateIndex >= 0 && rateIndex < rates.size()) {
        platform.settings.setValue(SETTS_ARCHIVE_RATE_INDEX, rateIndex);
        platform.settings.setValue(SETTS_ARCHIVE_RATE, rates.at(rateIndex));
    }
    platform.settings.setBool(SETTS_ARCHIVE, archiveOn);
    if (platform.settings.flush())
        Log::verbose(QStringLiteral("PreferencesController: saveSettings2: Settings saved."));
    else
        Log::warning(QStringLiteral("PreferencesController: saveSettings2: Settings failed to save."));
    platform.bus.post(NOTIF_ARCHIVE);
    window->close();
}

void PreferencesController::addToCameraList(const Notification& notification)
{
    const QVariantMap payload = notification.object.toMap();
    Log::verbose(
        QStringLiteral("PreferencesController: addToCameraList: %1").arg(CameraData::describe(payload)));
    devices.append(payload.value(SETTS_DEV_NAME).toString());
    cameraMasks.append(PrivacyMaskList());
    platform.bus.post(NOTIF_CAM_ADD, payload);
}

void PreferencesController::addWizardCamera(const Notification& notification)
{
    const QVariantMap payload = notification.object.toMap();
    Log::verbose(
        QStringLiteral("PreferencesController: addWizardCamera: %1").arg(CameraData::describe(payload)));
    devices.append(payload.value(SETTS_DEV_NAME).toString());
    cameraMasks.append(PrivacyMaskList());
}

void PreferencesController::clearCameraList()
{
    Log::verbose(QStringLiteral("PreferencesController: clearCameraList: release and clear"));
    devices = platform.settings.list(SETTS_DEVICES);
    loadCameraMasks();
}

void PreferencesController::addCam()
{
    Log::verbose(QStringLiteral("Opening add cam wizard"));
    // Returns no camera. New names reach the list through the bus observers set up in
    // awakeFromNib().
    if (openAddCameraWizard)
        openAddCameraWizard();
}

void PreferencesController::deleteCam()
{
    const int row = ui->tblCams->currentRow();
    Log::verbose(QStringLiteral("PreferencesController: deleteCam: Delete row %1").arg(row));
    if (row < 0 || row >= devices.size())
        return;
    if (!platform.alerts.confirm(tr("Delete the camera \"%1\"?").arg(devices.at(row)),
            tr("It leaves the camera list; add it again with the add-camera assistant."), tr("Delete"),
            window.get()))
        return;
    const QVariantMap payload { { SETTS_DEV_NAME, devices.at(row) }, { SETTS_DEV_INDEX, row } };
    Log::verbose(QStringLiteral("PreferencesController: deleteCam: Delete device %1")
                     .arg(LogSafe::text(devices.at(row))));
    platform.bus.post(NOTIF_CAM_DELETE, payload);
    devices.removeAt(row);
    if (row < cameraMasks.size())
        cameraMasks.removeAt(row);
    reloadTable();
}

void PreferencesController::editCam()
{
    const int row = ui->tblCams->currentRow();
    Log::verbose(QStringLiteral("PreferencesController: editCam: Selected row %1").arg(row));
    if (row < 0 || row >= devices.size())
        return;
    Log::verbose(
        QStringLiteral("PreferencesController: editCam: Old Name %1").arg(LogSafe::text(devices.at(row))));
    editIndex = row;
    renameSheet->open();
}

void PreferencesController::saveCameraName()
{
    const QString name = renameSheet->field()->text();
    const QVariantMap payload { { SETTS_DEV_NAME, name }, { SETTS_DEV_INDEX, editIndex } };
    Log::verbose(
        QStringLiteral("PreferencesController: saveMyCustomSheet: Edit device %1").arg(LogSafe::text(name)));
    platform.bus.post(NOTIF_CAM_EDIT, payload);
    if (editIndex >= 0 && editIndex < devices.size())
        devices[editIndex] = name;
    reloadTable();
    didEndSheet(renameSheet);
}

void PreferencesController::closeCameraNameSheet()
{
    didEndSheet(renameSheet);
}

void PreferencesController::setVisitorPassword()
{
    passwordSheet->open();
}

void PreferencesController::saveMyPassSheet()
{
    // Stored straight away, without a page's save button. The text must be read before
    // didEndSheet(), which empties the field.
    platform.settings.setValue(SETTS_PASSWORD, passwordSheet->field()->text());
    didEndSheet(passwordSheet);
}

void PreferencesController::closeMyPassSheet()
{
    // Cancelling goes through the same ending as saving, so a password typed and then given up is
    // cleared too.
    didEndSheet(passwordSheet);
}

void PreferencesController::didEndSheet(TextSheet* sheet)
{
    Log::verbose(QStringLiteral("PreferencesController: didEndSheet"));
    // Only the password field is emptied; the rename sheet's text is left as it is here.
    if (sheet == passwordSheet)
        sheet->field()->clear(); // the typed password does not linger in the widget
    sheet->hide();
}

void PreferencesController::showPassword()
{
    platform.alerts.show(Alerts::Style::Informational, tr("Password Admin"),
        tr("Your password is - %1").arg(platform.settings.text(SETTS_PASSWORD)), window.get());
}

void PreferencesController::setPreviewSource(std::function<QImage()> source)
{
    previewSource = std::move(source);
}

void PreferencesController::refreshPreview()
{
    // Asked only while someone can look at the pane.
    if (!window->isVisible() || ui->contentBox->currentWidget() != ui->view3) {
        previewTimer.stop();
        return;
    }
    if (previewSource)
        ui->maskEditor->setPicture(previewSource());
}

// As the list itself, read from the stored entries when the window is made
// and when the list was cleared; kept in step with the additions and deletions.
void PreferencesController::loadCameraMasks()
{
    const QJsonArray entries = QJsonDocument::fromJson(platform.settings.data(SETTS_DEVICE_MONIKERS)).array();
    cameraMasks.clear();
    for (int row = 0; row < devices.size(); ++row)
        cameraMasks.append(MaskGeometry::fromJson(entries.at(row).toObject().value(QStringLiteral("masks"))));
    showMasks();
}

int PreferencesController::maskRow() const
{
    const int selected = ui->tblCams->currentRow();
    if (selected >= 0 && selected < devices.size())
        return selected;
    return devices.isEmpty() ? -1 : 0;
}

void PreferencesController::showMasks()
{
    const int row = maskRow();
    const bool listed = row >= 0 && row < cameraMasks.size();
    ui->maskEditor->setEnabled(listed);
    ui->butAddMask->setEnabled(listed);
    const PrivacyMaskList masks = listed ? cameraMasks.at(row) : PrivacyMaskList();
    // The same camera's same masks keep their selection (the window came to the front again).
    if (row != maskEditorRow || masks != ui->maskEditor->masks()) {
        ui->maskEditor->setMasks(masks);
        maskEditorRow = row;
    }
    ui->butRemoveMask->setEnabled(ui->maskEditor->selectedMask() >= 0);
    ui->lblMasks->setText(listed ? tr("Masked areas of \"%1\": never shown to anyone").arg(devices.at(row))
                                 : tr("Masked areas: add a camera first"));
}

void PreferencesController::masksEdited(const PrivacyMaskList& masks)
{
    const int row = maskRow();
    if (row < 0 || row >= cameraMasks.size())
        return;
    cameraMasks[row] = masks;
    QVariantList rectangles;
    for (const QRectF& mask : masks)
        rectangles.append(mask);
    Log::verbose(QStringLiteral("PreferencesController: masksEdited: %1 mask(s) for row %2")
                     .arg(masks.size())
                     .arg(row));
    platform.bus.post(
        NOTIF_CAM_MASKS, QVariantMap { { SETTS_DEV_INDEX, row }, { SETTS_DEV_MASKS, rectangles } });
}

void PreferencesController::removeSelectedMask()
{
    ui->maskEditor->removeSelected();
}
