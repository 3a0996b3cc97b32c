#include "remote/MyHTTPServer.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"

namespace {
const QByteArray streamPath = QByteArrayLiteral("/stream");

quint16 portSetting(const SettingsStore& settings)
{
    // A value outside the port range, such as 70000, becomes 0, which lets start pick a free port.
    const int value = settings.intValue(Keys::SETTS_HTTP_PORT);
    return value >= 0 && value <= 65535 ? static_cast<quint16>(value) : 0;
}
} // namespace

MyHTTPServer::MyHTTPServer(SettingsStore& settings, NotificationBus& bus, Scheduler& scheduler,
    const Configuration& config, FrameSource& frames)
    : bus(bus)
    , listenPort(portSetting(settings))
    , handler(frames, settings, bus, config, scheduler)
    , stream(frames, settings, scheduler)
    , server([this](const HttpServerRequest& request,
                 const HttpResponder& responder) { serve(request, responder); },
          scheduler)
{
    QObject::connect(&server, &HttpServer::requestRefused, &server,
        [this](int status, const QString&, const QHostAddress& peer) {
            handler.refusedBeforeHandling(status, peer);
        });
}

bool MyHTTPServer::start(QString* error)
{
    QString reason;
    const bool started = server.start(listenPort, &reason);
    if (started)
        listenPort = server.port();
    bus.post(QString::fromLatin1(Keys::NOTIF_LOCAL_SERVER_STAT),
        QVariantMap { { QStringLiteral("port"), int(listenPort) }, { QStringLiteral("error"), reason } },
        this);
    if (error)
        *error = reason;
    return started;
}

void MyHTTPServer::stop()
{
    server.stop();
}

void MyHTTPServer::serve(const HttpServerRequest& request, const HttpResponder& responder)
{
    if (request.path() != streamPath) {
        responder.send(handler.respond(request));
        return;
    }
    if (std::optional<HttpServerResponse> refused = handler.refusal(request))
        responder.send(*refused);
    else if (!stream.add(request, responder))
        handler.refusedBeforeHandling(503, request.peerAddress);
}
