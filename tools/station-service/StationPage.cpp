/*
 * Answers browser requests by comparing the path with a fixed list and calling the method behind
 * it. Stations are looked up through the shared context, and a request naming an unknown one gets
 * a 404, or a 400 for a command. Asking for live frames, or reporting a watch, also tells the
 * viewer pump that someone is looking, which makes it send start commands. Commands travel through
 * the command channels and are answered only when the outcome is reported; the other replies are
 * built and sent at once.
 */
#include "StationPage.h"

#include "AccountStore.h"
#include "ArchiveStore.h"
#include "CommandChannels.h"
#include "StateJson.h"
#include "StationRegistry.h"
#include "ViewerPump.h"

#include "platform/Log.h"

#include <QFile>
#include <QJsonDocument>

namespace {
const QByteArray htmlType = QByteArrayLiteral("text/html; charset=utf-8");

HttpServerResponse json(int status, const QJsonObject& object)
{
    return HttpServerResponse::text(
        status, QJsonDocument(object).toJson(QJsonDocument::Compact), QByteArrayLiteral("application/json"));
}

HttpServerResponse jpeg(const QByteArray& bytes)
{
    // An empty array stands for "no picture", which is also what a station without a record
    // yields, so it becomes a 404 rather than an empty image.
    if (bytes.isEmpty())
        return HttpServerResponse::text(404, "no frame yet\n");
    HttpServerResponse response = HttpServerResponse::text(200, bytes, QByteArrayLiteral("image/jpeg"));
    // The same address returns a newer picture as frames arrive; a stored copy would freeze the
    // view.
    response.headers.emplace_back(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    return response;
}

// Double quotes are escaped too, but apostrophes are not, so use the result in text or inside
// double-quoted attributes.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The settings list of "changesettings": name, live list, thumbnail, password.
std::optional<QString> settingsList(const Fields& form, QString* error)
{
    const QString name = QueryFields::value(form, QStringLiteral("name"));
    // The bar separates the parts of a command message and the semicolon the parts of this list,
    // so either one inside the name would shift the fields after it.
    if (name.isEmpty() || name.contains(QLatin1Char('|')) || name.contains(QLatin1Char(';'))) {
        *error = QStringLiteral("the camera name must be set and hold neither | nor ;");
        return std::nullopt;
    }
    // Only the exact text "1" counts as set; a missing field or a value such as "on" gives "0".
    const auto flag = [&form](const char* field) {
        return QueryFields::value(form, QLatin1String(field)) == QLatin1String("1") ? QStringLiteral("1")
                                                                                    : QStringLiteral("0");
    };
    // With name=Porch, list=1 and secure=1 the result is "Porch;1;0;1".
    return QStringList { name, flag("list"), flag("thumb"), flag("secure") }.join(QLatin1Char(';'));
}
HttpServerResponse notFound(const HttpServerRequest& request)
{
    // The path is cut to 200 bytes to bound the log line. Both values go into one arg() call, so a
    // "%2" within the path is not taken for a placeholder.
    Log::warning(QStringLiteral("StationPage: handle: nothing at %1 (asked by %2)")
                     .arg(QString::fromUtf8(request.path().left(200)), request.peerAddress.toString()));
    return HttpServerResponse::text(
        404, "<!doctype html><title>Not found</title><p>Not found.</p>\n", htmlType);
}
} // namespace

StationPage::StationPage(ServiceContext& serviceContext, ViewerPump& viewerPump, QObject* parent)
    : QObject(parent)
    , context(serviceContext)
    , pump(viewerPump)
{
}

// Paths must match exactly, including case. Each branch hands over the one reply itself, except
// the command branch, where command() takes the responder and may reply later.
void StationPage::handle(const HttpServerRequest& request, const HttpResponder& responder)
{
    const QByteArray path = request.path();
    const Fields query = QueryFields::parse(request.query(), false);
    if (path == "/" || path == "/index.html")
        responder.send(resource(QStringLiteral(":/station/page.html"), htmlType));
    else if (path == "/page.js")
        responder.send(resource(QStringLiteral(":/station/page.js"), "text/javascript; charset=utf-8"));
    else if (path == "/page.css")
        responder.send(resource(QStringLiteral(":/station/page.css"), "text/css; charset=utf-8"));
    else if (path == "/reminder.htm")
        responder.send(resource(QStringLiteral(":/station/reminder.html"), htmlType));
    else if (path == "/terms.htm")
        responder.send(resource(QStringLiteral(":/station/terms.html"), htmlType));
    else if (path == "/support.html")
        responder.send(resource(QStringLiteral(":/station/support.html"), htmlType));
    else if (path == "/arcAdmin.php")
        responder.send(archiveAdmin(query));
    else if (path == "/api/state")
        responder.send(json(200, StateJson::build(context, pump)));
    else if (path == "/api/live")
        responder.send(liveFrame(query));
    else if (path == "/api/watch")
        responder.send(watch(query));
    else if (path == "/api/archive")
        responder.send(archiveFrame(query));
    else if (path == "/api/archive/clean")
        responder.send(cleanArchive(request));
    else if (path == "/api/command")
        command(request, responder);
    else
        responder.send(notFound(request));
}

HttpServerResponse StationPage::resource(const QString& name, const QByteArray& contentType) const
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return HttpServerResponse::error(500);
    HttpServerResponse response = HttpServerResponse::text(200, file.readAll(), contentType);
    // The browser may keep a copy but has to check with the service before using it, so changed
    // pages are picked up.
    response.headers.emplace_back(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    return response;
}

HttpServerResponse StationPage::liveFrame(const Fields& query)
{
    const QString cameraId = QueryFields::value(query, QStringLiteral("cam"));
    // The account check comes first, so an unknown id is told apart from a known station that
    // merely has no frame; both are 404, with different texts.
    if (!context.accounts.byCameraId(cameraId))
        return HttpServerResponse::text(404, "unknown station\n");
    // Watching is what keeps the station broadcasting.
    pump.viewed(cameraId);
    // A station with no record gives the registry's empty record, hence "no frame yet". The view
    // has already been noted by then, so polling for a first frame also asks the station to start.
    return jpeg(context.stations.station(cameraId).liveFrame);
}

HttpServerResponse StationPage::watch(const Fields& query)
{
    // The page says it is watching a station that has no frame to show yet.
    const QString cameraId = QueryFields::value(query, QStringLiteral("cam"));
    if (!context.accounts.byCameraId(cameraId))
        return HttpServerResponse::text(404, "unknown station\n");
    pump.viewed(cameraId);
    return HttpServerResponse::text(200, "watching\n");
}

// Does not call the pump: looking through archived pictures does not make a station broadcast.
HttpServerResponse StationPage::archiveFrame(const Fields& query) const
{
    const Account* account = context.accounts.byCameraId(QueryFields::value(query, QStringLiteral("cam")));
    if (!account)
        return HttpServerResponse::text(404, "unknown station\n");
    const QString frame = QueryFields::value(query, QStringLiteral("frame"));
    // Leaving out the frame name means the same as asking for "latest".
    if (frame.isEmpty() || frame == QLatin1String("latest"))
        return jpeg(context.archive.latest(account->folder));
    return jpeg(context.archive.frame(account->folder, frame));
}

HttpServerResponse StationPage::archiveAdmin(const Fields& query) const
{
    const Account* account = context.accounts.byFolder(QueryFields::value(query, QStringLiteral("id")));
    // The folder and the camera id must belong to the same account; a valid folder paired with
    // another station's id is refused like an unknown one.
    if (!account || account->cameraId != QueryFields::value(query, QStringLiteral("camID"))) {
        Log::warning(QStringLiteral("StationPage: archiveAdmin: unknown archive"));
        return HttpServerResponse::text(
            404, "<!doctype html><title>Archive</title><p>There is no such archive.</p>\n", htmlType);
    }
    const QStringList frames = context.archive.frames(account->folder);
    QString html
        = QStringLiteral("<!doctype html><meta charset=utf-8><title>Archive of %1</title>"
                         "<link rel=stylesheet href=\"/page.css\"><h1>Archive of %1</h1>"
                         "<p>%2 image(s) archived (limit %3). <a href=\"/\">All stations</a></p>"
                         "<form method=post action=\"/api/archive/clean\"><input type=hidden name=cam "
                         "value=\"%4\"><button>Clean the archive</button></form><div>")
              .arg(escaped(account->user))
              .arg(frames.size())
              .arg(ArchiveStore::maxFrames)
              .arg(escaped(account->cameraId));
    // Walks the list backwards, so the last name returned by the archive is shown first.
    for (auto it = frames.crbegin(); it != frames.crend(); ++it)
        html += QStringLiteral(
            "<img width=160 height=120 loading=lazy alt=\"%2\" src=\"/api/archive?cam=%1&amp;frame=%2\">")
                    .arg(escaped(account->cameraId), escaped(*it));
    html += QStringLiteral("</div>\n");
    return HttpServerResponse::text(200, html.toUtf8(), htmlType);
}

HttpServerResponse StationPage::cleanArchive(const HttpServerRequest& request)
{
    // Cleaning changes stored data, so a plain link or a page reload using GET must not trigger
    // it.
    if (request.method != "POST")
        return HttpServerResponse::text(405, "the archive is cleaned with POST\n");
    // The station is read from the form body; a "cam" in the address has no effect here.
    const Account* account = context.accounts.byCameraId(
        QueryFields::value(QueryFields::parse(request.body, true), QStringLiteral("cam")));
    if (!account)
        return HttpServerResponse::text(404, "unknown station\n");
    context.archive.clean(account->folder);
    Log::info(QStringLiteral("StationPage: cleanArchive: cleaned the archive of %1").arg(account->cameraId));
    // Status 303 makes the browser fetch the archive page with GET, so reloading that page does
    // not repeat the cleaning.
    HttpServerResponse response = HttpServerResponse::text(303, "cleaned\n");
    response.headers.emplace_back(QByteArrayLiteral("Location"),
        QStringLiteral("/arcAdmin.php?id=%1&path=webcams&camID=%2")
            .arg(account->folder, account->cameraId)
            .toUtf8());
    return response;
}

// Builds word|cameraId, plus a third part for commands that take an argument. Every refusal fills
// in the error; success leaves it untouched.
std::optional<QString> StationPage::commandMessage(
    const Fields& form, const QString& cameraId, QString* error)
{
    const QString word = QueryFields::value(form, QStringLiteral("command"));
    static const QStringList plainWords { QStringLiteral("startbroadcasting"),
        QStringLiteral("stopbroadcasting"), QStringLiteral("quitthebroadcasternowplease") };
    if (plainWords.contains(word))
        return word + QLatin1Char('|') + cameraId;
    if (word == QLatin1String("changecamera")) {
        bool ok = false;
        const int index = QueryFields::value(form, QStringLiteral("index")).toInt(&ok);
        // Empty, non-numeric, too large and negative values all end here. The message carries the
        // parsed number, not the typed text, so "007" is sent as 7.
        if (!ok || index < 0) {
            *error = QStringLiteral("changecamera needs a camera index from 0 on");
            return std::nullopt;
        }
        return word + QLatin1Char('|') + cameraId + QLatin1Char('|') + QString::number(index);
    }
    if (word == QLatin1String("changesettings")) {
        // On failure settingsList() has already written the reason, so nothing is added here.
        const auto list = settingsList(form, error);
        return list ? std::optional<QString>(word + QLatin1Char('|') + cameraId + QLatin1Char('|') + *list)
                    : std::nullopt;
    }
    *error = QStringLiteral("unknown command");
    return std::nullopt;
}

// Checks method, station and message in that order, and sends nothing to the station unless all
// three pass.
void StationPage::command(const HttpServerRequest& request, const HttpResponder& responder)
{
    if (request.method != "POST") {
        responder.send(json(405, { { "sent", false }, { "detail", "commands are sent with POST" } }));
        return;
    }
    const Fields form = QueryFields::parse(request.body, true);
    const Account* account = context.accounts.byCameraId(QueryFields::value(form, QStringLiteral("cam")));
    // Set in advance because commandMessage() is not called without an account; otherwise that
    // call replaces the text when it refuses.
    QString error = QStringLiteral("unknown station");
    const auto message = account ? commandMessage(form, account->cameraId, &error) : std::nullopt;
    if (!message) {
        Log::warning(QStringLiteral("StationPage: command: refused: %1").arg(error));
        responder.send(json(400, { { "sent", false }, { "detail", error } }));
        return;
    }
    // Only "http" selects the HTTP road; a missing or different value means XMPP.
    const auto road = QueryFields::value(form, QStringLiteral("road")) == QLatin1String("http")
        ? CommandChannels::Road::Http
        : CommandChannels::Road::Xmpp;
    const QString word = QueryFields::value(form, QStringLiteral("command"));
    // Copied for the callback, which may run after this method has returned and should not rely on
    // the account pointer.
    const QString cameraId = account->cameraId;
    context.commands.send(*account, *message, road, QueryFields::value(form, QStringLiteral("password")),
        [this, responder, word, cameraId, message = *message](bool sent, const QString& detail) {
            // A delivered stop puts the pump on hold, or its repeated starts would soon undo it; a
            // delivered start lifts the hold. A command that failed leaves the pump as it was.
            if (sent && word == QLatin1String("stopbroadcasting"))
                pump.hold(cameraId);
            else if (sent && word == QLatin1String("startbroadcasting"))
                pump.release(cameraId);
            responder.send(
                json(sent ? 200 : 502, { { "sent", sent }, { "message", message }, { "detail", detail } }));
        });
}
