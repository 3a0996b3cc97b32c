/*
 * Accepts loopback connections and gives each socket its own byte buffer, which grows with every
 * read. readFrom() cuts whole requests off that buffer with parse(), records them in `received`
 * and sends what the responder returns. The answer and the keep-alive flag then decide whether the
 * connection stays open. A socket leaves the buffer map when it disconnects, so the map also
 * serves as the list of open connections.
 */
#include "LoopbackHttpServer.h"

#include <QTcpSocket>

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
    , responder([](const Received&) { return response(200, "OK"); })
{
    connect(&server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

bool LoopbackHttpServer::listen()
{
    // Port 0 lets the system pick a free port; port() and url() are meaningful after this
    // succeeds.
    return server.listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

QByteArray LoopbackHttpServer::response(int status, const QByteArray& body, const QByteArray& contentType)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray LoopbackHttpServer::keptResponse(int status, const QByteArray& body, const QByteArray& contentType)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void LoopbackHttpServer::closeConnections()
{
    // keys() is a copy, so the disconnected handler may remove entries from the map during the
    // loop.
    for (QTcpSocket* socket : buffers.keys())
        socket->disconnectFromHost();
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        ++accepted;
        socket->setParent(this);
        buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = buffers[socket];
    buffer += socket->readAll();
    // One read may bring several requests or a piece of one. The loop answers the whole ones and
    // leaves the rest in the buffer for the next readyRead.
    for (;;) {
        Received request;
        const int length = parse(buffer, request);
        if (length == 0)
            return;
        buffer.remove(0, length);
        received.push_back(request);
        const QByteArray answer = responder(request);
        if (answer.isEmpty())
            continue;
        if (answer == hangUp()) {
            socket->abort();
            return;
        }
        socket->write(answer);
        // An answer made by response() closes the connection even with keep-alive on.
        // disconnectFromHost() first sends what is still waiting to be written, unlike the abort()
        // used for hangUp().
        if (!keepAlive || answer.contains("Connection: close")) {
            socket->disconnectFromHost();
            return;
        }
    }
}

int LoopbackHttpServer::parse(const QByteArray& data, Received& request)
{
    const int headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return 0;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(
                lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    // With "POST / HTTP/1.1" and "Content-Length: 5" as the whole header, headerEnd is 34 and the
    // request is complete at 34 + 4 + 5 = 43 bytes. With 40 bytes this returns 0, and the header
    // is parsed again after the next read.
    if (data.size() < headerEnd + 4 + length)
        return 0;
    request.body = data.mid(headerEnd + 4, length);
    return headerEnd + 4 + length;
}
