// The requests the service makes to a station's own HTTP server: the
// reachability probe of "/test.cgi" and commands to "/command.cgi" (each sent
// once, see CommandRequest). Main thread; owned by StationService; requests
// still running when it goes are aborted without calling back.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

class StationClient : public QObject {
    Q_OBJECT
public:
    struct Answer {
        bool arrived = false;
        int status = 0;
        QByteArray body;
        QString error;
        // A command the station took without answering: it closed the
        // connection or let the time run out after the request went out.
        bool unanswered = false;
    };
    using Callback = std::function<void(const Answer&)>;

    explicit StationClient(QObject* parent = nullptr);
    ~StationClient() override;

    void probe(const QString& host, quint16 port, Callback done);
    // The message goes percent-encoded as the query; with a user name the
    // request carries basic credentials.
    void sendCommand(const QString& host, quint16 port, const QString& message, const QString& user,
        const QString& password, Callback done);

    static constexpr std::chrono::milliseconds timeout { 5000 };

private:
    std::unique_ptr<QNetworkAccessManager> network;

    void get(const QString& host, quint16 port, const QByteArray& target, const QByteArray& authorization,
        Callback done);
};
