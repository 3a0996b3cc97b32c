/*
 * Sends requests to a station and hands each outcome to a callback as an Answer. Probes go through
 * the network access manager in get(), while commands get a CommandRequest of their own, and both
 * work under the same time limit. An unusable address is reported at once, inside the call; other
 * outcomes arrive later from the event loop.
 */
#include "StationClient.h"

#include "CommandRequest.h"
#include "QueryFields.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

StationClient::StationClient(QObject* parent)
    : QObject(parent)
    , network(std::make_unique<QNetworkAccessManager>())
{
}

StationClient::~StationClient()
{
    // Replies are disconnected first because abort() emits finished, which would otherwise run
    // callbacks whose owners may be going away too.
    for (QNetworkReply* reply : network->findChildren<QNetworkReply*>()) {
        reply->disconnect(this);
        reply->abort();
    }
}

void StationClient::probe(const QString& host, quint16 port, Callback done)
{
    get(host, port, QByteArrayLiteral("/test.cgi"), {}, std::move(done));
}

void StationClient::sendCommand(const QString& host, quint16 port, const QString& message,
    const QString& user, const QString& password, Callback done)
{
    QByteArray authorization;
    // Basic credentials are the Base64 form of "user:password" in UTF-8: user "a" with password
    // "b" gives "YTpi".
    if (!user.isEmpty())
        authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    // The callback runs before sendCommand() returns here, so a caller must have its own state
    // ready before calling.
    if (host.isEmpty() || port == 0) {
        done(Answer { false, 0, {}, QStringLiteral("no usable address") });
        return;
    }
    // The client is the parent, so a request still running is destroyed with it; a finished one
    // schedules its own deletion.
    auto* request = new CommandRequest(host, port, "/command.cgi?" + QueryFields::encodeCommand(message),
        authorization, std::move(done), this);
    request->start();
}

void StationClient::get(const QString& host, quint16 port, const QByteArray& target,
    const QByteArray& authorization, Callback done)
{
    QHostAddress address;
    const QString hostText = address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + host + QLatin1Char(']')
        : host;
    const QUrl url
        = QUrl::fromEncoded("http://" + hostText.toUtf8() + ':' + QByteArray::number(port) + target);
    if (!url.isValid() || host.isEmpty() || port == 0) {
        done(Answer { false, 0, {}, QStringLiteral("no usable address") });
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Redirects are not followed, so a 302 is reported with that status and no other address is
    // contacted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    QNetworkReply* reply = network->get(request);
    // The destructor finds running replies by searching the children of the manager, so they must
    // stay parented to it.
    reply->setParent(network.get());
    // This signal also follows errors and timeouts. A status exists only if an HTTP answer came,
    // so a 404 has both "arrived" and an error text, while a refused connection has only the
    // error.
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        Answer answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        answer.arrived = status.isValid();
        answer.status = status.toInt();
        answer.body = reply->readAll().left(4096);
        answer.error = reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
        done(answer);
    });
}
