/*
 * Builds the program's windows on a given platform and set of cameras, fills them with sample
 * content, and hands them out as a list of named widgets. The constructor does all the building in
 * one pass: settings first, then the window set, services and main controller, then the
 * notifications, and last the separate sign-in, mask editor, wizard and alert windows. Parts owns
 * or tracks the results, and windows() turns them into the list that the constructor uses to hide
 * them and showAll() to place them. installLanguage() has to run before construction, because the
 * texts are looked up while the windows are built.
 */
#include "GalleryWindows.h"

#include "app/Defaults.h"
#include "app/MainController.h"
#include "app/StationHealth.h"
#include "app/StationServiceFactory.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/Platform.h"
#include "platform/QtAlerts.h"
#include "platform/SettingsStore.h"
#include "platform/Translations.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/portmap/RouterPortMapper.h"
#include "ui/AboutController.h"
#include "ui/ApplicationWindows.h"
#include "ui/CamWizardController.h"
#include "ui/LoginController.h"
#include "ui/MainWindow.h"
#include "ui/MaskEditor.h"
#include "ui/NATController.h"
#include "ui/PreferencesController.h"
#include "ui/StatusPanel.h"
#include "ui/WizardController.h"

#include <QApplication>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {
// Passed as a function to the mask editor's preview source and called once for the main window, so
// both show the same scene.
QImage samplePicture()
{
    QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(0x5b, 0x8d, 0xc9));
    sky.setColorAt(0.65, QColor(0xb9, 0xd3, 0xea));
    // Two stops only 0.01 apart make a sharp horizon instead of a blend: on 240 rows the blue ends
    // at row 156 and the green begins near row 158.
    sky.setColorAt(0.66, QColor(0x4f, 0x7a, 0x3a));
    sky.setColorAt(1, QColor(0x2f, 0x52, 0x22));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(0xff, 0xe0, 0x7a));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(250, 55), 24, 24);
    return picture;
}

// Called after StationHealth has been built on the same bus and attached to the windows.
void postOutage(NotificationBus& bus)
{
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
}
} // namespace

// Declared in the order they are built; they go in the reverse order.
struct GalleryWindows::Parts {
    explicit Parts(const Platform& platform)
        : platform(platform)
    {
    }
    // Held by value and declared first, so the copy handed to the controllers below is destroyed
    // after them.
    Platform platform;
    std::unique_ptr<ApplicationWindows> windows;
    std::unique_ptr<StationServiceFactory> services;
    StationState state;
    // No router is asked: the gallery only draws the windows.
    RouterPortMapper noRouter { RouterPortMapper::ProtocolList {} };
    std::unique_ptr<MainController> controller;
    std::unique_ptr<StationHealth> health;
    // These delete themselves when closed; otherwise they go before the
    // cameras they watch.
    QPointer<QWidget> login;
    // A QPointer turns null when its object is deleted, which lets windows() leave out a closed
    // wizard.
    QPointer<WizardController> firstRun;
    QPointer<CamWizardController> addCamera;
    // The mask editor: a second preferences window of its own, on the camera pane.
    std::unique_ptr<PreferencesController> masks;
    // An alert as the preferences show it when start at login fails.
    std::unique_ptr<QMessageBox> alert;

    // A destructor's body runs before its members are destroyed, so these three go while the
    // platform copy still exists. For a window already closed the pointer is null, and deleting
    // null does nothing.
    ~Parts()
    {
        delete addCamera.data();
        delete firstRun.data();
        delete login.data();
    }
};

