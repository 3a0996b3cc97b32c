/*
 * Builds the stores and channels, then loads their state and brings up the XMPP server and three
 * HTTP servers. The parts share one context of references, whose ports and host name are filled in
 * once all servers run. Requests pass from each HTTP server to a bound handler object, so the
 * handlers must outlive the servers. Call start() before reading the ready line or page address.
 */
#include "StationService.h"

#include "AccountStore.h"
#include "ArchiveStore.h"
#include "CommandChannels.h"
#include "FrameServer.h"
#include "ServiceContext.h"
#include "StationClient.h"
#include "StationPage.h"
#include "StationRegistry.h"
#include "TlsFiles.h"
#include "ViewerPump.h"
#include "WebHost.h"
#include "XmppService.h"

#include "platform/Log.h"
#include "platform/http/HttpServer.h"

#include <QDir>

// Only builds objects; nothing is loaded and no port opened. The order follows the references:
// XMPP needs the accounts, the commands need stations, XMPP and client, and the context needs them
// all.
StationService::StationService(ServiceOptions serviceOptions, QObject* parent)
    : QObject(parent)
    , options(std::move(serviceOptions))
{
    const QDir data(options.dataDirectory);
    accounts = std::make_unique<AccountStore>(data.filePath(QStringLiteral("accounts.json")));
    stations = std::make_unique<StationRegistry>(data.filePath(QStringLiteral("stations.json")));
    archive = std::make_unique<ArchiveStore>(data.filePath(QStringLiteral("archive")));
    xmpp = std::make_unique<XmppService>(*accounts, options.xmppDomain);
    client = std::make_unique<StationClient>();
    commands = std::make_unique<CommandChannels>(*stations, *xmpp, *client);
    context.reset(new ServiceContext {
        *accounts, *stations, *archive, *xmpp, *client, *commands, 0, 0, 0, 0, QString() });
}

StationService::~StationService()
{
    // Servers first, so no request reaches a half-destroyed handler.
    webServer.reset();
    imageServer.reset();
    archiveHttpServer.reset();
}

bool StationService::start(QString* error)
{
    // The servers are not started if loading fails, so no request meets half-loaded state.
    return loadState(error) && startServers(error);
}

bool StationService::loadState(QString* error)
{
    // Succeeds as well when the folder already exists.
    if (!QDir().mkpath(options.dataDirectory)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(options.dataDirectory);
        return false;
    }
    if (!accounts->load(error) || !stations->load(error))
        return false;
    // The demo account is created only if that user is missing, so later starts leave an existing
    // one as it is.
    if (!options.demoUser.isEmpty() && !accounts->byUser(options.demoUser)) {
        // A returned value is the reason for refusal; an empty optional means the account was
        // registered.
        if (const auto refusal
            = accounts->registerAccount(options.demoUser, options.demoPassword, QString())) {
            *error = QStringLiteral("cannot create the demo account: %1").arg(*refusal);
            return false;
        }
        Log::info(QStringLiteral("StationService: start: created the demo account %1").arg(options.demoUser));
    }
    return true;
}

bool StationService::startServers(QString* error)
{
    // The certificate goes in before listen(), so TLS is ready for the first connection. Without a
    // certificate this step is skipped and the server still runs.
    if (!options.certificateFile.isEmpty()
        && !xmpp->setCertificate(options.certificateFile, options.keyFile, error))
        return false;
    if (options.certificateFile.isEmpty())
        Log::warning(
            QStringLiteral("StationService: start: no --cert given, so the XMPP server offers no TLS"));
    if (!xmpp->listen(options.listenAddress, options.xmppPort, error))
        return false;

    // Each of the next two objects takes a reference to the one before: the page uses the pump,
    // and the web host uses the page.
    pump = std::make_unique<ViewerPump>(*context);
    page = std::make_unique<StationPage>(*context, *pump);
    webHost = std::make_unique<WebHost>(*context, *page);
    liveServer = std::make_unique<FrameServer>(FrameServer::Kind::Live, *context);
    archiveServer = std::make_unique<FrameServer>(FrameServer::Kind::Archive, *context);

    using namespace std::placeholders;
    // The bindings hold raw pointers and own nothing, which is why the destructor drops the
    // servers before the handlers.
    webServer = std::make_unique<HttpServer>(std::bind(&WebHost::handle, webHost.get(), _1, _2));
    imageServer = std::make_unique<HttpServer>(std::bind(&FrameServer::handle, liveServer.get(), _1, _2));
    archiveHttpServer
        = std::make_unique<HttpServer>(std::bind(&FrameServer::handle, archiveServer.get(), _1, _2));
    // Only the two servers that receive pictures get the frame body limit; the web server keeps
    // its own default limits.
    HttpServer::Limits uploads;
    uploads.maxBodyBytes = FrameServer::maxBodyBytes;
    imageServer->setLimits(uploads);
    archiveHttpServer->setLimits(uploads);
    watchRefusals(*webServer, QStringLiteral("web host"));
    watchRefusals(*imageServer, QStringLiteral("live-image server"));
    watchRefusals(*archiveHttpServer, QStringLiteral("archive server"));

    // Must precede the web server's start. With TLS asked for but no certificate named, loading
    // fails here and the whole start is refused.
    if (options.webTls && !configureWebTls(error))
        return false;
    const QHostAddress& address = options.listenAddress;
    // Stops at the first server that cannot start, and leaves the reason in the error.
    if (!webServer->start(options.webPort, error, address)
        || !imageServer->start(options.imagePort, error, address)
        || !archiveHttpServer->start(options.archivePort, error, address))
        return false;
    // Read back from the running servers, not copied from the options.
    context->webPort = webServer->port();
    context->imagePort = imageServer->port();
    context->archivePort = archiveHttpServer->port();
    context->xmppPort = xmpp->port();
    // A wildcard address says where to listen but is no destination to put in a link, so the
    // loopback address stands in for it.
    context->hostName = address == QHostAddress::Any || address == QHostAddress::AnyIPv4
        ? QStringLiteral("127.0.0.1")
        : address.toString();
    return true;
}

bool StationService::configureWebTls(QString* error)
{
    TlsFiles files;
    if (!TlsFiles::load(options.certificateFile, options.keyFile, &files, error))
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(files.certificate);
    tls.setPrivateKey(files.key);
    webServer->setTls(tls);
    return true;
}

void StationService::watchRefusals(HttpServer& server, const QString& name)
{
    // The name is captured by value because callers pass temporaries. Using this object as the
    // context ends the connection when the service goes away.
    connect(&server, &HttpServer::requestRefused, this,
        [name](int status, const QString& reason, const QHostAddress& peer) {
            Log::warning(QStringLiteral("StationService: %1 refused a request from %2: %3 %4")
                             .arg(name, peer.toString())
                             .arg(status)
                             .arg(reason));
        });
}

// Before a successful start the ports here are still 0.
QString StationService::readyLine() const
{
    return QStringLiteral("station-service: ready web=%1 image=%2 archive=%3 xmpp=%4")
        .arg(context->webPort)
        .arg(context->imagePort)
        .arg(context->archivePort)
        .arg(context->xmppPort);
}

QString StationService::pageAddress() const
{
    return QStringLiteral("%1://%2:%3/")
        .arg(options.webTls ? QStringLiteral("https") : QStringLiteral("http"), context->hostName)
        .arg(context->webPort);
}
