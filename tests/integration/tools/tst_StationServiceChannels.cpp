// The station service as the station's peer: its XMPP server takes a TLS
// client and delivers commands to it, the reachability test connects back to
// the station's own server, commands go by "/command.cgi" too, a watcher of
// the live frame triggers "startbroadcasting" (unless the page stopped the
// station), and the state survives a restart.
#include "StationServiceProcess.h"

#include "platform/http/HttpServer.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpServer>
#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QXmppMessage.h>
#include <QtTest>

namespace {
// The station's own server as the service sees it.
struct StationListener {
    // Holds each request in order of arrival, those answered 401 included, so its size counts what
    // the service sent and not what was accepted. It and the flag are declared before the server
    // because the handler uses both: they exist before the server does and outlive it.
    std::vector<HttpServerRequest> requests;
    bool askForPassword = false;
    HttpServer server { [this](const HttpServerRequest& request, const HttpResponder& responder) {
        requests.push_back(request);
        // Only the presence of credentials counts here, so a wrong password would pass too. The
        // test that cares about their value reads them from the stored request.
        if (askForPassword && !request.basicCredentials())
            responder.send(HttpServerResponse::text(401, "who?"));
        else
            responder.send(HttpServerResponse::data("OK"));
    } };
    // Port 0 lets the system choose a free port. Tests read the chosen number from server.port()
    // and pass it on in a heartbeat, which is how the service learns where to connect.
    StationListener()
    {
        QString error;
        server.start(0, &error, QHostAddress::LocalHost);
    }
};

// Describes a station's XMPP session: the account name is the user part of the address and the
// camera id is its resource. With TLSRequired the client gives up rather than sign in over a plain
// connection, and the service's own CA file lets it verify the certificate.
QXmppConfiguration xmppConfiguration(const StationServiceProcess& service, const QString& user,
    const QString& password, const QString& cameraId)
{
    QXmppConfiguration configuration;
    configuration.setJid(user + QStringLiteral("@localhost/") + cameraId);
    configuration.setPassword(password);
    // The host is set outright, so the client connects to loopback directly and does not look up
    // the domain of its address.
    configuration.setHost(QStringLiteral("127.0.0.1"));
    configuration.setPort(service.ports().xmpp);
    configuration.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
    configuration.setCaCertificates(QSslCertificate::fromPath(service.caFile()));
    // Without this the client would connect again by itself after a failure, and the tests of a
    // refused or ended session would watch a moving target.
    configuration.setAutoReconnectionEnabled(false);
    return configuration;
}
} // namespace

class TestStationServiceChannels : public QObject {
    Q_OBJECT
private:
    // One process serves the tests of this class in the order they are declared, and its state
    // carries over from one to the next. The first account registered stays at index 0 of
    // "stations", which several tests rely on.
    StationServiceProcess service;
    QStringList account; // OK, user id, folder, camera id

    // Another station than anna's: its own account, signed in by the test.
    struct Other {
        // The same four fields as the shared account. The password is kept beside them because a
        // heartbeat has to carry it.
        QStringList account;
        QString password;
    };
    // A fresh account has its own camera id, so its viewer state, its start count and its hold
    // begin untouched by what earlier tests did.
    Other otherStation(const QString& user, const QString& password) const
    {
        return Other { service.registerAndSignIn(user, password), password };
    }