GalleryWindows::GalleryWindows(const Platform& platform, CaptureDevices& cameras)
    : parts(std::make_unique<Parts>(platform))
{
    Parts& p = *parts;
    SettingsStore& settings = p.platform.settings;
    // Defaults go in first and the sample values after them, all before a controller is built that
    // could read them.
    settings.registerDefaults(Defaults::registered());
    settings.setValue(
        Keys::SETTS_DEVICES, QStringList { QStringLiteral("Garden"), QStringLiteral("Front door") });
    settings.setValue(Keys::SETTS_CAM_NAME, QStringLiteral("Harbour View"));
    p.windows = std::make_unique<ApplicationWindows>(p.platform);
    p.services = std::make_unique<StationServiceFactory>(p.platform);
    p.controller = std::make_unique<MainController>(MainController::Environment {
        p.platform, p.state, p.windows->mainWindow(), *p.services, p.noRouter, &p.windows->appWindows() });
    p.controller->awakeFromNib();
    p.health = std::make_unique<StationHealth>(p.platform.bus);
    p.windows->attach(WindowSetLinks { p.state, *p.services, nullptr, nullptr, p.health.get() });
    postOutage(p.platform.bus);
    MainWindow& main = p.windows->mainWindowForm();
    main.setStatusLamp(true);
    main.setPreviewImage(samplePicture());
    p.windows->preferences()->windowDidBecomeKey();
    p.windows->directAccess()->windowDidBecomeKey();
    // open() returns the controller, and its parent is the window. If that parent is not a widget
    // the cast gives null, and windows() omits the sign-in entry.
    p.login = qobject_cast<QWidget*>(LoginController::open(p.platform)->parent());
    // The first camera's view of the neighbour's window and shed is masked.
    const DeviceMonikerList listed = cameras.inputDevices(QString::fromLatin1(CaptureDevices::videoKind));
    // One inner list, for the first camera, holds two rectangles with coordinates between 0 and 1:
    // the first runs from 0.06 to 0.28 across and from 0.3 to 0.5 down. They are stored before the
    // second preferences controller is built.
    settings.setValue(Keys::SETTS_DEVICE_MONIKERS,
        CameraData::encodeMonikers(
            listed, { { QRectF(0.06, 0.3, 0.22, 0.2), QRectF(0.55, 0.52, 0.3, 0.3) } }));
    p.masks = std::make_unique<PreferencesController>(p.platform, std::function<void()> {});
    p.masks->preferencesWindow()->setWindowTitle(QCoreApplication::translate("MaskEditor", "Masked areas"));
    p.masks->setPreviewSource(samplePicture);
    p.masks->windowDidBecomeKey();
    p.masks->switchToAddCams();
    if (auto* editor = p.masks->preferencesWindow()->findChild<MaskEditor*>(QStringLiteral("maskEditor")))
        editor->selectMask(1);
    p.firstRun = WizardController::open(p.platform, cameras);
    p.addCamera = CamWizardController::open(p.platform, cameras);
    // The name is entered before moving on; the two steps then bring the wizard to its camera
    // page.
    p.addCamera->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("Porch"));
    p.addCamera->nextStep();
    p.addCamera->nextStep();
    // The title borrows the translation context of the preferences. Parts declares the alert after
    // the window set, so the box is destroyed before the preferences window it is given here.
    p.alert = QtAlerts::box(Alerts::Style::Warning,
        QCoreApplication::translate("PreferencesController", "Start at login could not be changed"),
        QStringLiteral("The autostart entry cannot be written: Permission denied"),
        p.windows->preferences()->preferencesWindow());
    // Leaves nothing on screen, whatever the calls above have shown, so the caller decides what
    // appears.
    for (const Window& window : windows())
        window.widget->hide();
}

// Defined here because the unique_ptr needs the complete Parts to delete it, and the header only
// declares that type.
GalleryWindows::~GalleryWindows() = default;

// Made afresh on each call, so a sign-in window or wizard closed since the last call drops out.
// The widgets remain owned by Parts.
QList<GalleryWindows::Window> GalleryWindows::windows() const
{
    ApplicationWindows& w = *parts->windows;
    // Names must stay unique, since a shot saved under a repeated name would overwrite the earlier
    // one.
    QList<Window> all { { QStringLiteral("main-window"), w.mainWindowForm().window() },
        { QStringLiteral("status-panel"), w.statusPanel().statusWindow() },
        { QStringLiteral("about-window"), w.about().aboutWindow() },
        { QStringLiteral("preferences"), w.preferences()->preferencesWindow() },
        { QStringLiteral("direct-access"), w.directAccess()->natWindow() } };
    if (parts->login)
        all.append({ QStringLiteral("sign-in"), parts->login.data() });
    if (parts->firstRun)
        all.append({ QStringLiteral("first-run-wizard"), parts->firstRun.data() });
    if (parts->addCamera)
        all.append({ QStringLiteral("add-camera-wizard"), parts->addCamera.data() });
    all.append({ QStringLiteral("mask-editor"), parts->masks->preferencesWindow() });
    all.append({ QStringLiteral("alert"), parts->alert.get() });
    return all;
}

void GalleryWindows::showAll()
{
    int x = 20;
    int y = 20;
    int rowHeight = 0;
    const int width
        = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry().width() : 1280;
    for (const Window& window : windows()) {
        QWidget* widget = window.widget;
        // The first window of a row is never wrapped, so one wider than the screen still gets
        // placed without leaving an empty row. With a width of 1280, an 800 wide window moves x to
        // 840, and a 500 wide one would then end at 1340, so it starts a new row.
        if (x > 20 && x + widget->frameGeometry().width() > width) {
            x = 20;
            // The tallest window sets the step down: heights of 300 and 450 in a row at y 20 put
            // the next row at 490.
            y += rowHeight + 20;
            rowHeight = 0;
        }
        widget->move(x, y);
        widget->show();
        x += widget->frameGeometry().width() + 20;
        rowHeight = std::max(rowHeight, widget->frameGeometry().height());
    }
}

bool GalleryWindows::installLanguage(const QString& name)
{
    // Clears first so that translations do not pile up over repeated calls; after a false result
    // the earlier one is gone too.
    Translations::removeAll();
    if (name.isEmpty()) {
        // The result is ignored on purpose of the return value: a locale without a translation
        // keeps the English texts and still counts as success.
        Translations::install(); // none for English
        return true;
    }
    if (name == QLatin1String("en"))
        return true;
    if (name == QLatin1String("pseudo")) {
        // Registers the compiled-in resource by hand, as Qt requires when it sits in a static
        // library; it must come before the ":/" path is opened.
        Q_INIT_RESOURCE(zelvanor_pseudo_translation);
        return Translations::installFile(QStringLiteral(":/translations/zelvanor_pseudo.qm"));
    }
    return Translations::install(QLocale(name));
}
