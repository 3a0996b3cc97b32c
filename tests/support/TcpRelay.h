// A loopback TCP relay in front of a real server, for tests that cut a
// connection the way a lost network does: cutClients() drops every client
// side at once while the server sides stay open and silent, so the server
// keeps a half-open stream it has not noticed. Main thread; owned by the test.
#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

class TcpRelay : public QObject {
    Q_OBJECT
public:
    TcpRelay(quint16 targetPort, QObject* parent = nullptr);
    ~TcpRelay() override;

    quint16 port() const { return listener.serverPort(); }
    // Aborts the client sides; the server sides get no FIN and no more bytes.
    void cutClients();
    // Server sides the server has not closed yet.
    int openServerSides() const;

private:
    struct Pair {
        std::unique_ptr<QTcpSocket> client;
        std::unique_ptr<QTcpSocket> server;
        bool cut = false;
    };
    quint16 target;
    QTcpServer listener;
    std::vector<std::unique_ptr<Pair>> pairs;

    void accept();
};
