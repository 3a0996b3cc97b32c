/*
 * Takes in camera frames over HTTP and, for the archive kind, answers count and clean-up requests.
 * handle() picks the action from the server kind and the path, and sends exactly one response. An
 * upload is first checked as a form, then its folder is matched to an account, and only then does
 * the frame reach the station registry or the archive. Both stores come from the shared context,
 * so other holders of that context see the result.
 */
#include "FrameServer.h"

#include "AccountStore.h"
#include "ArchiveStore.h"
#include "FrameUpload.h"
#include "QueryFields.h"
#include "StationRegistry.h"

#include "platform/Log.h"

namespace {
HttpServerResponse plain(int status, const QString& text)
{
    return HttpServerResponse::text(status, text.toUtf8());
}
} // namespace

FrameServer::FrameServer(Kind serverKind, ServiceContext& serviceContext, QObject* parent)
    : QObject(parent)
    , kind(serverKind)
    , context(serviceContext)
{
}

QString FrameServer::name() const
{
    return kind == Kind::Live ? QStringLiteral("Reflector") : QStringLiteral("Archive");
}

// A path is served only by its own kind: "/webcams2/Archive" on the live server gets 404, just
// like an unknown path. The path is cut to 200 bytes for the log, so a long request cannot flood
// it.
void FrameServer::handle(const HttpServerRequest& request, const HttpResponder& responder)
{
    const QByteArray path = request.path();
    if ((kind == Kind::Live && path == "/webcams2/Reflector")
        || (kind == Kind::Archive && path == "/webcams2/Archive"))
        responder.send(upload(request));
    else if (kind == Kind::Archive && path == "/webcams2/ArchiveStats")
        responder.send(archiveStats(request));
    else {
        Log::warning(QStringLiteral("FrameServer: handle: %1 has nothing at %2")
                         .arg(name(), QString::fromUtf8(path.left(200))));
        responder.send(plain(404, QStringLiteral("not found\n")));
    }
}

HttpServerResponse FrameServer::upload(const HttpServerRequest& request)
{
    const FrameUploadResult result = FrameUploadResult::read(request, maxFrameBytes);
    // Without an upload, the result carries the status and reason to send back, and neither store
    // has been touched.
    if (!result.upload) {
        Log::warning(QStringLiteral("FrameServer: upload: %1 refused an upload from %2: %3")
                         .arg(name(), request.peerAddress.toString(), result.reason));
        return plain(result.status, result.reason + QLatin1Char('\n'));
    }
    // The folder is the only link between a frame and its owner. The camera ID used below comes
    // from the account, not from the form.
    const Account* account = context.accounts.byFolder(result.upload->folder);
    if (!account) {
        Log::warning(QStringLiteral("FrameServer: upload: %1 refused a frame for the unknown folder %2")
                         .arg(name(), result.upload->folder));
        return plain(404, QStringLiteral("unknown folder\n"));
    }
    // Both kinds share the checks above and part here: the live frame is filed under the camera
    // ID, the archived one under the folder.
    if (kind == Kind::Live) {
        context.stations.recordLiveFrame(account->cameraId, result.upload->jpeg);
        return plain(200, QStringLiteral("OK"));
    }
    QString error;
    // A failed write is answered with 500, so the sender does not take the frame as archived; the
    // detailed error goes only to the log.
    if (!context.archive.add(account->folder, result.upload->jpeg, &error)) {
        Log::error(QStringLiteral("FrameServer: upload: cannot archive a frame of %1: %2")
                       .arg(account->cameraId, error));
        return plain(500, QStringLiteral("cannot archive the frame\n"));
    }
    Log::verbose(QStringLiteral("FrameServer: upload: archived a frame of %1").arg(account->cameraId));
    return plain(200, QStringLiteral("OK"));
}

HttpServerResponse FrameServer::archiveStats(const HttpServerRequest& request)
{
    // The false keeps "+" as a literal plus, as this is a query and not a form body.
    const Fields query = QueryFields::parse(request.query(), false);
    const Account* account = context.accounts.byFolder(QueryFields::value(query, QStringLiteral("id")));
    if (!account) {
        Log::warning(QStringLiteral("FrameServer: archiveStats: unknown folder %1")
                         .arg(QueryFields::value(query, QStringLiteral("id"))));
        return plain(404, QStringLiteral("unknown folder"));
    }
    // Commands are compared with case, so "clean" is not "CLEAN". A request without cmd yields an
    // empty string and ends in the 400 below.
    const QString command = QueryFields::value(query, QStringLiteral("cmd"));
    if (command == QLatin1String("IMG_COUNT"))
        return plain(200, QString::number(context.archive.count(account->folder)));
    if (command == QLatin1String("CLEAN")) {
        context.archive.clean(account->folder);
        Log::info(
            QStringLiteral("FrameServer: archiveStats: cleaned the archive of %1").arg(account->cameraId));
        return plain(200, QStringLiteral("OK"));
    }
    Log::warning(QStringLiteral("FrameServer: archiveStats: unknown command %1").arg(command));
    return plain(400, QStringLiteral("unknown command"));
}
