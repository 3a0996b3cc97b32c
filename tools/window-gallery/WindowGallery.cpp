// Shows the main window (through its real controller, on a throw-away
// settings file), the status panel with a few failing rows, the about window
// the add-camera wizard on its camera page (the test pattern already listed)
// and the mask editor (the preferences' camera pane, two masks on the first
// camera, one selected), with a sample picture in the preview, until it is
// closed or killed.
#include "app/Defaults.h"
#include "app/MainController.h"
#include "app/StationHealth.h"
#include "app/StationServiceFactory.h"
#include "capture/CameraData.h"
#include "platform/Browser.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/QtAlerts.h"
#include "platform/QtScheduler.h"
#include "platform/SettingsStore.h"
#include "platform/capture/GstCaptureDevices.h"
#include "platform/http/StationHttpClient.h"
#include "platform/portmap/RouterPortMapper.h"
#include "ui/AboutController.h"
#include "ui/ApplicationWindows.h"
#include "ui/CamWizardController.h"
#include "ui/MainWindow.h"
#include "ui/MaskEditor.h"
#include "ui/NATController.h"
#include "ui/PreferencesController.h"
#include "ui/StatusPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>

namespace {
QImage samplePicture()
{
    QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(0x5b, 0x8d, 0xc9));
    sky.setColorAt(0.65, QColor(0xb9, 0xd3, 0xea));
    sky.setColorAt(0.66, QColor(0x4f, 0x7a, 0x3a));
    sky.setColorAt(1, QColor(0x2f, 0x52, 0x22));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(0xff, 0xe0, 0x7a));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(250, 55), 24, 24);
    return picture;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTemporaryDir directory;
    SettingsStore settings(directory.filePath(QStringLiteral("Zelvanor.conf")));
    settings.registerDefaults(Defaults::registered());
    settings.setValue(
        Keys::SETTS_DEVICES, QStringList { QStringLiteral("Garden"), QStringLiteral("Front door") });
    settings.setValue(Keys::SETTS_CAM_NAME, QStringLiteral("Harbour View"));
    // The garden's neighbour's window and shed are masked.
    settings.setValue(Keys::SETTS_DEVICE_MONIKERS,
        CameraData::encodeMonikers(
            { { QStringLiteral("video"), QStringLiteral("garden"), QStringLiteral("Garden") },
                { QStringLiteral("video"), QStringLiteral("door"), QStringLiteral("Front door") } },
            { { QRectF(0.06, 0.3, 0.22, 0.2), QRectF(0.55, 0.52, 0.3, 0.3) }, {} }));
    NotificationBus bus;
    QtScheduler scheduler;
    StationHttpClient http;
    QtAlerts alerts;
    DesktopBrowser browser;
    Configuration config;
    const Platform platform { settings, bus, scheduler, http, alerts, browser, config };

    ApplicationWindows windows(platform);
    StationServiceFactory services(platform);
    StationState state;
    // No router is asked: the gallery only draws the windows.
    RouterPortMapper noRouter { RouterPortMapper::ProtocolList {} };
    MainController controller(MainController::Environment {
        platform, state, windows.mainWindow(), services, noRouter, &windows.appWindows() });
    controller.awakeFromNib();
    StationHealth health(bus);
    windows.attach(WindowSetLinks { state, services, nullptr, nullptr, &health });
    // Rows as during an outage, some of them wrapped.
    bus.post(QString::fromLatin1(Keys::NOTIF_VERIFIED));
    bus.post(QString::fromLatin1(Keys::NOTIF_SERVERS_FAILED),
        QVariantMap { { QStringLiteral("error"), QStringLiteral("Connection refused") },
            { QStringLiteral("answered"), false } });
    bus.post(QString::fromLatin1(Keys::NOTIF_XMPP_ERROR),
        QVariantMap { { QStringLiteral("error"),
                          QStringLiteral("cannot connect to 127.0.0.1:5222 (connection refused)") },
            { QStringLiteral("retrySeconds"), 10 } });
    bus.post(QString::fromLatin1(Keys::NOTIF_LOCAL_SERVER_STAT),
        QVariantMap { { QStringLiteral("port"), 8080 }, { QStringLiteral("error"), QString() } });
    bus.post(QString::fromLatin1(Keys::NOTIF_PORT_MAPPING_STAT),
        QVariantMap { { QStringLiteral("off"), QStringLiteral("--no-port-mapping") } });
    MainWindow& main = windows.mainWindowForm();
    main.setStatusLamp(true);
    main.setPreviewImage(samplePicture());
    main.window()->move(20, 20);
    main.show();
    windows.showStatusPanel();
    windows.about().aboutWindow()->move(main.window()->frameGeometry().right() + 20,
        windows.statusPanel().statusWindow()->frameGeometry().bottom() + 20);
    windows.about().show();
    QWidget* preferences = windows.preferences()->preferencesWindow();
    preferences->move(20, main.window()->frameGeometry().bottom() + 20);
    preferences->show();
    windows.preferences()->windowDidBecomeKey();
    QWidget* directAccess = windows.directAccess()->natWindow();
    directAccess->move(
        preferences->frameGeometry().right() + 20, main.window()->frameGeometry().bottom() + 20);
    directAccess->show();
    windows.directAccess()->windowDidBecomeKey();
    // Before the camera list is the wizard's: a second preferences window of its own, on the camera pane.
    PreferencesController masks(platform, {});
    QWidget* maskWindow = masks.preferencesWindow();
    maskWindow->setWindowTitle(QStringLiteral("Masked Areas"));
    masks.setPreviewSource(samplePicture);
    // Right of all the others, clear of them.
    maskWindow->move(std::max(directAccess->frameGeometry().right(),
                         windows.statusPanel().statusWindow()->frameGeometry().right())
            + 20,
        20);
    maskWindow->show();
    masks.windowDidBecomeKey();
    masks.switchToAddCams();
    maskWindow->findChild<MaskEditor*>(QStringLiteral("maskEditor"))->selectMask(1);
    GstCaptureDevices cameras(bus, true);
    settings.setValue(
        Keys::SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ GstCaptureDevices::testPattern() }));
    // Deletes itself when closed; otherwise it goes before the cameras it watches.
    QPointer<CamWizardController> wizard = CamWizardController::open(platform, cameras);
    wizard->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("Porch"));
    wizard->nextStep();
    wizard->nextStep();
    // Over the lower windows, wholly on the gallery's screen.
    wizard->move(main.window()->frameGeometry().right() + 40, main.window()->frameGeometry().bottom() - 120);
    const int status = application.exec();
    delete wizard.data();
    return status;
}
