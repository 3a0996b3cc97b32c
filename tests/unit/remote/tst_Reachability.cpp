// The reachability part on its own, before any start of the local server:
// the pairing of mapping additions and removals, the local address, the port
// mapper's events and the outcome of a check.
#include "FakePortMapper.h"
#include "FakeServices.h"
#include "LogCapture.h"
#include "TestFrameSource.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "remote/LocalServer.h"
#include "remote/Reachability.h"

#include <QtTest>

using Status = PortMapping::Status;

namespace {
// Reachability writes its log lines under this name, so each expected line is built as prefix plus
// the method's own text.
const QString prefix = QStringLiteral("MainController: ");
} // namespace

// Rebuilds the object under test and its fakes for each test function and each data row. The real
// Reachability talks to a fake port mapper, a fake check service and three callbacks, and the
// tests read back what those recorded. Members are declared in the order they depend on one
// another, so implicit destruction also takes reach first and the platform last.
class TestReachability : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<TestFrameSource> frames;
    std::unique_ptr<FakePortMapper> mapper;
    std::unique_ptr<FakeServiceFactory> services;
    bool lamp = false;
    int heartbeatSaves = 0;
    // Handed out through a callback that copies it at each call, so a test can refill it after
    // init() and still be seen by reach.
    std::vector<InterfaceAddresses> interfaces;
    // Never started here.
    std::unique_ptr<LocalServer> server;
    std::unique_ptr<Reachability> reach;

    // Counts the checks asked of any service the factory made, through the journal they share.
    // Zero therefore means that no check was started at all.
    int checksStarted() const { return services->journal.count("RemoteCheck.checkRemoteConn"); }
    SettingsStore& settings() { return *test->settings; }

