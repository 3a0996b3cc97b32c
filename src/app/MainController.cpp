#include "app/MainController.h"

#include "app/AppWindows.h"
#include "app/ControllerCommandHost.h"
#include "app/ServiceFactory.h"
#include "app/WindowFactory.h"
#include "capture/CaptureControl.h"
#include "platform/Alerts.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/MediumDateTime.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/portmap/RouterPortMapper.h"
#include "remote/CommandProtocol.h"
#include "remote/DirectAccess.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {
constexpr auto tickInterval = 1000ms;

std::unique_ptr<FrameSource> makeFrameSource(const MainController::Environment& env, const TimestampText& timestamp)
{
    // The stamps have the preview's natural size, the pictures' size: the view
    // itself is resized with the window and not laid out yet at this point.
    const QRectF stampRect
        = env.view.captureViewFrame().isNull() ? QRectF() : QRectF(QPointF(), FrameSource::pictureSize);
    return std::make_unique<FrameSource>(FrameSource::Environment {
        env.platform.settings, env.platform.bus, env.platform.scheduler, timestamp, stampRect });
}
} // namespace

MainController::MainController(Environment environment)
    : env(std::move(environment))
    , settings(env.platform.settings)
    , bus(env.platform.bus)
    , state(env.state)
    , frames(makeFrameSource(env, timestampText))
    , commandHost(std::make_unique<ControllerCommandHost>(
          ControllerCommandHost::Links { state, env.view, env.windows, [this] { return liveImage.get(); },
              [this] { return static_cast<int>(cameraList->videoDevices().size()); },
              [this](int index) { setSelectedDevice(index); } }))
    , commands(std::make_unique<CommandProtocol>(env.platform, *commandHost))
{
    if (!env.portMapper)
        ownPortMapper = std::make_unique<RouterPortMapper>(RouterPortMapper::ProtocolList {});
    direct = std::make_unique<DirectAccess>(DirectAccess::Environment { env.platform,
        [this] { return env.services.createRemoteCheck(); }, env.portMapper ? *env.portMapper : *ownPortMapper,
        [this](bool on) { env.view.setDirectStatusLamp(on); },
        [this] {
            if (heartbeatClient)
                heartbeatClient->saveSettingsHeartbeat();
        },
        *frames });
}

MainController::~MainController()
{
    bus.removeObserver(this);
    clearTimer();
    env.view.setEvents(nullptr);
}

void MainController::awakeFromNib()
{
    Log::warning(QStringLiteral("MainController: awakeFromNib: Starting"));
    env.view.setEvents(this);
    env.view.centre();
    env.view.applyWindowBackground();
    env.view.setBroadcastName(settings.text(Keys::SETTS_CAM_NAME));
    env.view.setStatusLamp(false);
    env.view.setDirectStatusLamp(false);
    env.view.setLiveMark(false);
    env.view.setStatusButtonTitleColor(Qt::white);

    cameraList = std::make_unique<CameraList>(CameraList::Links { *this, state, env.view, settings, bus });
    cameraList->load();
    state.servicesStarted = false;
    state.hasCameras = !cameraList->videoDevices().isEmpty();
    settings.setBool(Keys::SETTS_STAMP, false);

    fire();
    tickTimer = env.platform.scheduler.repeating(tickInterval, [this] { fire(); });

    setUpCapture();
    if (!cameraList->cameraData().mydevices.isEmpty())
        openSelectedCamera();
    registerObservers();
    Log::warning(QStringLiteral("MainController: awakeFromNib: Complete"));
}

void MainController::setUpCapture()
{
    if (!env.platform.capture)
        return;
    capture = std::make_unique<CaptureControl>(
        static_cast<CaptureHost&>(*this), env.platform, *env.platform.capture, frames->currentFrame());
    // Streaming thread: the preview shows each frame through the source's display hook.
    capture->setPreviewHandler(
        [this](FramePtr frame) { env.view.setPreviewImage(frames->previewImage(frame)); });
}

void MainController::openSelectedCamera() { setSelectedDevice(0); }

void MainController::setSelectedDevice(int index)
{
    if (capture)
        capture->setSelectedDevice(index);
}

