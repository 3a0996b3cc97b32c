// One "/command.cgi" request to a station's own server over a plain socket,
// sent once: unlike a network-access-manager reply it is never sent again
// behind our back, and it tells a station that took the request and closed
// without answering (a quitting one) from one that could not be reached.
// Main thread; owned by StationClient, which deletes it when it has called back.
#pragma once

#include "StationClient.h"

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

class CommandRequest : public QObject {
    Q_OBJECT
public:
    // `target` is the path and query; `authorization` a whole header value or empty.
    CommandRequest(const QString& host, quint16 port, const QByteArray& target,
        const QByteArray& authorization, StationClient::Callback done, QObject* parent = nullptr);
    // Detaches from the socket: no callback once destroyed.
    ~CommandRequest() override;

    void start();

private:
    QString host;
    quint16 port;
    QByteArray request;
    StationClient::Callback done;
    QTcpSocket socket;
    QTimer deadline;
    QByteArray received;
    bool connected = false;
    bool finished = false;

    void onReadyRead();
    void finish(const QString& error);
    // The status and body once a whole answer is in; false before that.
    bool parse(StationClient::Answer* answer, bool closed) const;
};
