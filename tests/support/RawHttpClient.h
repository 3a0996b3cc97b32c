// A raw client socket on 127.0.0.1, for tests that say exactly what goes over
// the wire and read whole answers back. Main thread; owned by the test.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

class RawHttpClient {
public:
    // From `from` when given (another loopback address stands for another
    // viewer), else from the system's choice.
    explicit RawHttpClient(quint16 port, const QHostAddress& from = QHostAddress());
    // Qt sends the bytes once connected (a flush before that would fail the socket).
    void send(const QByteArray& bytes) { socket.write(bytes); }
    // Sends one keep-alive GET and waits for its answer.
    QByteArray get(const QByteArray& target, const QByteArray& extraHeaders = {});
    // Waits for one whole answer (status line, headers, Content-Length body);
    // empty when none came in time.
    QByteArray response();
    bool waitClosed();

    QTcpSocket socket;
    QByteArray buffer;

private:
    void readAvailable();
    bool takeWholeAnswer(QByteArray& answer);
};
