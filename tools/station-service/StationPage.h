// The service's own web page and its small JSON API: the stations with their
// heartbeats, live and archived frames, and command buttons; the archive
// administration and forgotten-password pages. Main thread; owned by StationService.
#pragma once

#include "QueryFields.h"
#include "ServiceContext.h"

#include "platform/http/HttpResponder.h"
#include "platform/http/HttpServerRequest.h"

#include <QObject>

class ViewerPump;
struct Account;

class StationPage : public QObject {
    Q_OBJECT
public:
    StationPage(ServiceContext& context, ViewerPump& pump, QObject* parent = nullptr);

    void handle(const HttpServerRequest& request, const HttpResponder& responder);

    // The command message the page's form asks for, or nothing with the reason.
    static std::optional<QString> commandMessage(const Fields& form, const QString& cameraId, QString* error);

private:
    ServiceContext& context;
    ViewerPump& pump;

    HttpServerResponse resource(const QString& name, const QByteArray& contentType) const;
    HttpServerResponse liveFrame(const Fields& query);
    HttpServerResponse watch(const Fields& query);
    HttpServerResponse archiveFrame(const Fields& query) const;
    HttpServerResponse archiveAdmin(const Fields& query) const;
    HttpServerResponse cleanArchive(const HttpServerRequest& request);
    void command(const HttpServerRequest& request, const HttpResponder& responder);
};
