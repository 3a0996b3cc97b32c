#include "FakePortMapper.h"
#include "FakeServices.h"
#include "LogCapture.h"
#include "TestFrameSource.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "remote/DirectAccess.h"
#include "remote/MyHTTPServer.h"

#include <QTcpServer>
#include <QtTest>

using Status = PortMapping::Status;

namespace {
const QString prefix = QStringLiteral("MainController: ");
} // namespace

class TestDirectAccess : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<TestFrameSource> frames;
    std::unique_ptr<FakePortMapper> mapper;
    std::unique_ptr<FakeServiceFactory> services;
    bool lamp = false;
    int heartbeatSaves = 0;
    std::vector<InterfaceAddresses> interfaces;
    std::unique_ptr<DirectAccess> access;

    int checksStarted() const { return services->journal.count("RemoteCheck.checkRemoteConn"); }
    SettingsStore& settings() { return *test->settings; }
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::Any, 0);
        return probe.serverPort();
    }

private slots:
    void init()
    {
        test = std::make_unique<TestPlatform>();
        frames = std::make_unique<TestFrameSource>(*test);
        mapper = std::make_unique<FakePortMapper>();
        services = std::make_unique<FakeServiceFactory>();
        lamp = false;
        heartbeatSaves = 0;
        interfaces = { { "lo", { "127.0.0.1" } }, { "eth0", { "192.168.1.20" } }, { "wlan0", { "10.0.0.5" } } };
        access = std::make_unique<DirectAccess>(DirectAccess::Environment {
            test->platform(), [this] { return services->createRemoteCheck(); }, *mapper,
            [this](bool on) { lamp = on; }, [this] { ++heartbeatSaves; }, frames->source,
            [this] { return interfaces; } });
    }
    void cleanup()
    {
        access.reset();
        frames.reset();
        test.reset();
    }

    void firstRunOnPortZeroWithUpnpOff()
    {
        settings().setBool(Keys::SETTS_UPNP, false);
        QCOMPARE(settings().intValue(Keys::SETTS_HTTP_PORT), 0);
        LogCapture log;
        access->startHTTPServer();
        MyHTTPServer* server = access->httpServer();
        QVERIFY(server && server->isListening());
        QVERIFY(server->port() != 0);
        QCOMPARE(settings().intValue(Keys::SETTS_HTTP_PORT), int(server->port()));
        QCOMPARE(settings().text(Keys::SETTS_HTTP_HOST), QString("10.0.0.5"));
        // The port differs from the one announced last (none): the heartbeat goes first.
        QCOMPARE(checksStarted(), 0);
        QCOMPARE(heartbeatSaves, 1);
        access->heartbeatAnswered(server->port());
        QCOMPARE(checksStarted(), 1);
        QCOMPARE(mapper->calls, QStringList());
        const QStringList lines = log.lines();
        QCOMPARE(lines.first(), prefix + "startHTTPServer: start the local server.");
        QVERIFY(lines.contains(prefix + QStringLiteral("startHTTPServer: server started on http://10.0.0.5:%1/").arg(server->port())));
        QVERIFY(lines.contains(prefix + "startHTTPServer: uPnP unchecked so checking for manual port forward."));
        QCOMPARE(log.flagOf(prefix + "startHTTPServer: uPnP unchecked so checking for manual port forward."),
                 Log::Flag::Warning);
    }

    void firstRunWithUpnpMapsTheBoundPort()
    {
        LogCapture log;
        access->startHTTPServer();
        const quint16 bound = access->httpServer()->port();
        QCOMPARE(mapper->calls, QStringList { QStringLiteral("add %1 %1").arg(bound) });
        QCOMPARE(access->serverPortMappingCount(), 1);
        QVERIFY(log.contains(prefix + "startHTTPServer: added server port mapping."));
        // The mapper's events start the check.
        QCOMPARE(checksStarted(), 0);
        mapper->finishWork(mapper->lastMapping(), Status::Mapped);
    }

    void startsOnTheStoredPort()
    {
        const quint16 port = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(port));
        settings().setBool(Keys::SETTS_UPNP, false);
        access->startHTTPServer();
        QCOMPARE(access->httpServer()->port(), port);
        // The port the last heartbeats announced: the check goes at once.
        QCOMPARE(checksStarted(), 1);
        QCOMPARE(heartbeatSaves, 0);
    }

    void aHeartbeatOfAnotherPortLetsTheCheckWait()
    {
        settings().setBool(Keys::SETTS_UPNP, false);
        LogCapture log;
        access->startHTTPServer();
        const quint16 bound = access->httpServer()->port();
        QVERIFY(log.contains(prefix + QStringLiteral("startRemoteCheck: the reachability check waits for a "
                                                     "heartbeat announcing port %1.").arg(bound)));
        access->heartbeatAnswered(bound == 4242 ? 4243 : 4242); // one sent before the port was bound
        QCOMPARE(checksStarted(), 0);
        access->heartbeatAnswered(bound);
        QCOMPARE(checksStarted(), 1);
        // Later heartbeats of the same port start nothing.
        access->heartbeatAnswered(bound);
        QCOMPARE(checksStarted(), 1);
    }

    void failedStartStoresPortAndHostOnly()
    {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::Any, 0));
        settings().setValue(Keys::SETTS_HTTP_PORT, int(occupant.serverPort()));
        LogCapture log;
        access->startHTTPServer();
        QVERIFY(!access->httpServer()->isListening());
        QVERIFY(log.lines().indexOf(QRegularExpression("^MainController: startHTTPServer: error - .+")) >= 0);
        QCOMPARE(mapper->calls, QStringList());
        QCOMPARE(checksStarted(), 0);
        QCOMPARE(settings().intValue(Keys::SETTS_HTTP_PORT), int(occupant.serverPort()));
        QCOMPARE(settings().text(Keys::SETTS_HTTP_HOST), QString("10.0.0.5"));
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
        access->startHTTPServer();
        QVERIFY(!access->serverListening());
        QVERIFY(access->portRetryPending());
        QCOMPARE(states, QList<bool> { false });
        QVERIFY(log.contains(
            prefix + QStringLiteral("startHTTPServer: trying port %1 again every 30 seconds.").arg(port)));
        const int linesAfterStart = log.lines().size();
        test->scheduler.advance(DirectAccess::portRetryInterval);
        QVERIFY(!access->serverListening());
        QCOMPARE(log.lines().size(), linesAfterStart);

        occupant.reset();
        test->scheduler.advance(DirectAccess::portRetryInterval);
        QVERIFY(access->serverListening());
        QCOMPARE(access->httpServer()->port(), quint16(port));
        QVERIFY(!access->portRetryPending());
        QCOMPARE(states, QList<bool>({ false, true }));
        QVERIFY(log.contains(
            prefix + QStringLiteral("startHTTPServer: server started on http://10.0.0.5:%1/").arg(port)));
        // Then it goes on as a start that found the port free.
        QCOMPARE(mapper->calls, QStringList { QStringLiteral("add %1 %1").arg(port) });
        QCOMPARE(settings().intValue(Keys::SETTS_HTTP_PORT), port);
        test->bus.removeObserver(this);
    }

    void portChangeEndsTheRetry()
    {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::Any, 0));
        settings().setValue(Keys::SETTS_HTTP_PORT, int(occupant.serverPort()));
        access->startHTTPServer();
        const quint16 next = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(next));
        access->changeServerPort();
        QVERIFY(access->serverListening());
        QVERIFY(!access->portRetryPending());
        QCOMPARE(access->httpServer()->port(), next);
    }

    // After a work cycle of the mapper, the address the station has now.
    void localAddressIsFollowed_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("mapperAddress");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("heartbeats");
        QTest::newRow("changed") << true << "192.168.1.30"
                                 << "192.168.1.30" << 1;
        QTest::newRow("unchanged") << true << "10.0.0.5"
                                   << "10.0.0.5" << 0;
        QTest::newRow("no address for now") << true << ""
                                            << "10.0.0.5" << 0;
        QTest::newRow("before the server started") << false << "192.168.1.30"
                                                   << "10.0.0.5" << 0;
    }
    void localAddressIsFollowed()
    {
        QFETCH(bool, started);
        QFETCH(QString, mapperAddress);
        QFETCH(QString, stored);
        QFETCH(int, heartbeats);
        settings().setBool(Keys::SETTS_UPNP, false);
        settings().setValue(Keys::SETTS_HTTP_HOST, "10.0.0.5");
        if (started)
            access->startHTTPServer();
        QCOMPARE(settings().text(Keys::SETTS_HTTP_HOST), QString("10.0.0.5"));
        mapper->local = mapperAddress;
        if (mapperAddress.isEmpty())
            interfaces = { { "lo", { "127.0.0.1" } } };
        // A start on a port the service has not heard of sends its own heartbeat first.
        const int before = heartbeatSaves;
        LogCapture log;
        access->portMappingDidFinish();
        QCOMPARE(settings().text(Keys::SETTS_HTTP_HOST), stored);
        QCOMPARE(heartbeatSaves - before, heartbeats);
        QCOMPARE(
            log.count(prefix + "portMappingDidFinish: local address changed from 10.0.0.5 to 192.168.1.30."),
            heartbeats);
    }

    void noAddressClearsTheHost()
    {
        settings().setValue(Keys::SETTS_HTTP_HOST, "192.168.9.9");
        interfaces = { { "lo", { "127.0.0.1" } } };
        settings().setBool(Keys::SETTS_UPNP, false);
        LogCapture log;
        access->startHTTPServer();
        QVERIFY(!settings().contains(Keys::SETTS_HTTP_HOST));
        QVERIFY(log.contains(prefix + QStringLiteral("startHTTPServer: server started on http://:%1/").arg(access->httpServer()->port())));
    }

    // Each step: "a" adds (then the mapping is marked mapped when "m" follows), "r" removes.
    void additionsAndRemovalsPair_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("results");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("mappingHeld");
        QTest::addColumn<QStringList>("mapperCalls");
        QTest::newRow("first add") << "a" << "f" << 1 << true << QStringList { "add 8080 8080" };
        QTest::newRow("second add while trying") << "a a" << "ff" << 2 << true << QStringList { "add 8080 8080" };
        QTest::newRow("second add once mapped") << "am a" << "ft" << 2 << true << QStringList { "add 8080 8080" };
        QTest::newRow("remove with count 2") << "a a r" << "ff" << 1 << true << QStringList { "add 8080 8080" };
        QTest::newRow("remove with count 1") << "a r" << "f" << 0 << false
                                             << QStringList { "add 8080 8080", "remove 8080" };
        QTest::newRow("unpaired remove stays at 0") << "r" << "" << 0 << false << QStringList {};
        QTest::newRow("unpaired remove, then add maps") << "r a" << "f" << 1 << true
                                                        << QStringList { "add 8080 8080" };
        QTest::newRow("add again after removal") << "a r a" << "ff" << 1 << true
                                                 << QStringList { "add 8080 8080", "remove 8080", "add 8080 8080" };
    }
    void additionsAndRemovalsPair()
    {
        QFETCH(QString, steps);
        QFETCH(QString, results);
        QFETCH(int, count);
        QFETCH(bool, mappingHeld);
        QFETCH(QStringList, mapperCalls);
        settings().setValue(Keys::SETTS_HTTP_PORT, 8080);
        QString got;
        for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
            if (step.startsWith('a')) {
                got += access->addServerPortMapping() ? 't' : 'f';
                if (step.endsWith('m'))
                    mapper->lastMapping()->state = Status::Mapped;
            } else {
                access->removeServerPortMapping();
            }
        }
        QCOMPARE(got, results);
        QCOMPARE(access->serverPortMappingCount(), count);
        QCOMPARE(access->serverPortMapping() != nullptr, mappingHeld);
        QCOMPARE(mapper->calls, mapperCalls);
    }

    void changeServerPortMovesServerAndMapping()
    {
        access->startHTTPServer();
        const quint16 first = access->httpServer()->port();
        const quint16 next = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(next));
        LogCapture log;
        access->changeServerPort();
        QCOMPARE(access->httpServer()->port(), next);
        QVERIFY(access->httpServer()->isListening());
        QCOMPARE(mapper->calls, (QStringList { QStringLiteral("add %1 %1").arg(first),
                                               QStringLiteral("remove %1").arg(first),
                                               QStringLiteral("add %1 %1").arg(next) }));
        const QStringList expected {
            prefix + "changeServerPort: uPnP checked so try to remove port forward.",
            prefix + "removeServerPortMapping",
            prefix + "removing server port mapping...",
            prefix + "changeServerPort: stop HTTP Server.",
            prefix + QStringLiteral("changeServerPort: Start server with new port %1.").arg(next),
        };
        QCOMPARE(log.lines().mid(0, expected.size()), expected);
        QVERIFY(log.contains(prefix + "changeServerPort: added server port mapping."));
        QVERIFY(log.contains(prefix + QStringLiteral("changeServerPort: server started on http://10.0.0.5:%1/").arg(next)));
    }

    void changeServerPortWithUpnpOffChecksManualForward()
    {
        settings().setBool(Keys::SETTS_UPNP, false);
        access->startHTTPServer();
        access->heartbeatAnswered(access->httpServer()->port());
        const quint16 next = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(next));
        settings().setValue(Keys::SETTS_HTTP_HOST, "kept");
        LogCapture log;
        access->changeServerPort();
        QVERIFY(log.contains(prefix + "changeServerPort: uPnP unchecked so checking for manual port forward."));
        // The new port is announced before it is checked.
        QCOMPARE(checksStarted(), 1);
        QCOMPARE(heartbeatSaves, 2);
        access->heartbeatAnswered(next);
        QCOMPARE(checksStarted(), 2);
        QCOMPARE(settings().text(Keys::SETTS_HTTP_HOST), QString("kept"));
    }

    void failedRestartStaysStopped()
    {
        settings().setBool(Keys::SETTS_UPNP, false);
        access->startHTTPServer();
        access->heartbeatAnswered(access->httpServer()->port());
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::Any, 0));
        settings().setValue(Keys::SETTS_HTTP_PORT, int(occupant.serverPort()));
        LogCapture log;
        access->changeServerPort();
        QVERIFY(!access->httpServer()->isListening());
        const int at = log.lines().indexOf(QRegularExpression("^MainController: changeServerPort: error starting server - .+"));
        QVERIFY(at >= 0);
        QCOMPARE(log.flagOf(log.lines().at(at)), Log::Flag::Error);
        QCOMPARE(checksStarted(), 1);
    }

    void getLocalhost_data()
    {
        QTest::addColumn<QString>("mapperAddress");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QStringList>>("addresses");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the mapper knows") << "192.168.77.2" << QStringList { "eth0" }
                                          << QList<QStringList> { { "10.0.0.5" } } << "192.168.77.2";
        QTest::newRow("two interfaces: the second wins")
            << "" << QStringList { "eth0", "wlan0" } << QList<QStringList> { { "192.168.1.20" }, { "10.0.0.5" } }
            << "10.0.0.5";
        QTest::newRow("loopback only") << "" << QStringList { "lo" } << QList<QStringList> { { "127.0.0.1" } }
                                       << "<none>";
        QTest::newRow("loopback last keeps the earlier")
            << "" << QStringList { "eth0", "lo" } << QList<QStringList> { { "192.168.1.20" }, { "127.0.0.1" } }
            << "192.168.1.20";
        QTest::newRow("only the first address counts")
            << "" << QStringList { "eth0", "odd" }
            << QList<QStringList> { { "192.168.1.20" }, { "127.0.0.1", "172.16.0.3" } } << "192.168.1.20";
        QTest::newRow("nothing") << "" << QStringList {} << QList<QStringList> {} << "<none>";
    }
    void getLocalhost()
    {
        QFETCH(QString, mapperAddress);
        QFETCH(QStringList, names);
        QFETCH(QList<QStringList>, addresses);
        QFETCH(QString, expected);
        mapper->local = mapperAddress;
        interfaces.clear();
        for (int i = 0; i < names.size(); ++i)
            interfaces.push_back({ names[i], addresses[i] });
        LogCapture log;
        const std::optional<QString> found = access->getLocalhost();
        QCOMPARE(found.value_or("<none>"), expected);
        if (mapperAddress.isEmpty()) {
            for (int i = 0; i < names.size(); ++i)
                QVERIFY(log.contains(prefix + QStringLiteral("getLocalhost: interface = %1, address = (%2)")
                                                  .arg(names[i], addresses[i].join(", "))));
            QCOMPARE(log.count(prefix + "getLocalhost: lh = 127.0.0.1 so ignore."),
                     int(std::count_if(addresses.begin(), addresses.end(),
                                       [](const QStringList& list) { return list.first() == "127.0.0.1"; })));
            QVERIFY(log.lines().last().startsWith(prefix + "getLocalhost: NSHost addresses = ("));
        }
    }

    void receivedStatus_data()
    {
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("on") << QVariant("REMOTE_CHECK_ON") << true;
        QTest::newRow("off") << QVariant("REMOTE_CHECK_OFF") << false;
        QTest::newRow("other text") << QVariant("REMOTE_CHECK_ON ") << false;
        QTest::newRow("no payload") << QVariant() << false;
    }
    void receivedStatus()
    {
        QFETCH(QVariant, payload);
        QFETCH(bool, reachable);
        lamp = !reachable;
        settings().setBool(Keys::SETTS_REMOTE_ON, !reachable);
        access->receivedStatus(payload);
        QCOMPARE(lamp, reachable);
        QCOMPARE(settings().boolValue(Keys::SETTS_REMOTE_ON), reachable);
        QCOMPARE(heartbeatSaves, 1);
    }

    void mapperEventsLogAndStartChecks_data()
    {
        QTest::addColumn<bool>("haveMapping");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("changeLine");
        QTest::addColumn<QString>("finishLine");
        QTest::newRow("mapped") << true << int(Status::Mapped) << "portMappingDidChange: 8080 -> 880"
                                << "portMappingDidFinish: Mapping success = see://203.0.113.7:880";
        QTest::newRow("unmapped") << true << int(Status::Unmapped) << ""
                                  << "portMappingDidFinish: Failed to map port for 203.0.113.7.";
        QTest::newRow("no mapping") << false << 0 << ""
                                    << "portMappingDidFinish: Failed to map port for 203.0.113.7.";
    }
    void mapperEventsLogAndStartChecks()
    {
        QFETCH(bool, haveMapping);
        QFETCH(int, status);
        QFETCH(QString, changeLine);
        QFETCH(QString, finishLine);
        settings().setValue(Keys::SETTS_HTTP_PORT, 8080);
        mapper->external = "203.0.113.7";
        if (haveMapping) {
            access->addServerPortMapping();
            mapper->lastMapping()->external = 880;
            mapper->lastMapping()->state = Status(status);
        }
        LogCapture log;
        access->portMappingDidStartWork();
        access->portMappingDidChange();
        access->portMappingDidFinish();
        QStringList expected { prefix + "portMappingDidStartWork" };
        if (!changeLine.isEmpty())
            expected << prefix + changeLine;
        expected << prefix + finishLine;
        QCOMPARE(log.lines(), expected);
        QCOMPARE(checksStarted(), 2);
        QVERIFY(access->remoteCheck());
    }
};

QTEST_GUILESS_MAIN(TestDirectAccess)
#include "tst_DirectAccess.moc"
