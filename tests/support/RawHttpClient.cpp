/*
 * Speaks HTTP over one raw loopback socket and cuts whole answers out of the byte stream. Received
 * bytes gather in `buffer` while QTest::qWaitFor runs the event loop, and an answer leaves it only
 * once complete, so what follows it is kept for the next call.
 */
#include "RawHttpClient.h"

#include <QHostAddress>
#include <QtTest>

RawHttpClient::RawHttpClient(quint16 port, const QHostAddress& from)
{
    if (!from.isNull())
        socket.bind(from);
    socket.connectToHost(QHostAddress::LocalHost, port);
}

QByteArray RawHttpClient::get(const QByteArray& target, const QByteArray& extraHeaders)
{
    send("GET " + target + " HTTP/1.1\r\nHost: station\r\n" + extraHeaders + "\r\n");
    return response();
}

QByteArray RawHttpClient::response()
{
    QByteArray answer;
    const bool complete = QTest::qWaitFor(
        [&] {
            readAvailable();
            return takeWholeAnswer(answer);
        },
        10000);
    return complete ? answer : QByteArray();
}

bool RawHttpClient::waitClosed()
{
    return QTest::qWaitFor(
        [&] {
            readAvailable();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
}

void RawHttpClient::readAvailable()
{
    if (socket.isOpen())
        buffer += socket.readAll();
}

bool RawHttpClient::takeWholeAnswer(QByteArray& answer)
{
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Header names are matched without regard to case.
    const QByteArray head = buffer.left(headEnd).toLower();
    const int at = head.indexOf("content-length: ");
    // Without the header the length is 0 and the answer ends at the blank line; 16 is the size of
    // "content-length: ". When it is the last header, indexOf gives -1 and the negative length
    // makes mid() read to the end.
    const int length = at < 0 ? 0 : head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toInt();
    if (buffer.size() < headEnd + 4 + length)
        return false;
    answer = buffer.left(headEnd + 4 + length);
    buffer.remove(0, answer.size());
    return true;
}
