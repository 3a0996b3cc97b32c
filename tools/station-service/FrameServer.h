// The live-image server ("/webcams2/Reflector": keeps each station's latest
// frame) or the archive server ("/webcams2/Archive" and "ArchiveStats":
// keeps up to 288 frames a station). A bad upload never replaces a good
// frame. Main thread; owned by StationService.
#pragma once

#include "ServiceContext.h"

#include "platform/http/HttpResponder.h"
#include "platform/http/HttpServerRequest.h"

#include <QObject>

class FrameServer : public QObject {
    Q_OBJECT
public:
    enum class Kind { Live, Archive };
    static constexpr qint64 maxFrameBytes = 2 * 1024 * 1024;
    // The frame plus the form around it.
    static constexpr qint64 maxBodyBytes = maxFrameBytes + 64 * 1024;

    FrameServer(Kind kind, ServiceContext& context, QObject* parent = nullptr);

    void handle(const HttpServerRequest& request, const HttpResponder& responder);

private:
    Kind kind;
    ServiceContext& context;

    HttpServerResponse upload(const HttpServerRequest& request);
    HttpServerResponse archiveStats(const HttpServerRequest& request);
    QString name() const;
};