    QString heartbeat(quint16 localPort) const { return heartbeat(localPort, Other { account, "pw42" }); }
    // Builds the heartbeat's path and query. The two single arg() calls fill %1 and %2, and the
    // last call fills %3 and %4 together, by number and not by place, so the camera id goes to
    // camID although password stands before it. For port 4242 the text holds "localport=4242". The
    // port matters most to the tests: the service connects back to it.
    static QString heartbeat(quint16 localPort, const Other& station)
    {
        return QStringLiteral(
            "/hb.php?ip=127.0.0.1&port=1&name=Desk&type=53&reflector=3&ptz=0&pass=0&id=%1&list=1"
            "&thumb=1&archive=0&localip=127.0.0.1&localport=%2&numCams=1&currentCam=-1"
            "&camNames=Desk&password=%4&arcAddr=127.0.0.1&arcPort=2&camID=%3&ptzStates=0")
            .arg(station.account.value(1))
            .arg(localPort)
            .arg(station.account.value(3), station.password);
    }
    QJsonObject command(const QByteArray& form) const { return command(form, account.value(3)); }
    // The form must be percent-encoded already, since it is appended as it is. Only the body is
    // looked at, not the HTTP status, and a body that is not a JSON object gives an empty one, in
    // which "sent" reads as false.
    QJsonObject command(const QByteArray& form, const QString& cameraId) const
    {
        const auto reply
            = service.postForm(QStringLiteral("/api/command"), "cam=" + cameraId.toUtf8() + '&' + form);
        return QJsonDocument::fromJson(reply.body).object();
    }
    // Finds a station by camera id, since only the first account has a known place in the list.
    // The result is a snapshot: ask again after each step. An unknown id gives an empty object,
    // whose values read as false, 0 or an empty string.
    QJsonObject stationState(const QString& cameraId) const
    {
        for (const QJsonValue& station : service.state().value("stations").toArray()) {
            if (station.toObject().value("cameraId").toString() == cameraId)
                return station.toObject();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // If a check fails here, Qt Test runs none of the test functions, so they may count on a
        // running service and on an account of four fields.
        QVERIFY2(service.start(), qPrintable(service.error()));
        account = service.registerAndSignIn(QStringLiteral("anna"), QStringLiteral("pw42"));
        QCOMPARE(account.size(), 4);
    }

    void deliversCommandsToAStationSignedInWithTls()
    {
        QXmppClient client;
        QStringList bodies;
        QStringList senders;
        // The lists fill only while the event loop runs, that is, inside the QTRY macros below.
        connect(&client, &QXmppClient::messageReceived, this, [&](const QXmppMessage& message) {
            bodies << message.body();
            senders << message.from();
        });
        client.connectToServer(xmppConfiguration(service, "anna", "pw42", account.value(3)));
        QTRY_VERIFY_WITH_TIMEOUT(client.isAuthenticated(), 20000);
        // Looks at the socket itself, found among the client's children, so that encryption is
        // seen in use and not just asked for in the configuration.
        const auto sockets = client.findChildren<QSslSocket*>();
        QVERIFY(std::any_of(
            sockets.begin(), sockets.end(), [](QSslSocket* socket) { return socket->isEncrypted(); }));
        // The client can know that it is signed in before the service lists the session as online.
        // A command sent in between could find no session, so the test waits for the service's
        // view as well.
        QTRY_VERIFY_WITH_TIMEOUT(service.state()
                                     .value("stations")
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value("xmpp")
                                     .toObject()
                                     .value("online")
                                     .toBool(),
            10000);

        QJsonObject answer = command("command=stopbroadcasting&road=xmpp");
        QVERIFY2(answer.value("sent").toBool(), qPrintable(answer.value("detail").toString()));
        // Flags left out of the form are sent as 0. With list and secure set and thumb missing,
        // the settings become "Garden Cam;1;0;1", the middle figure being thumb; the plus sign in
        // the name arrives as a space.
        answer = command("command=changesettings&road=xmpp&name=Garden+Cam&list=1&secure=1");
        QVERIFY(answer.value("sent").toBool());
        // Waits for both messages at once, then checks them by position, so their order is tested
        // too.
        QTRY_COMPARE_WITH_TIMEOUT(bodies.size(), 2, 10000);
        QCOMPARE(bodies.at(0), QStringLiteral("stopbroadcasting|") + account.value(3));
        QCOMPARE(senders.at(0), QStringLiteral("service@localhost"));
        QCOMPARE(bodies.at(1), QStringLiteral("changesettings|%1|Garden Cam;1;0;1").arg(account.value(3)));
        client.disconnectFromServer();
        // The service notices the end of the session some time after the client has left. The
        // command is therefore repeated until it is reported as not sent.
        QTRY_VERIFY_WITH_TIMEOUT(
            !command("command=stopbroadcasting&road=xmpp").value("sent").toBool(), 10000);
    }

    void refusesAWrongXmppPassword()
    {
        QXmppClient client;
        bool failed = false;
        connect(&client, &QXmppClient::error, this, [&failed] { failed = true; });
        client.connectToServer(xmppConfiguration(service, "anna", "wrong", account.value(3)));
        // The failure has to be awaited first: a client that has not got as far as signing in is
        // not authenticated either, and the next check would pass at once.
        QTRY_VERIFY_WITH_TIMEOUT(failed, 20000);
        QVERIFY(!client.isAuthenticated());
    }

    // Each row breaks one rule: an unknown command, an index that is no number, a name with a bar,
    // a name that is empty.
    void refusesMalformedCommands_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::newRow("unknown word") << QByteArray("command=reboot");
        QTest::newRow("no index") << QByteArray("command=changecamera&index=x");
        // %7C decodes to a bar, the character that separates command, camera id and settings in
        // the message. Let through, it would split the name in two.
        QTest::newRow("bar in the name") << QByteArray("command=changesettings&name=a%7Cb");
        QTest::newRow("empty name") << QByteArray("command=changesettings&name=");
    }
    void refusesMalformedCommands()
    {
        QFETCH(QByteArray, form);
        const QJsonObject answer = command(form);
        QVERIFY(!answer.value("sent").toBool());
        // The detail tells a refusal from no answer at all, which would also read as not sent.
        QVERIFY(!answer.value("detail").toString().isEmpty());
    }