void MainController::closeCamera()
{
    if (!capture)
        return;
    capture->setSelectedVideoDevice(std::nullopt);
    if (capture->isRunning())
        capture->stopRunning();
}

int MainController::selectedCameraIndex() const { return env.view.selectedCameraIndex(); }

QWidget* MainController::sheetWindow() const { return env.view.sheetWindow(); }

void MainController::showOffline()
{
    state.online = false;
    env.view.setStatusLamp(false);
}

void MainController::cameraSelectionChanged(int index) { setSelectedDevice(index); }

void MainController::registerObservers()
{
    bus.addObserver(this, Keys::NOTIF_VERIFIED, [this](const Notification&) { broadcasterVerified(); });
    bus.addObserver(this, Keys::NOTIF_NOT_VERIFIED, [this](const Notification&) { broadcasterNotVerified(); });
    bus.addObserver(this, Keys::NOTIF_ARCHIVE, [this](const Notification&) { updateArchive(); });
    bus.addObserver(this, Keys::NOTIF_HEARTBEAT, [this](const Notification&) { updateHeartbeat(); });
    bus.addObserver(this, Keys::NOTIF_LAUNCHED, [this](const Notification&) { appFinishedLoading(); });
    bus.addObserver(this, Keys::NOTIF_GOT_SERVERS, [this](const Notification& n) {
        if (!n.object.canConvert<ServerDetails>()) {
            Log::error(QStringLiteral("MainController: receivedServers: the notification carries no server details"));
            return;
        }
        receivedServers(n.object.value<ServerDetails>());
    });
}

void MainController::appFinishedLoading()
{
    Log::verbose(QStringLiteral("MainController: appFinishedLoading: If verified get the reflector servers."));
    if (!state.verified) {
        state.needsServers = true;
        state.online = false;
        return;
    }
    startDiscovery("appFinishedLoading");
}

void MainController::broadcasterVerified()
{
    Log::verbose(QStringLiteral("MainController: broadcasterVerified: Logged in successfully."));
    state.verified = true;
    if (settings.boolValue(Keys::SETTS_FIRST_RUN)) {
        settings.setBool(Keys::SETTS_FIRST_RUN, false);
        Log::verbose(QStringLiteral("MainController: broadcasterVerified: Run the first run wizard."));
        if (env.windowFactory)
            env.windowFactory->createFirstRunWizard();
    }
    if (state.needsServers)
        startDiscovery("broadcasterVerified");
}

// Starts the local server and asks for the server addresses; once per run.
void MainController::startDiscovery(const char* operation)
{
    const QString prefix = QStringLiteral("MainController: %1: ").arg(QLatin1String(operation));
    Log::verbose(prefix + QStringLiteral("start local http server"));
    direct->startHTTPServer();
    Log::verbose(prefix + QStringLiteral("get reflector server info"));
    serverDiscovery = env.services.createGetServers();
    serverDiscovery->getServers();
    state.needsServers = false;
}

void MainController::broadcasterNotVerified()
{
    Log::verbose(QStringLiteral("MainController: broadcasterNotVerified: Logged in failed or cancelled."));
    state.verified = false;
    env.platform.alerts.show(Alerts::Style::Warning, QStringLiteral("Login Error"),
                             QStringLiteral("You cancelled or failed to login. You need to login to run the app. "
                                            "The app will now close."));
    if (env.windows)
        env.windows->closePreferencesWindow();
    env.view.closeWindow();
}

void MainController::receivedServers(const ServerDetails& received)
{
    details = ServerDetails {};
    details.imgDomain = received.imgDomain;
    details.imgPort = received.imgPort;
    details.archiveDomain = received.archiveDomain;
    details.archivePort = received.archivePort;
    details.xmppDomain = received.xmppDomain;
    state.hasServerDetails = true;
    Log::warning(QStringLiteral("MainController: receivedServers: Server details = %1").arg(received.output()));
    settings.setValue(Keys::SETTS_ARCHIVE_SERVER, details.archiveDomain);
    settings.setValue(Keys::SETTS_ARCHIVE_PORT, details.archivePort);
    startWebcamServices();
    Log::verbose(QStringLiteral("MainController: receivedServers: release get servers class"));
    serverDiscovery.reset();
}

