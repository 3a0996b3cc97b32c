#include "app/Application.h"

#include "app/AppWindows.h"
#include "app/DesktopPresence.h"
#include "app/Headless.h"
#include "app/HealthProbes.h"
#include "app/MainController.h"
#include "app/MainWindowView.h"
#include "app/SettingsSaving.h"
#include "app/StationHealth.h"
#include "app/StationServiceFactory.h"
#include "app/ZelvanorAppDelegate.h"
#include "platform/KeychainSecretStore.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogindSleepWatch.h"
#include "platform/NetlinkNetworkMonitor.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/StationDoorbell.h"
#include "platform/TerminationSignals.h"
#include "platform/portmap/PortMapperNotifications.h"
#include "platform/portmap/RouterPortMapper.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>

namespace {
// Without port mapping the mapper knows no router protocol: every mapping
// ends unmapped and its events still start the reachability checks.
std::unique_ptr<PortMapper> makePortMapper(const CommandLineOptions& options)
{
    if (!options.portMapping)
        return std::make_unique<RouterPortMapper>(RouterPortMapper::ProtocolList {});
    return std::make_unique<RouterPortMapper>();
}
// The desktop entry's id, which also names the icon and the metainfo.
const QString applicationId = QStringLiteral("org.zelvanor.Zelvanor");
const int iconSizes[] = { 16, 32, 48, 64, 128, 256 };

} // namespace

Application::Application(const CommandLineOptions& options, const WindowSetFactory& makeWindows,
    std::unique_ptr<SecretStore> secretStore)
    : headless(options.headless)
    , secrets(secretStore ? std::move(secretStore) : std::make_unique<KeychainSecretStore>())
    , parts(options)
    , settings(parts.settings())
    , bus(parts.bus())
    , health(std::make_unique<StationHealth>(bus))
    , portMapper(makePortMapper(options))
    , delegate(std::make_unique<ZelvanorAppDelegate>(settings, bus, *portMapper,
          options.logDirectory.isEmpty() ? CommandLine::defaultLogDirectory() : options.logDirectory,
          options.logLevel))
    , platform(parts.complete(StationPlatform::Choices { headless, true }))
    , settingsSaving(std::make_unique<SettingsSaving>(settings, bus, platform.scheduler))
    , networkMonitor(std::make_unique<NetlinkNetworkMonitor>(platform.scheduler))
    , terminationSignals(std::make_unique<TerminationSignals>())
{
    // Every window carries the application icon; the desktop matches the
    // windows to the desktop entry by its id.
    Q_INIT_RESOURCE(zelvanor_icons);
    QIcon icon;
    for (int size : iconSizes)
        icon.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(applicationId));
    QGuiApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(applicationId);
    HealthProbes::postSettingsStatus(bus, settings);
    PortMapperNotifications::postOnBus(*portMapper, bus);
    QObject::connect(terminationSignals.get(), &TerminationSignals::received, terminationSignals.get(),
        [this](int) { closeAllWindowsAndQuit(); });
    createMainWindow(makeWindows);
}

Application::~Application()
{
    // Windows that closed themselves on the way out go while the bus still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Log::shutDown();
}

int Application::run()
{
    // Nobody would see the window that asks for what is missing.
    if (headless) {
        if (const auto missing = Headless::missingSetUp(settings)) {
            Log::error(*missing);
            return 1;
        }
    }
    QGuiApplication::setQuitOnLastWindowClosed(delegate->applicationShouldTerminateAfterLastWindowClosed());
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] {
        delegate->applicationWillTerminate();
        // The camera list saved as the window closed, and any save still failing.
        settingsSaving->saveAtQuit();
    });
    // Launching finishes once the event loop runs, so a window closed during
    // the launch flow can end the application; and once the password has been
    // read, however long the keyring takes: what needs it starts from there,
    // while the main window is already on screen.
    settings.loadSecretStore(secrets.get(), QString::fromLatin1(Keys::SETTS_PASSWORD), qApp, [this] {
        HealthProbes::postLoadedKeyringStatus(bus, settings, *secrets);
        // Signed in with no password to send, a headless station would only
        // be refused by the service, with nobody to ask.
        if (headless && settings.text(Keys::SETTS_PASSWORD).isEmpty()) {
            Log::error(Headless::missingPassword(settings.secretStoreUnavailable()));
            QCoreApplication::exit(1);
            return;
        }
        delegate->applicationDidFinishLaunching(windowSet->launchWindows());
    });
    return QCoreApplication::exec();
}

// The window and its controller exist, with every observer registered, before
// launching finishes and the delegate posts NOTIF_VERIFIED and NOTIF_LAUNCHED.
void Application::createMainWindow(const WindowSetFactory& makeWindows)
{
    windowSet = makeWindows(platform);
    services = std::make_unique<StationServiceFactory>(platform, networkMonitor.get());
    controller = std::make_unique<MainController>(
        MainController::Environment { platform, state, windowSet->mainWindow(), *services, *portMapper,
            &windowSet->appWindows(), &windowSet->launchWindows() });
    controller->awakeFromNib();
    desktop = std::make_unique<DesktopPresence>(
        platform, windowSet->appWindows(), [this] { return state.broadcasting; }, state.paused);
    windowSet->attach(
        WindowSetLinks { state, *services, portMapper.get(), &desktop->presence(), health.get() });
    windowSet->mainWindow().show();
    sleepWatch = std::make_unique<LogindSleepWatch>(QDBusConnection::systemBus(), bus);
    listenForOtherStarts();
}

// --diagnose asks a headless station too; only a station with windows has one to show.
void Application::listenForOtherStarts()
{
    doorbell = std::make_unique<StationDoorbell>(settings.filePath());
    doorbell->setHealthReport([this] { return health->report(); });
    // The same switch as the button and the tray; answered with the privacy row.
    doorbell->setPauseRequest([this](bool pause) {
        Log::warning(QStringLiteral("Application: asked over the local socket to %1")
                         .arg(pause ? QStringLiteral("pause") : QStringLiteral("resume")));
        bus.post(QString::fromLatin1(Keys::PAUSE_WAS_ASKED), pause);
        return health->entry(StationHealth::Area::Privacy).text + QLatin1Char('\n');
    });
    if (!headless)
        QObject::connect(doorbell.get(), &StationDoorbell::rung, doorbell.get(), [this] {
            Log::warning(
                QStringLiteral("Application: another start on this settings file: showing the main window"));
            windowSet->appWindows().showMainWindow();
        });
    doorbell->listen();
}

void Application::closeAllWindowsAndQuit()
{
    bus.post(QString::fromLatin1(Keys::APPLICATION_WILL_QUIT));
    // A headless station has no widgets: its one window is closed as the
    // widgets' last would be.
    if (headless)
        windowSet->mainWindow().closeWindow();
    else
        QApplication::closeAllWindows();
    QCoreApplication::quit();
}