    // Takes the test through its three outcomes: the station answers, it answers 401, and nothing
    // listens on its port. A heartbeat comes first because it names the port to probe.
    void reachabilityTestConnectsBackToTheStation()
    {
        StationListener station;
        QCOMPARE(service.get(heartbeat(station.server.port())).body, QByteArray("OK"));
        QCOMPARE(service.get(QStringLiteral("/testconn.php?id=") + account.value(3)).body, QByteArray("OK"));
        // Exactly one request: the heartbeat alone did not make the service connect, and the test
        // made one try.
        QCOMPARE(station.requests.size(), std::size_t(1));
        QCOMPARE(station.requests.front().target, QByteArray("/test.cgi"));
        // The page shows which port was probed.
        QJsonObject probe = stationState(account.value(3)).value("reachability").toObject();
        QCOMPARE(probe.value("target").toString(), QStringLiteral("127.0.0.1:%1").arg(station.server.port()));
        QVERIFY(probe.value("reached").toBool());

        station.askForPassword = true; // a protected station has answered too
        QCOMPARE(service.get(QStringLiteral("/testconn.php?id=") + account.value(3)).body, QByteArray("OK"));

        // The port is read while the server still listens, then reported in a new heartbeat after
        // the stop, so the service probes a port where nobody answers.
        const quint16 closedPort = station.server.port();
        station.server.stop();
        QCOMPARE(service.get(heartbeat(closedPort)).body, QByteArray("OK"));
        QCOMPARE(
            service.get(QStringLiteral("/testconn.php?id=") + account.value(3)).body, QByteArray("failed"));
        probe = stationState(account.value(3)).value("reachability").toObject();
        QCOMPARE(probe.value("target").toString(), QStringLiteral("127.0.0.1:%1").arg(closedPort));
        QVERIFY(!probe.value("reached").toBool());
    }

