// The service's web host: sign-in, registration, server discovery, heartbeat
// and the reachability test, answering in the formats the station reads;
// everything else goes to the station page. Main thread; owned by StationService.
#pragma once

#include "QueryFields.h"
#include "ServiceContext.h"

#include "platform/http/HttpResponder.h"
#include "platform/http/HttpServerRequest.h"

#include <QObject>

class StationPage;
struct Account;

class WebHost : public QObject {
    Q_OBJECT
public:
    WebHost(ServiceContext& context, StationPage& page, QObject* parent = nullptr);

    void handle(const HttpServerRequest& request, const HttpResponder& responder);

    // How long the reachability test waits for a first heartbeat that names
    // the station's local port.
    void setHeartbeatWait(std::chrono::milliseconds wait) { heartbeatWait = wait; }

private:
    ServiceContext& context;
    StationPage& page;
    std::chrono::milliseconds heartbeatWait { 8000 };

    HttpServerResponse login(const Fields& query) const;
    HttpServerResponse registration(const HttpServerRequest& request);
    HttpServerResponse getServers(const HttpServerRequest& request, const Fields& query) const;
    HttpServerResponse heartbeat(const HttpServerRequest& request, const Fields& query);
    void testConnection(
        const HttpServerRequest& request, const Fields& query, const HttpResponder& responder);
    void probeStation(const Account& account, const QString& address, const HttpResponder& responder);
    void probeWhenKnown(
        const QString& cameraId, const QString& address, const HttpResponder& responder, int attemptsLeft);
};
