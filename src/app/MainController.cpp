#include "app/MainController.h"

#include "app/AppWindows.h"
#include "app/ControllerCommandHost.h"
#include "app/PauseSwitch.h"
#include "app/ServiceFactory.h"
#include "app/WindowFactory.h"
#include "capture/CaptureControl.h"
#include "platform/Alerts.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/MediumDateTime.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "remote/CommandProtocol.h"
#include "remote/DirectAccess.h"

#include <QCoreApplication>
#include <chrono>

using namespace std::chrono_literals;

namespace {
constexpr auto tickInterval = 1000ms;

std::unique_ptr<FrameSource> makeFrameSource(
    const MainController::Environment& env, const TimestampText& timestamp)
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
    , stamping(settings, QString::fromLatin1(Keys::SETTS_STAMP))
    , frames(makeFrameSource(env, timestampText))
    , start(StationStart::Actions { [this](const char* operation) { startDiscovery(operation); },
          [this] { firstFullStart(); }, [this] { resumeServices(); },
          [this] { return cameraList && cameraList->hasCameras(); } })
    , cameraData(settings)
    , direct(std::make_unique<DirectAccess>(
          DirectAccess::Environment { env.platform, [this] { return env.services.createRemoteCheck(); },
              env.portMapper, [this](bool on) { env.view.setDirectStatusLamp(on); },
              [this] {
                  if (webServices.heartbeat)
                      webServices.heartbeat->saveSettingsHeartbeat();
              },
              *frames }))
{
    timestampText.setWording([this] { return MediumDateTime::format(env.now()); });
}

MainController::~MainController()
{
    env.view.setPreviewSeenHandler(nullptr);
    frames->setPictureWantedHandler(nullptr);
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

    setUpCapture();
    // Before any camera opens or any output starts.
    pause = std::make_unique<PauseSwitch>(
        env.platform, PauseSwitch::Links { *frames, capture.get(), env.view, state }, env.pauseClock);
    cameraList = std::make_unique<CameraList>(
        CameraList::Links { cameraData, capture.get(), start, webServices, state, env.view, settings, bus });
    cameraList->load();
    commandHost = std::make_unique<ControllerCommandHost>(ControllerCommandHost::Links {
        state, env.view, env.windows, webServices, *cameraList, capture.get() });
    commands = std::make_unique<CommandProtocol>(env.platform, *commandHost);
    settings.setBool(Keys::SETTS_STAMP, false);

    fire();
    tickTimer = env.platform.scheduler.repeating(tickInterval, [this] { fire(); });

    if (capture && !cameraData.mydevices.isEmpty())
        capture->setSelectedDevice(env.view.selectedCameraIndex());
    registerObservers();
    Log::warning(QStringLiteral("MainController: awakeFromNib: Complete"));
}

void MainController::setUpCapture()
{
    if (!env.platform.capture)
        return;
    CaptureControl::Links links { cameraData, env.view.sheetWindow(), [this] {
                                     if (cameraList)
                                         cameraList->setVideoDevices({});
                                 } };
    capture = std::make_unique<CaptureControl>(
        std::move(links), env.platform, *env.platform.capture, frames->currentFrame());
    // Streaming thread: the preview shows each frame through the source's display hook.
    capture->setPreviewHandler(
        [this](FramePtr frame) { env.view.setPreviewImage(frames->previewImage(frame)); });
    // A preview nobody sees needs only the frames the grabs take.
    env.view.setPreviewSeenHandler([this](bool seen) { capture->setPreviewSeen(seen); });
    frames->setPictureWantedHandler(
        [this](std::chrono::milliseconds within) { capture->pictureWanted(within); });
}

// Deselects the device first, then stops the capture only if it is still running after that.
void MainController::closeCamera()
{
    if (!capture)
        return;
    capture->setSelectedVideoDevice(std::nullopt);
    if (capture->isRunning())
        capture->stopRunning();
}

void MainController::cameraSelectionChanged(int index)
{
    if (capture)
        capture->setSelectedDevice(index);
}

void MainController::registerObservers()
{
    bus.addObserver(this, Keys::NOTIF_VERIFIED, [this](const Notification&) { broadcasterVerified(); });
    bus.addObserver(
        this, Keys::NOTIF_NOT_VERIFIED, [this](const Notification&) { broadcasterNotVerified(); });
    bus.addObserver(this, Keys::NOTIF_ARCHIVE, [this](const Notification&) { updateArchive(); });
    bus.addObserver(this, Keys::NOTIF_HEARTBEAT, [this](const Notification&) { updateHeartbeat(); });
    bus.addObserver(this, Keys::NOTIF_LAUNCHED, [this](const Notification&) { appFinishedLoading(); });
    bus.addObserver(this, Keys::NOTIF_GOT_SERVERS, [this](const Notification& n) {
        if (!n.object.canConvert<ServerDetails>()) {
            Log::error(QStringLiteral(
                "MainController: receivedServers: the notification carries no server details"));
            return;
        }
        receivedServers(n.object.value<ServerDetails>());
    });
}

void MainController::appFinishedLoading()
{
    Log::verbose(
        QStringLiteral("MainController: appFinishedLoading: If verified get the reflector servers."));
    if (!start.verified())
        state.online = false;
    start.launched();
}

void MainController::broadcasterVerified()
{
    Log::verbose(QStringLiteral("MainController: broadcasterVerified: Logged in successfully."));
    if (settings.boolValue(Keys::SETTS_FIRST_RUN)) {
        settings.setBool(Keys::SETTS_FIRST_RUN, false);
        Log::verbose(QStringLiteral("MainController: broadcasterVerified: Run the first run wizard."));
        if (env.windowFactory)
            env.windowFactory->createFirstRunWizard();
    }
    start.accountVerified();
}

// Starts the local server and asks for the server addresses; once per run,
// after both the sign-in and the launch, in whichever order they came.
void MainController::startDiscovery(const char* operation)
{
    const QString prefix = QStringLiteral("MainController: %1: ").arg(QLatin1String(operation));
    Log::verbose(prefix + QStringLiteral("start local http server"));
    direct->startHTTPServer();
    Log::verbose(prefix + QStringLiteral("get reflector server info"));
    serverDiscovery = env.services.createGetServers();
    serverDiscovery->getServers();
}

void MainController::broadcasterNotVerified()
{
    Log::verbose(QStringLiteral("MainController: broadcasterNotVerified: Logged in failed or cancelled."));
    start.accountNotVerified();
    env.platform.alerts.show(Alerts::Style::Warning,
        QCoreApplication::translate("MainController", "Login Error"),
        QCoreApplication::translate("MainController",
            "You cancelled or failed to login. You need to login to run the app. "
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
    Log::warning(
        QStringLiteral("MainController: receivedServers: Server details = %1").arg(received.output()));
    settings.setValue(Keys::SETTS_ARCHIVE_SERVER, details.archiveDomain);
    settings.setValue(Keys::SETTS_ARCHIVE_PORT, details.archivePort);
    start.serversArrived();
    Log::verbose(QStringLiteral("MainController: receivedServers: release get servers class"));
    serverDiscovery.reset();
}

void MainController::firstFullStart()
{
    Log::warning(QStringLiteral("MainController: startWebcamServices: start jabber connection"));
    webServices.jabber = env.services.createJabber();
    webServices.jabber->setServerDetails(details);
    webServices.jabber->startJabber();

    Log::warning(QStringLiteral("MainController: startWebcamServices: start heartbeat"));
    webServices.heartbeat = env.services.createHeartbeat();
    webServices.heartbeat->setServerDetails(details);
    webServices.heartbeat->setCameraData(&cameraData);
    webServices.heartbeat->setAnsweredHandler(
        [this](int localPort) { direct->heartbeatAnswered(localPort); });
    webServices.heartbeat->sendHeartbeat();

    Log::warning(QStringLiteral("MainController: startWebcamServices: start reflector"));
    webServices.liveImage = env.services.createLiveImage(*frames);
    webServices.liveImage->setServerDetails(details);
    webServices.liveImage->setLiveHandler([this](bool live) { env.view.setLiveMark(live); });
    webServices.liveImage->startReflector();

    Log::warning(QStringLiteral("MainController: startWebcamServices: init archive"));
    webServices.archive = env.services.createArchive(*frames);
    webServices.archive->setServerDetails(details);
    webServices.archive->initArchive();
    if (settings.boolValue(Keys::SETTS_ARCHIVE)) {
        Log::warning(QStringLiteral("MainController: startWebcamServices: start archive"));
        webServices.archive->startArchive();
    }

    Log::warning(QStringLiteral("MainController: startWebcamServices: services started set online to green"));
    state.online = true;
    env.view.setStatusLamp(true);
}

void MainController::resumeServices()
{
    webServices.heartbeat->setStopHB(false);
    // A chain that ended while suspended would leave the station unlisted.
    if (!webServices.heartbeat->chainPending())
        webServices.heartbeat->sendHeartbeat();
    webServices.jabber->goOnline();
    if (settings.boolValue(Keys::SETTS_ARCHIVE)) {
        Log::warning(QStringLiteral("MainController: startWebcamServices: start archive"));
        webServices.archive->startArchive();
    }
    state.online = true;
    env.view.setStatusLamp(true);
}

void MainController::updateArchive()
{
    Log::verbose(QStringLiteral("MainController: updateArchive: Updated archive settings."));
    const bool archiving = settings.boolValue(Keys::SETTS_ARCHIVE);
    const bool uploading = webServices.archive && webServices.archive->broadcasting();
    Log::verbose(
        QStringLiteral("MainController: updateArchive: currently broadcasting = %1").arg(uploading ? 1 : 0));
    if (uploading && !archiving)
        webServices.archive->stopArchive();
    else if (!uploading && archiving && webServices.archive)
        webServices.archive->startArchive();
}

void MainController::updateHeartbeat()
{
    Log::verbose(QStringLiteral("MainController: updateHeartbeat: Send updated settings to server."));
    env.view.setBroadcastName(settings.text(Keys::SETTS_CAM_NAME));
    if (webServices.heartbeat)
        webServices.heartbeat->saveSettingsHeartbeat();
}

void MainController::fire()
{
    // Wording a date in the locale's medium form loads the locale's calendar
    // data and is most of the tick's work: only done while it is drawn. A
    // stamp turned on between ticks is worded as it is drawn.
    if (!stamping.value()) {
        if (!timestampText.get().isNull())
            timestampText.set(QString());
        return;
    }
    timestampText.set(MediumDateTime::format(env.now()));
}

// Leaves the timer empty, so a further call, such as the destructor's, finds nothing to stop.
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
    cameraData.save();
}
