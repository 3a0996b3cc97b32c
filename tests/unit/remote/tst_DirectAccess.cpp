// The local server and the reachability part as DirectAccess joins them: a
// start or a port change, its mapping and the check that follows, and the
// address the service hears of.
#include "FakePortMapper.h"
#include "FakeServices.h"
#include "LogCapture.h"
#include "TestFrameSource.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/portmap/PortMapperNotifications.h"
#include "remote/DirectAccess.h"
#include "remote/MyHTTPServer.h"

#include <QTcpServer>
#include <QtTest>

using Status = PortMapping::Status;

namespace {
// Log lines are compared in full, so each expected text is put together with this prefix.
const QString prefix = QStringLiteral("MainController: ");
} // namespace

class TestDirectAccess : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<TestFrameSource> frames;
    std::unique_ptr<FakePortMapper> mapper;
    std::unique_ptr<FakeServiceFactory> services;
    int heartbeatSaves = 0;
    // Read through a lambda whenever the local address is looked up, so a change made in the
    // middle of a test takes effect at the next lookup.
    std::vector<InterfaceAddresses> interfaces;
    std::unique_ptr<DirectAccess> access;

    // Counts checks by their entries in the factory's journal, so it covers every check the
    // factory made during the test, not just the current one.
    int checksStarted() const { return services->journal.count("RemoteCheck.checkRemoteConn"); }
    SettingsStore& settings() { return *test->settings; }
    // Port 0 lets the system choose a free port. The probe closes on return, which releases that
    // port for the server under test.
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
        heartbeatSaves = 0;
        interfaces
            = { { "lo", { "127.0.0.1" } }, { "eth0", { "192.168.1.20" } }, { "wlan0", { "10.0.0.5" } } };
        access = std::make_unique<DirectAccess>(DirectAccess::Environment { test->platform(),
            [this] { return services->createRemoteCheck(); }, *mapper, [](bool) {},
            [this] { ++heartbeatSaves; }, frames->source, [this] { return interfaces; } });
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
        MyHTTPServer* server = access->localServer().httpServer();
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
        QVERIFY(lines.contains(prefix
            + QStringLiteral("startHTTPServer: server started on http://10.0.0.5:%1/").arg(server->port())));
        QVERIFY(
            lines.contains(prefix + "startHTTPServer: uPnP unchecked so checking for manual port forward."));
        QCOMPARE(log.flagOf(prefix + "startHTTPServer: uPnP unchecked so checking for manual port forward."),
            Log::Flag::Warning);
    }

    void firstRunWithUpnpMapsTheBoundPort()
    {
        LogCapture log;
        access->startHTTPServer();
        const quint16 bound = access->localServer().httpServer()->port();
        QCOMPARE(mapper->calls, QStringList { QStringLiteral("add %1 %1").arg(bound) });
        QCOMPARE(access->reachability().serverPortMappingCount(), 1);
        QVERIFY(log.contains(prefix + "startHTTPServer: added server port mapping."));
        // The mapper's events start the check.
        QCOMPARE(checksStarted(), 0);
        mapper->finishWork(mapper->lastMapping(), Status::Mapped);
    }

    // At start the mapper works once before the server starts and once for
    // its forward, which changes within that work: one probe for all of it.
    void startSendsOneProbe()
    {
        PortMapperNotifications::postOnBus(*mapper, test->bus);
        const quint16 port = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(port));
        mapper->finishWork(nullptr, Status::Unmapped);
        QCOMPARE(checksStarted(), 0);
        access->startHTTPServer();
        QCOMPARE(checksStarted(), 0);
        mapper->finishWork(mapper->lastMapping(), Status::Mapped);
        QCOMPARE(checksStarted(), 1);
        // A change on its own, outside any work of the mapper, is a cause of its own.
        mapper->events.mappingDidChange(*mapper->lastMapping());
        QCOMPARE(checksStarted(), 2);
    }

    // After the machine woke: a check at once, and the forward made again
    // (its work's end checks once more); without UPnP only the check.
    void wakingChecksAtOnceAndRenewsTheForward_data()
    {
        QTest::addColumn<bool>("upnp");
        QTest::newRow("UPnP on") << true;
        QTest::newRow("UPnP off") << false;
    }
    void wakingChecksAtOnceAndRenewsTheForward()
    {
        QFETCH(bool, upnp);
        PortMapperNotifications::postOnBus(*mapper, test->bus);
        settings().setBool(Keys::SETTS_UPNP, upnp);
        const quint16 port = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(port));
        access->startHTTPServer();
        if (upnp)
            mapper->finishWork(mapper->lastMapping(), Status::Mapped);
        const int before = checksStarted();
        QCOMPARE(before, 1);
        mapper->calls.clear();
        test->bus.post(Keys::SYSTEM_DID_WAKE);
        QCOMPARE(checksStarted(), before + 1);
        const QStringList renewed = upnp
            ? QStringList { QStringLiteral("remove %1").arg(port), QStringLiteral("add %1 %1").arg(port) }
            : QStringList();
        QCOMPARE(mapper->calls, renewed);
        QCOMPARE(access->reachability().serverPortMappingCount(), upnp ? 1 : 0);
    }

    void startTellsWhetherThePortIsMapped_data()
    {
        QTest::addColumn<bool>("mapsPorts");
        QTest::addColumn<bool>("upnp");
        QTest::addColumn<QString>("off");
        QTest::newRow("mapping") << true << true << "";
        QTest::newRow("UPnP unchecked") << true << false << "UPnP is off in Direct Access";
        QTest::newRow("no router protocol") << false << true << "--no-port-mapping";
        QTest::newRow("both") << false << false << "--no-port-mapping";
    }
    void startTellsWhetherThePortIsMapped()
    {
        QFETCH(bool, mapsPorts);
        QFETCH(bool, upnp);
        QFETCH(QString, off);
        mapper->knowsProtocols = mapsPorts;
        settings().setBool(Keys::SETTS_UPNP, upnp);
        QStringList posted;
        test->bus.addObserver(this, QString::fromLatin1(Keys::NOTIF_PORT_MAPPING_STAT),
            [&posted](const Notification& n) { posted << n.object.toMap().value("off").toString(); });
        access->startHTTPServer();
        test->bus.removeObserver(this);
        QCOMPARE(posted, QStringList { off });
    }

    void startsOnTheStoredPort()
    {
        const quint16 port = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(port));
        settings().setBool(Keys::SETTS_UPNP, false);
        access->startHTTPServer();
        QCOMPARE(access->localServer().httpServer()->port(), port);
        // The port the last heartbeats announced: the check goes at once.
        QCOMPARE(checksStarted(), 1);
        QCOMPARE(heartbeatSaves, 0);
    }

    void aHeartbeatOfAnotherPortLetsTheCheckWait()
    {
        settings().setBool(Keys::SETTS_UPNP, false);
        LogCapture log;
        access->startHTTPServer();
        const quint16 bound = access->localServer().httpServer()->port();
        QVERIFY(log.contains(prefix
            + QStringLiteral("startRemoteCheck: the reachability check waits for a "
                             "heartbeat announcing port %1.")
                  .arg(bound)));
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
        QVERIFY(!access->localServer().httpServer()->isListening());
        QVERIFY(log.lines().indexOf(QRegularExpression("^MainController: startHTTPServer: error - .+")) >= 0);
        QCOMPARE(mapper->calls, QStringList());
        QCOMPARE(checksStarted(), 0);
        QCOMPARE(settings().intValue(Keys::SETTS_HTTP_PORT), int(occupant.serverPort()));
        QCOMPARE(settings().text(Keys::SETTS_HTTP_HOST), QString("10.0.0.5"));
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
        access->reachability().portMappingDidFinish();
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
        QVERIFY(log.contains(prefix
            + QStringLiteral("startHTTPServer: server started on http://:%1/")
                  .arg(access->localServer().httpServer()->port())));
    }

    void changeServerPortMovesServerAndMapping()
    {
        access->startHTTPServer();
        const quint16 first = access->localServer().httpServer()->port();
        const quint16 next = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(next));
        LogCapture log;
        access->localServer().changeServerPort();
        QCOMPARE(access->localServer().httpServer()->port(), next);
        QVERIFY(access->localServer().httpServer()->isListening());
        QCOMPARE(mapper->calls,
            (QStringList { QStringLiteral("add %1 %1").arg(first), QStringLiteral("remove %1").arg(first),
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
        QVERIFY(log.contains(
            prefix + QStringLiteral("changeServerPort: server started on http://10.0.0.5:%1/").arg(next)));
    }

    void changeServerPortWithUpnpOffChecksManualForward()
    {
        settings().setBool(Keys::SETTS_UPNP, false);
        access->startHTTPServer();
        access->heartbeatAnswered(access->localServer().httpServer()->port());
        const quint16 next = freePort();
        settings().setValue(Keys::SETTS_HTTP_PORT, int(next));
        settings().setValue(Keys::SETTS_HTTP_HOST, "kept");
        LogCapture log;
        access->localServer().changeServerPort();
        QVERIFY(
            log.contains(prefix + "changeServerPort: uPnP unchecked so checking for manual port forward."));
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
        access->heartbeatAnswered(access->localServer().httpServer()->port());
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::Any, 0));
        settings().setValue(Keys::SETTS_HTTP_PORT, int(occupant.serverPort()));
        LogCapture log;
        access->localServer().changeServerPort();
        QVERIFY(!access->localServer().httpServer()->isListening());
        const int at = log.lines().indexOf(
            QRegularExpression("^MainController: changeServerPort: error starting server - .+"));
        QVERIFY(at >= 0);
        QCOMPARE(log.flagOf(log.lines().at(at)), Log::Flag::Error);
        QCOMPARE(checksStarted(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDirectAccess)
#include "tst_DirectAccess.moc"
