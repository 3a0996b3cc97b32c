// The local server on its own: its starts, the retry of a taken port, its
// restarts on a new port and what it tells the reachability part at each step.
#include "LogCapture.h"
#include "TestFrameSource.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "remote/LocalServer.h"
#include "remote/MyHTTPServer.h"

#include <QTcpServer>
#include <QtTest>

namespace {
const QString prefix = QStringLiteral("MainController: ");

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}
} // namespace

class TestLocalServer : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<TestFrameSource> frames;
    std::unique_ptr<LocalServer> server;
    // What the server told, in order: "willStart", "willChangePort listening",
    // "didStart startHTTPServer", ...
    QStringList steps;

    SettingsStore& settings() { return *test->settings; }

private slots:
    void init()
    {
        test = std::make_unique<TestPlatform>();
        frames = std::make_unique<TestFrameSource>(*test);
        steps.clear();
        server = std::make_unique<LocalServer>(LocalServer::Environment { test->platform(), frames->source,
            [] { return std::optional<QString>("10.0.0.5"); }, [this] { steps << "willStart"; },
            [this] {
                steps << QStringLiteral("willChangePort %1")
                             .arg(server->serverListening() ? "listening" : "not listening");
            },
            [this](const char* operation) { steps << QStringLiteral("didStart %1").arg(operation); } });
    }
    void cleanup()
    {
        server.reset();
        frames.reset();
        test.reset();
    }

    // Each action: "start" or "change" (to a free port); "taken" puts a
    // listener of another program on the port first.
    void tellsEachStep_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("start on a free port")
            << QStringList { "start" } << QStringList { "willStart", "didStart startHTTPServer" };
        QTest::newRow("start on a taken port")
            << QStringList { "taken start" } << QStringList { "willStart" };
        QTest::newRow("a new port") << QStringList { "start", "change" }
                                    << QStringList { "willStart", "didStart startHTTPServer",
                                           "willChangePort listening", "didStart changeServerPort" };
        QTest::newRow("a new port that is taken")
            << QStringList { "start", "taken change" }
            << QStringList { "willStart", "didStart startHTTPServer", "willChangePort listening" };
        QTest::newRow("a new port before any start")
            << QStringList { "change" }
            << QStringList { "willChangePort not listening", "didStart changeServerPort" };
    }
    void tellsEachStep()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, expected);
        QTcpServer occupant;
        for (const QString& action : actions) {
            if (action.startsWith("taken")) {
                QVERIFY(occupant.listen(QHostAddress::Any, 0));
                settings().setValue(Keys::SETTS_HTTP_PORT, int(occupant.serverPort()));
            } else {
                settings().setValue(Keys::SETTS_HTTP_PORT, int(freePort()));
            }
            if (action.endsWith("start"))
                server->startHTTPServer();
            else
                server->changeServerPort();
        }
        QCOMPARE(steps, expected);
        QCOMPARE(server->serverListening(), expected.last().startsWith("didStart"));
        QCOMPARE(settings().intValue(Keys::SETTS_HTTP_PORT), int(server->httpServer()->port()));
    }

    void takenPortIsTriedAgainUntilFree()
    {
        auto occupant = std::make_unique<QTcpServer>();
        QVERIFY(occupant->listen(QHostAddress::Any, 0));
        const int port = occupant->serverPort();
        settings().setValue(Keys::SETTS_HTTP_PORT, port);
        QList<bool> states;
        test->bus.addObserver(this, Keys::LOCAL_SERVER_DID_CHANGE_STATE,
            [&](const Notification& n) { states << n.object.toBool(); });
        LogCapture log;
        server->startHTTPServer();
        QVERIFY(!server->serverListening());
        QVERIFY(server->portRetryPending());
        QCOMPARE(states, QList<bool> { false });
        QVERIFY(log.contains(
            prefix + QStringLiteral("startHTTPServer: trying port %1 again every 30 seconds.").arg(port)));
        const int linesAfterStart = log.lines().size();
        test->scheduler.advance(LocalServer::portRetryInterval);
        QVERIFY(!server->serverListening());
        QCOMPARE(log.lines().size(), linesAfterStart);

        occupant.reset();
        test->scheduler.advance(LocalServer::portRetryInterval);
        QVERIFY(server->serverListening());
        QCOMPARE(server->httpServer()->port(), quint16(port));
        QVERIFY(!server->portRetryPending());
        QCOMPARE(states, QList<bool>({ false, true }));
        QVERIFY(log.contains(
            prefix + QStringLiteral("startHTTPServer: server started on http://10.0.0.5:%1/").arg(port)));
        // Then it goes on as a start that found the port free.
        QCOMPARE(steps, QStringList({ "willStart", "didStart startHTTPServer" }));
        QCOMPARE(settings().intValue(Keys::SETTS_HTTP_PORT), port);
        QCOMPARE(settings().text(Keys::SETTS_HTTP_HOST), QString("10.0.0.5"));
        test->bus.removeObserver(this);
    }

    void portChangeEndsTheRetry()
    {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::Any, 0));
        settings().setValue(Keys::SETTS_HTTP_PORT, int(occupant.serverPort()));
        server->startHTTPServer();
        const quint16 next = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(next));
        server->changeServerPort();
        QVERIFY(server->serverListening());
        QVERIFY(!server->portRetryPending());
        QCOMPARE(server->httpServer()->port(), next);
    }

    void portOutOfRangeLetsTheSystemChoose()
    {
        settings().setValue(Keys::SETTS_HTTP_PORT, 70000);
        LogCapture log;
        test->bus.post(Keys::NOTIF_CHANGE_SERVER_PORT);
        QVERIFY(server->serverListening());
        QVERIFY(server->httpServer()->port() != 0);
        QCOMPARE(settings().intValue(Keys::SETTS_HTTP_PORT), int(server->httpServer()->port()));
        QVERIFY(log.contains(prefix + "changeServerPort: port 70000 is out of range, a free port is used."));
    }
};

QTEST_GUILESS_MAIN(TestLocalServer)
#include "tst_LocalServer.moc"