private slots:
    void init()
    {
        // The order matters: frames is built from the platform, the server from both, and reach
        // from the mapper and the server. The counters are cleared as well, because Qt Test runs
        // all rows on one instance of this class.
        test = std::make_unique<TestPlatform>();
        frames = std::make_unique<TestFrameSource>(*test);
        mapper = std::make_unique<FakePortMapper>();
        services = std::make_unique<FakeServiceFactory>();
        lamp = false;
        heartbeatSaves = 0;
        interfaces
            = { { "lo", { "127.0.0.1" } }, { "eth0", { "192.168.1.20" } }, { "wlan0", { "10.0.0.5" } } };
        server = std::make_unique<LocalServer>(
            LocalServer::Environment { test->platform(), frames->source, {}, {}, {}, {} });
        // The three lambdas at the end record or supply state of this fixture: the last lamp
        // value, the number of heartbeat saves and the current interfaces.
        reach = std::make_unique<Reachability>(Reachability::Environment { test->platform(),
            [this] { return services->createRemoteCheck(); }, *mapper, *server,
            [this](bool on) { lamp = on; }, [this] { ++heartbeatSaves; }, [this] { return interfaces; } });
    }
    void cleanup()
    {
        // Takes things down from the user to the used. Without this, the next init() would replace
        // the platform in its first statement while the old reach and server, built from the old
        // platform, still existed.
        reach.reset();
        server.reset();
        frames.reset();
        test.reset();
    }

    // Each step: "a" adds (then the mapping is marked mapped when "m" follows), "r" removes.
    void additionsAndRemovalsPair_data()
    {
        // The results column holds one letter for each addition, t or f as returned; removals add
        // no letter. The count is the number of additions still unpaired at the end.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("results");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("mappingHeld");
        QTest::addColumn<QStringList>("mapperCalls");
        QTest::newRow("first add") << "a"
                                   << "f" << 1 << true << QStringList { "add 8080 8080" };
        QTest::newRow("second add while trying") << "a a"
                                                 << "ff" << 2 << true << QStringList { "add 8080 8080" };
        // The first add returns false because the mapping is still being tried. It is then marked
        // mapped, so the second returns true, giving "ft". The mapper is still asked only once.
        QTest::newRow("second add once mapped") << "am a"
                                                << "ft" << 2 << true << QStringList { "add 8080 8080" };
        // The count goes 1, 2, 1. The mapping is given back when the count reaches 0, so here it
        // is kept and the mapper sees no removal.
        QTest::newRow("remove with count 2") << "a a r"
                                             << "ff" << 1 << true << QStringList { "add 8080 8080" };
        QTest::newRow("remove with count 1")
            << "a r"
            << "f" << 0 << false << QStringList { "add 8080 8080", "remove 8080" };
        // The count has a floor of 0. The next row shows why that matters: if it had gone to -1,
        // the following add would bring it to 0 instead of 1.
        QTest::newRow("unpaired remove stays at 0") << "r"
                                                    << "" << 0 << false << QStringList {};
        QTest::newRow("unpaired remove, then add maps")
            << "r a"
            << "f" << 1 << true << QStringList { "add 8080 8080" };
        // Reaching 0 drops the mapping fully, so the later add has to ask the mapper again instead
        // of reusing the old one.
        QTest::newRow("add again after removal")
            << "a r a"
            << "ff" << 1 << true << QStringList { "add 8080 8080", "remove 8080", "add 8080 8080" };
    }
    void additionsAndRemovalsPair()
    {
        QFETCH(QString, steps);
        QFETCH(QString, results);
        QFETCH(int, count);
        QFETCH(bool, mappingHeld);
        QFETCH(QStringList, mapperCalls);
        // Has to precede the steps, since the expected mapper calls carry this port.
        settings().setValue(Keys::SETTS_HTTP_PORT, 8080);
        QString got;
        for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
            if (step.startsWith('a')) {
                got += reach->addServerPortMapping() ? 't' : 'f';
                // The state changes after the add has returned, so the answer of this step is
                // unaffected and only later steps see the mapped state.
                if (step.endsWith('m'))
                    mapper->lastMapping()->state = Status::Mapped;
            } else {
                reach->removeServerPortMapping();
            }
        }
        QCOMPARE(got, results);
        QCOMPARE(reach->serverPortMappingCount(), count);
        QCOMPARE(reach->serverPortMapping() != nullptr, mappingHeld);
        // Comparing the whole list checks the order too, and that no additional call was made for
        // repeated adds or unpaired removes.
        QCOMPARE(mapper->calls, mapperCalls);
    }

    void getLocalhost_data()
    {
        QTest::addColumn<QString>("mapperAddress");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QStringList>>("addresses");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the mapper knows") << "192.168.77.2" << QStringList { "eth0" }
                                          << QList<QStringList> { { "10.0.0.5" } } << "192.168.77.2";
        // The search does not stop at the first match: each further usable interface replaces the
        // one found before.
        QTest::newRow("two interfaces: the second wins")
            << "" << QStringList { "eth0", "wlan0" }
            << QList<QStringList> { { "192.168.1.20" }, { "10.0.0.5" } } << "10.0.0.5";
        QTest::newRow("loopback only")
            << "" << QStringList { "lo" } << QList<QStringList> { { "127.0.0.1" } } << "<none>";
        QTest::newRow("loopback last keeps the earlier")
            << "" << QStringList { "eth0", "lo" }
            << QList<QStringList> { { "192.168.1.20" }, { "127.0.0.1" } } << "192.168.1.20";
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
        // Names and addresses are parallel lists, so a row must give one address list for each
        // name.
        for (int i = 0; i < names.size(); ++i)
            interfaces.push_back({ names[i], addresses[i] });
        LogCapture log;
        const std::optional<QString> found = reach->getLocalhost();
        QCOMPARE(found.value_or("<none>"), expected);
        // The interface lines are expected only when the mapper gave no address, as that is when
        // the interfaces are searched.
        if (mapperAddress.isEmpty()) {
            for (int i = 0; i < names.size(); ++i)
                QVERIFY(log.contains(prefix
                    + QStringLiteral("getLocalhost: interface = %1, address = (%2)")
                          .arg(names[i], addresses[i].join(", "))));
            // One ignore line is due for each interface that starts with loopback: the "odd" row
            // expects 1, the row without interfaces 0. Calling first() requires that no address
            // list in the table is empty.
            QCOMPARE(log.count(prefix + "getLocalhost: lh = 127.0.0.1 so ignore."),
                int(std::count_if(addresses.begin(), addresses.end(),
                    [](const QStringList& list) { return list.first() == "127.0.0.1"; })));
            // The summary closes the search even when there were no interfaces. What follows the
            // bracket is left unchecked.
            QVERIFY(log.lines().last().startsWith(prefix + "getLocalhost: NSHost addresses = ("));
        }
    }

    void receivedStatus_data()
    {
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("on") << QVariant("REMOTE_CHECK_ON") << true;
        QTest::newRow("off") << QVariant("REMOTE_CHECK_OFF") << false;
        // The trailing space makes this a different text: the match is exact, and whatever is not
        // the ON text counts as off.
        QTest::newRow("other text") << QVariant("REMOTE_CHECK_ON ") << false;
        QTest::newRow("no payload") << QVariant() << false;
    }
    void receivedStatus()
    {
        QFETCH(QVariant, payload);
        QFETCH(bool, reachable);
        // Lamp and setting start at the opposite of the expected value, so a call that changed
        // nothing would fail.
        lamp = !reachable;
        settings().setBool(Keys::SETTS_REMOTE_ON, !reachable);
        reach->receivedStatus(payload);
        QCOMPARE(lamp, reachable);
        QCOMPARE(settings().boolValue(Keys::SETTS_REMOTE_ON), reachable);
        // The heartbeat is saved once for either outcome, not just when the station is reachable.
        QCOMPARE(heartbeatSaves, 1);
    }

    void mapperEventsLog_data()
    {
        // An empty changeLine means that portMappingDidChange() is expected to log nothing. The
        // status is ignored in the row without a mapping.
        QTest::addColumn<bool>("haveMapping");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("changeLine");
        QTest::addColumn<QString>("finishLine");
        // The change line pairs the local port 8080 with the external 880, while the success
        // address uses the external port alone.
        QTest::newRow("mapped") << true << int(Status::Mapped) << "portMappingDidChange: 8080 -> 880"
                                << "portMappingDidFinish: Mapping success = see://203.0.113.7:880";
        QTest::newRow("unmapped") << true << int(Status::Unmapped) << ""
                                  << "portMappingDidFinish: Failed to map port for 203.0.113.7.";
        QTest::newRow("no mapping") << false << 0 << ""
                                    << "portMappingDidFinish: Failed to map port for 203.0.113.7.";
    }
    void mapperEventsLog()
    {
        QFETCH(bool, haveMapping);
        QFETCH(int, status);
        QFETCH(QString, changeLine);
        QFETCH(QString, finishLine);
        settings().setValue(Keys::SETTS_HTTP_PORT, 8080);
        mapper->external = "203.0.113.7";
        if (haveMapping) {
            reach->addServerPortMapping();
            // The fake's mapping is completed by hand after the add: the external port and state
            // set here are what the events below report.
            mapper->lastMapping()->external = 880;
            mapper->lastMapping()->state = Status(status);
        }
        // Opened after the set-up, because the list is compared as a whole and lines logged by the
        // add would spoil it.
        LogCapture log;
        reach->portMappingDidStartWork();
        reach->portMappingDidChange();
        reach->portMappingDidFinish();
        QStringList expected { prefix + "portMappingDidStartWork" };
        if (!changeLine.isEmpty())
            expected << prefix + changeLine;
        expected << prefix + finishLine;
        QCOMPARE(log.lines(), expected);
        // The local server has not started: nothing to probe yet.
        QCOMPARE(checksStarted(), 0);
    }
};

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_Reachability.moc"
