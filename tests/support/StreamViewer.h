// A viewer of the station's live stream over a real loopback socket: asks for
// a target, then keeps the answer's head and every whole JPEG part as it
// arrives (by each part's Content-Length). Main thread; owned by the test.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

class StreamViewer {
public:
    explicit StreamViewer(
        quint16 port, const QByteArray& target = "/stream", const QByteArray& extraHeaders = {})
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { take(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write("GET " + target + " HTTP/1.1\r\nHost: station\r\n" + extraHeaders + "\r\n");
    }

    // Waits until the answer's head has come; false when it did not.
    bool waitHead()
    {
        return QTest::qWaitFor([this] { return !head.isEmpty(); }, 10000);
    }
    // Waits until at least `count` whole pictures have come.
    bool waitPictures(int count)
    {
        return QTest::qWaitFor([this, count] { return pictures.size() >= count; }, 10000);
    }
    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
    }
    int status() const { return head.mid(9, 3).toInt(); }
    QByteArray header(const QByteArray& name) const
    {
        const auto match
            = QRegularExpression(QStringLiteral("(?i)\r\n%1: *([^\r]*)\r\n").arg(QString::fromLatin1(name)))
                  .match(QString::fromLatin1(head));
        return match.captured(1).toLatin1();
    }

    QTcpSocket socket;
    // Up to and with the blank line.
    QByteArray head;
    // Everything after the head, as sent.
    QByteArray body;
    QList<QByteArray> pictures;
    // Part heads that did not read as "--boundary", a JPEG type and a length.
    int malformed = 0;

private:
    QByteArray pending;

    void take()
    {
        const QByteArray got = socket.readAll();
        if (head.isEmpty()) {
            pending += got;
            const int end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            head = pending.left(end + 4);
            pending.remove(0, end + 4);
            body = pending;
        } else {
            pending += got;
            body += got;
        }
        parts();
    }

    void parts()
    {
        const QByteArray boundary = QRegularExpression(QStringLiteral("boundary=([^;\r]+)"))
                                        .match(QString::fromLatin1(head))
                                        .captured(1)
                                        .toLatin1();
        while (!boundary.isEmpty()) {
            const int headEnd = pending.indexOf("\r\n\r\n", 2);
            if (headEnd < 0)
                return;
            const QByteArray partHead = pending.left(headEnd);
            const auto length = QRegularExpression(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"))
                                    .match(QString::fromLatin1(partHead));
            if (!partHead.startsWith("\r\n--" + boundary + "\r\n") || !length.hasMatch()
                || !partHead.toLower().contains("\r\ncontent-type: image/jpeg")) {
                ++malformed;
                pending.clear();
                return;
            }
            const int size = length.captured(1).toInt();
            if (pending.size() < headEnd + 4 + size)
                return;
            pictures << pending.mid(headEnd + 4, size);
            pending.remove(0, headEnd + 4 + size);
        }
    }
};