void MainController::startWebcamServices()
{
    Log::verbose(QStringLiteral("MainController: startWebcamServices: start all services if conditions are ready"));
    if (!state.verified || state.needsServers || !state.hasCameras)
        return;
    if (state.servicesStarted) {
        resumeServices();
        return;
    }
    // The clients would otherwise be created with empty addresses; the
    // discovery answer starts them instead.
    if (!state.hasServerDetails) {
        Log::verbose(QStringLiteral("MainController: startWebcamServices: waiting for the server details"));
        return;
    }
    firstFullStart();
}

void MainController::firstFullStart()
{
    Log::warning(QStringLiteral("MainController: startWebcamServices: start jabber connection"));
    jabberSession = env.services.createJabber();
    jabberSession->setServerDetails(details);
    jabberSession->startJabber();

    Log::warning(QStringLiteral("MainController: startWebcamServices: start heartbeat"));
    heartbeatClient = env.services.createHeartbeat();
    heartbeatClient->setServerDetails(details);
    heartbeatClient->setCameraData(&cameraList->cameraData());
    heartbeatClient->setAnsweredHandler([this](int localPort) { direct->heartbeatAnswered(localPort); });
    heartbeatClient->sendHeartbeat();

    Log::warning(QStringLiteral("MainController: startWebcamServices: start reflector"));
    liveImage = env.services.createLiveImage(*frames);
    liveImage->setServerDetails(details);
    liveImage->setLiveHandler([this](bool live) { env.view.setLiveMark(live); });
    liveImage->startReflector();

    Log::warning(QStringLiteral("MainController: startWebcamServices: init archive"));
    archiver = env.services.createArchive(*frames);
    archiver->setServerDetails(details);
    archiver->initArchive();
    if (settings.boolValue(Keys::SETTS_ARCHIVE)) {
        Log::warning(QStringLiteral("MainController: startWebcamServices: start archive"));
        archiver->startArchive();
    }

    Log::warning(QStringLiteral("MainController: startWebcamServices: services started set online to green"));
    state.online = true;
    env.view.setStatusLamp(true);
    state.servicesStarted = true;
}

void MainController::resumeServices()
{
    heartbeatClient->setStopHB(false);
    // A chain that ended while suspended would leave the station unlisted.
    if (!heartbeatClient->chainPending())
        heartbeatClient->sendHeartbeat();
    jabberSession->goOnline();
    if (settings.boolValue(Keys::SETTS_ARCHIVE)) {
        Log::warning(QStringLiteral("MainController: startWebcamServices: start archive"));
        archiver->startArchive();
    }
    state.online = true;
    env.view.setStatusLamp(true);
}

void MainController::updateArchive()
{
    Log::verbose(QStringLiteral("MainController: updateArchive: Updated archive settings."));
    const bool archiving = settings.boolValue(Keys::SETTS_ARCHIVE);
    const bool uploading = archiver && archiver->broadcasting();
    Log::verbose(QStringLiteral("MainController: updateArchive: currently broadcasting = %1").arg(uploading ? 1 : 0));
    if (uploading && !archiving)
        archiver->stopArchive();
    else if (!uploading && archiving && archiver)
        archiver->startArchive();
}

void MainController::updateHeartbeat()
{
    Log::verbose(QStringLiteral("MainController: updateHeartbeat: Send updated settings to server."));
    env.view.setBroadcastName(settings.text(Keys::SETTS_CAM_NAME));
    if (heartbeatClient)
        heartbeatClient->saveSettingsHeartbeat();
}

void MainController::fire() { timestampText.set(MediumDateTime::format(env.now())); }

void MainController::clearTimer()
{
    if (tickTimer)
        tickTimer->invalidate();
    tickTimer.reset();
}

void MainController::windowWillClose()
{
    closeCamera();
    Log::warning(QStringLiteral("MainController: windowWillClose: saving camera data."));
    cameraList->cameraData().save();
}
