// The whole service in one object: the stores under the data folder, the
// web host, the live-image and archive servers, the XMPP server, the page.
// Main thread; owned by main().
#pragma once

#include "ServiceOptions.h"

#include <QObject>
#include <QString>

#include <memory>

class AccountStore;
class ArchiveStore;
class CommandChannels;
class FrameServer;
class HttpServer;
class StationClient;
class StationPage;
class StationRegistry;
class ViewerPump;
class WebHost;
class XmppService;
struct ServiceContext;

class StationService : public QObject {
    Q_OBJECT
public:
    explicit StationService(ServiceOptions options, QObject* parent = nullptr);
    ~StationService() override;

    // Loads the state and starts every server; false with the reason otherwise.
    bool start(QString* error);
    // "station-service: ready web=... image=... archive=... xmpp=..."
    QString readyLine() const;
    QString pageAddress() const;

private:
    ServiceOptions options;
    std::unique_ptr<AccountStore> accounts;
    std::unique_ptr<StationRegistry> stations;
    std::unique_ptr<ArchiveStore> archive;
    std::unique_ptr<XmppService> xmpp;
    std::unique_ptr<StationClient> client;
    std::unique_ptr<ServiceContext> context;
    std::unique_ptr<CommandChannels> commands;
    std::unique_ptr<ViewerPump> pump;
    std::unique_ptr<StationPage> page;
    std::unique_ptr<WebHost> webHost;
    std::unique_ptr<FrameServer> liveServer;
    std::unique_ptr<FrameServer> archiveServer;
    std::unique_ptr<HttpServer> webServer;
    std::unique_ptr<HttpServer> imageServer;
    std::unique_ptr<HttpServer> archiveHttpServer;

    bool loadState(QString* error);
    bool startXmpp(QString* error);
    bool startServers(QString* error);
    bool configureWebTls(QString* error);
    void watchRefusals(HttpServer& server, const QString& name);
};