    void reachabilityTestWaitsForTheFirstHeartbeat()
    {
        const QStringList other = service.registerAndSignIn(QStringLiteral("bert"), QStringLiteral("pw7"));
        StationListener station;
        // Declared before the reply, so the reply is destroyed first; the manager is its parent
        // and would otherwise delete it a second time. The request runs on its own here because it
        // must stay open while the heartbeat is sent.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> test(network.get(QNetworkRequest(QUrl(
            QStringLiteral("http://%1/testconn.php?id=%2").arg(service.serviceHost(), other.value(3))))));
        // Long enough for an immediate "failed" to arrive. That the request is still open shows
        // that the service holds it back for a station it has not heard from.
        QTest::qWait(300);
        QVERIFY(!test->isFinished());
        // These four fields are enough for a heartbeat: who the station is, its password, its
        // camera and its port. Its arrival lets the waiting test go on.
        QCOMPARE(service
                     .get(QStringLiteral("/hb.php?id=%1&localport=%2&password=pw7&camID=%3")
                              .arg(other.value(1))
                              .arg(station.server.port())
                              .arg(other.value(3)))
                     .body,
            QByteArray("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(test->isFinished(), 15000);
        QCOMPARE(test->readAll(), QByteArray("OK"));
    }

    void sendsCommandsToTheStationsOwnServer()
    {
        StationListener station;
        QCOMPARE(service.get(heartbeat(station.server.port())).body, QByteArray("OK"));
        // The name comes in as UTF-8 (%C3%A9) and goes out as Latin-1 (%E9), with its space as
        // %20. Bars become %7C and semicolons %3B, so "Café 1;0;1;0" travels as
        // "Caf%E9%201%3B0%3B1%3B0".
        QJsonObject answer = command("command=changesettings&road=http&name=Caf%C3%A9+1&thumb=1");
        QVERIFY2(answer.value("sent").toBool(), qPrintable(answer.value("detail").toString()));
        QCOMPARE(station.requests.back().target,
            "/command.cgi?changesettings%7C" + account.value(3).toUtf8() + "%7CCaf%E9%201%3B0%3B1%3B0");

        // From here on the listener answers 401 to a request without credentials. The first stop
        // must fail and say why; the second brings the password, and the service adds the
        // account's name as the user.
        station.askForPassword = true;
        answer = command("command=stopbroadcasting&road=http");
        QVERIFY(!answer.value("sent").toBool());
        QVERIFY(answer.value("detail").toString().contains("asks for its password"));
        answer = command("command=stopbroadcasting&road=http&password=pw42");
        QVERIFY(answer.value("sent").toBool());
        // The credentials can be read without a check: the listener answers "OK" only to a request
        // that has them, and the command was reported as sent.
        QCOMPARE(station.requests.back().basicCredentials()->user, QStringLiteral("anna"));
        QCOMPARE(station.requests.back().basicCredentials()->password, QStringLiteral("pw42"));
        const QJsonArray sent
            = service.state().value("stations").toArray().at(0).toObject().value("commands").toArray();
        // Entry 0 must be the command just sent. The first test's commands to this station went by
        // XMPP, so a list that began with the oldest would show another road.
        QCOMPARE(sent.at(0).toObject().value("road").toString(), QStringLiteral("http"));
        QVERIFY(sent.at(0).toObject().value("result").toString().startsWith("sent: "));
    }

    void aWatcherOfTheLiveFrameStartsTheBroadcast()
    {
        const Other erik = otherStation(QStringLiteral("erik"), QStringLiteral("pw5"));
        const QString cameraId = erik.account.value(3);
        StationListener station;
        QCOMPARE(service.get(heartbeat(station.server.port(), erik)).body, QByteArray("OK"));
        // No XMPP session: the start goes to the station's own server.
        QCOMPARE(service.get(QStringLiteral("/api/live?cam=") + cameraId).status, 404);
        // No frame was ever uploaded, hence the 404, yet the request counts as a viewer. The start
        // goes out on its own, so the test waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(!station.requests.empty(), 10000);
        QCOMPARE(station.requests.front().target, "/command.cgi?startbroadcasting%7C" + cameraId.toUtf8());
        // Further views within the visit send nothing new at once.
        service.get(QStringLiteral("/api/live?cam=") + cameraId);
        // Gives a second start time to arrive before the count is checked; without the pause the
        // check would prove nothing.
        QTest::qWait(200);
        QCOMPARE(station.requests.size(), std::size_t(1));
        // Watched and started, but not broadcasting: a start that was sent does not count as a
        // picture until a frame comes in.
        const QJsonObject live = stationState(cameraId).value("live").toObject();
        QVERIFY(live.value("watched").toBool());
        QVERIFY(!live.value("available").toBool());
        QVERIFY(!live.value("broadcasting").toBool());
        QCOMPARE(live.value("startsSent").toInt(), 1);
    }

    void aStartThatCouldNotGoIsTriedAgainSoon()
    {
        const Other hanna = otherStation(QStringLiteral("hanna"), QStringLiteral("pw3"));
        const QString cameraId = hanna.account.value(3);
        // Watched before the station has told where its server is: the start cannot go.
        QCOMPARE(service.get(QStringLiteral("/api/watch?cam=") + cameraId).status, 200);
        // An attempt with nowhere to go is not counted as a start.
        QCOMPARE(stationState(cameraId).value("live").toObject().value("startsSent").toInt(), 0);
        StationListener station;
        QCOMPARE(service.get(heartbeat(station.server.port(), hanna)).body, QByteArray("OK"));
        // At the pump's next tick (5 s), well before its 30 s interval.
        QTRY_VERIFY_WITH_TIMEOUT(!station.requests.empty(), 10000);
        QCOMPARE(station.requests.front().target, "/command.cgi?startbroadcasting%7C" + cameraId.toUtf8());
        // The listener sees the request before the service has its answer and counts the start, so
        // the count is polled and not read once.
        QTRY_COMPARE_WITH_TIMEOUT(
            stationState(cameraId).value("live").toObject().value("startsSent").toInt(), 1, 5000);
    }

    void aStopFromThePageHoldsTheViewerUntilAStart()
    {
        const Other fritz = otherStation(QStringLiteral("fritz"), QStringLiteral("pw6"));
        const QString cameraId = fritz.account.value(3);
        StationListener station;
        QCOMPARE(service.get(heartbeat(station.server.port(), fritz)).body, QByteArray("OK"));
        QVERIFY(command("command=stopbroadcasting&road=http", cameraId).value("sent").toBool());
        // This one request is the stop itself; the counts below build on it.
        QCOMPARE(station.requests.size(), std::size_t(1));

        // A first look at the stopped station does not start it again.
        QCOMPARE(service.get(QStringLiteral("/api/watch?cam=") + cameraId).status, 200);
        QTest::qWait(300);
        QCOMPARE(station.requests.size(), std::size_t(1));
        QJsonObject live = stationState(cameraId).value("live").toObject();
        QVERIFY(live.value("watched").toBool());
        // Both hold together: the viewer is still noted, and the hold only keeps the start from
        // going out.
        QVERIFY(live.value("held").toBool());
        QCOMPARE(live.value("startsSent").toInt(), 0);

        // The page's own start releases the pump and counts as its start.
        QVERIFY(command("command=startbroadcasting&road=http", cameraId).value("sent").toBool());
        QCOMPARE(station.requests.back().target, "/command.cgi?startbroadcasting%7C" + cameraId.toUtf8());
        // This view would bring a start from the pump if the page's own had not been counted. The
        // total stays at two, the stop and the page's start.
        service.get(QStringLiteral("/api/live?cam=") + cameraId);
        QTest::qWait(300);
        QCOMPARE(station.requests.size(), std::size_t(2));
        QVERIFY(!stationState(cameraId).value("live").toObject().value("held").toBool());
        QCOMPARE(service.get(QStringLiteral("/api/watch?cam=nobody")).status, 404);
    }

    // A quit counts as sent once the station has taken the request, answer or not. The test sets
    // this against another command left unanswered and against a quit that finds no listener.
    void aQuitLeftUnansweredCountsAsSent()
    {
        const Other gina = otherStation(QStringLiteral("gina"), QStringLiteral("pw8"));
        const QString cameraId = gina.account.value(3);
        // A station on its way out reads the request and closes without answering.
        QTcpServer quitting;
        QVERIFY(quitting.listen(QHostAddress::LocalHost));
        connect(&quitting, &QTcpServer::newConnection, this, [&quitting] {
            QTcpSocket* socket = quitting.nextPendingConnection();
            // The connection is closed as soon as data arrives, without a byte in reply, so the
            // service sees a request that was taken and then a hang-up.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->disconnectFromHost();
            });
        });
        QCOMPARE(service.get(heartbeat(quitting.serverPort(), gina)).body, QByteArray("OK"));
        QJsonObject answer = command("command=quitthebroadcasternowplease&road=http", cameraId);
        QVERIFY2(answer.value("sent").toBool(), qPrintable(answer.value("detail").toString()));
        QVERIFY(answer.value("detail").toString().endsWith("the station does not answer a quit"));
        // Any other command left unanswered has failed.
        answer = command("command=stopbroadcasting&road=http", cameraId);
        QVERIFY(!answer.value("sent").toBool());

        // Now the connection itself is refused. Nobody has read the quit, so it must fail, and the
        // detail must not blame a missing answer.
        const quint16 closedPort = quitting.serverPort();
        quitting.close();
        QCOMPARE(service.get(heartbeat(closedPort, gina)).body, QByteArray("OK"));
        answer = command("command=quitthebroadcasternowplease&road=http", cameraId);
        QVERIFY(!answer.value("sent").toBool());
        QVERIFY(!answer.value("detail").toString().contains("does not answer"));
    }

    void keepsAccountsAndHeartbeatsAcrossARestart()
    {
        // Nothing needs to listen on this port, since only the stored value is checked. The number
        // differs from the system-chosen ports of the earlier tests, so an old heartbeat would be
        // noticed.
        QCOMPARE(service.get(heartbeat(4242)).body, QByteArray("OK"));
        service.stop();
        QVERIFY2(service.start(), qPrintable(service.error()));
        const auto login = service.get(QStringLiteral("/login.php?user=anna&pass=pw42&key=NEW_INSTALL"));
        // Compares the whole answer with the one from before the restart: user id, folder and
        // camera id must be read back, not made anew.
        QCOMPARE(QString::fromUtf8(login.body), account.join(QLatin1Char(';')));
        const QJsonObject station = service.state().value("stations").toArray().at(0).toObject();
        QCOMPARE(station.value("heartbeatFields").toObject().value("localport").toString(),
            QStringLiteral("4242"));
        QFile accounts(service.dataDirectory() + "/accounts.json");
        QVERIFY(accounts.open(QIODevice::ReadOnly));
        QVERIFY(!accounts.readAll().contains("pw42"));
    }

    void speaksTlsOnTheWebHostWhenAsked()
    {
        // A process of its own, because TLS has to be chosen before the start and the shared
        // service runs without it.
        StationServiceProcess secure;
        secure.setWebTls(true);
        QVERIFY2(secure.start({ QStringLiteral("--demo-account"), QStringLiteral("demo:demo123") }),
            qPrintable(secure.error()));
        QVERIFY(secure.serviceHost().startsWith(QLatin1String("https://localhost:")));
        const auto login = secure.get(QStringLiteral("/login.php?user=demo&pass=demo123&key=NEW_INSTALL"));
        QCOMPARE(login.status, 200);
        QVERIFY(login.body.startsWith("OK;"));
    }

    void refusesABrokenStateFileAndKeepsIt()
    {
        StationServiceProcess broken;
        // The data directory is known before the start, so the broken file can be in place when
        // the service first reads it.
        QVERIFY(QDir().mkpath(broken.dataDirectory()));
        QFile file(broken.dataDirectory() + "/accounts.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        QVERIFY(!broken.start());
        QVERIFY(broken.error().contains("is not a state file"));
        // The file must still hold the same bytes: a failed start may not replace it with an empty
        // state, or the accounts in it would be lost for good.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{ not json"));
    }
};

// Runs on a QCoreApplication, which needs no display but has the event loop that the sockets
// depend on.
QTEST_GUILESS_MAIN(TestStationServiceChannels)
#include "tst_StationServiceChannels.moc"
