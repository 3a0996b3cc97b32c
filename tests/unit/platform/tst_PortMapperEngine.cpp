/*
 * Runs a PortMapperEngine on the calling thread against two scripted routers, NAT-PMP first and
 * UPnP second. A test scripts the routers, tells the engine what it wants with want and unwant,
 * and calls discoverAndMap or sync, which talk to the routers and return a report of what changed.
 * The calls recorded by each fake then show which protocol was asked and in what order. Time is an
 * argument of the engine's methods, so a lifetime of an hour passes without waiting.
 */
#include "FakeRouterProtocol.h"
#include "platform/portmap/PortMapperEngine.h"

#include <QtTest>

using namespace std::chrono_literals;
using Status = PortMapping::Status;

class TestPortMapperEngine : public QObject {
    Q_OBJECT
    FakeRouterProtocol* natPmp = nullptr;
    FakeRouterProtocol* upnp = nullptr;
    std::unique_ptr<PortMapperEngine> engine;
    // Fixed and not read from a clock, so that renewal times can be compared exactly.
    const PortMapperEngine::TimePoint t0 = PortMapperEngine::TimePoint() + 1000s;

    // Builds the engine with the protocols in order of preference: the first in the vector is
    // asked first. The lifetime is what the engine asks a router for, so the default shows up as
    // "3600s" in the recorded calls.
    void makeEngine(std::chrono::seconds lifetime = 3600s)
    {
        auto first = std::make_unique<FakeRouterProtocol>("NAT-PMP");
        auto second = std::make_unique<FakeRouterProtocol>("UPnP");
        // Taken before the moves below, which leave first and second null. The engine gets the
        // ownership; these pointers only script the fakes and read their calls.
        natPmp = first.get();
        upnp = second.get();
        std::vector<std::unique_ptr<RouterProtocol>> protocols;
        protocols.push_back(std::move(first));
        protocols.push_back(std::move(second));
        engine = std::make_unique<PortMapperEngine>(std::move(protocols), lifetime);
    }
    // An empty external address leaves the one that the fake has by default, which
    // syncSearchesAgainAfterAFailedSearch relies on.
    static FakeRouterProtocol::Behaviour router(
        bool present, bool refuses = false, const QString& external = {})
    {
        FakeRouterProtocol::Behaviour behaviour;
        behaviour.present = present;
        behaviour.refusesForwards = refuses;
        if (!external.isEmpty())
            behaviour.external = external;
        return behaviour;
    }

private slots:
    // Called by QtTest before each test function and each data row, so recorded calls and wanted
    // forwards never carry over from one to the next.
    void init() { makeEngine(); }

    void choosesProtocol_data()
    {
        QTest::addColumn<bool>("natPmpPresent");
        QTest::addColumn<bool>("natPmpRefuses");
        QTest::addColumn<bool>("upnpPresent");
        // The status travels as an int, so that the enum needs no metatype declaration to be a
        // column.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("external");
        QTest::addColumn<QStringList>("natPmpCalls");
        QTest::addColumn<QStringList>("upnpCalls");
        // An empty list for UPnP means that it was not even asked to discover, since the first
        // protocol both answered and granted the forward.
        QTest::newRow("NAT-PMP first, UPnP never searched")
            << true << false << true << int(Status::Mapped) << "198.51.1.1"
            << QStringList { "discover", "add 8080->8080 3600s" } << QStringList {};
        QTest::newRow("no NAT-PMP: UPnP")
            << false << false << true << int(Status::Mapped) << "198.51.2.2" << QStringList { "discover" }
            << QStringList { "discover", "add 8080->8080 3600s" };
        // The forward comes from UPnP, but the external address is still the one NAT-PMP told:
        // finding a router and getting a forward from it are separate steps.
        QTest::newRow("NAT-PMP refuses: UPnP") << true << true << true << int(Status::Mapped) << "198.51.1.1"
                                               << QStringList { "discover", "add 8080->8080 3600s" }
                                               << QStringList { "discover", "add 8080->8080 3600s" };
        QTest::newRow("no router") << false << false << false << int(Status::Unmapped) << ""
                                   << QStringList { "discover" } << QStringList { "discover" };
    }
    void choosesProtocol()
    {
        QFETCH(bool, natPmpPresent);
        QFETCH(bool, natPmpRefuses);
        QFETCH(bool, upnpPresent);
        QFETCH(int, status);
        QFETCH(QString, external);
        QFETCH(QStringList, natPmpCalls);
        QFETCH(QStringList, upnpCalls);
        // The two addresses differ, so the report shows which protocol supplied the external
        // address.
        natPmp->setBehaviour(router(natPmpPresent, natPmpRefuses, "198.51.1.1"));
        upnp->setBehaviour(router(upnpPresent, false, "198.51.2.2"));
        engine->want(1, 8080, 8080);
        const auto report = engine->discoverAndMap(t0);
        QCOMPARE(report.updates.size(), size_t(1));
        QCOMPARE(int(report.updates[0].status), status);
        QCOMPARE(report.externalAddress, external);
        QCOMPARE(natPmp->calls(), natPmpCalls);
        QCOMPARE(upnp->calls(), upnpCalls);
    }

    void reportsGrantedPortAndLocalAddress()
    {
        auto behaviour = router(true);
        // A router may grant another port than the one asked for: 8080 is wanted, 18080 is
        // granted, and the report has to carry the granted one.
        behaviour.grantedPort = 18080;
        behaviour.local = "192.168.7.3";
        natPmp->setBehaviour(behaviour);
        engine->want(1, 8080, 8080);
        const auto report = engine->discoverAndMap(t0);
        QCOMPARE(report.updates.at(0).externalPort, 18080);
        QCOMPARE(report.localAddress, QString("192.168.7.3"));
    }

    void reportsOnlyChanges()
    {
        engine->want(1, 8080, 8080);
        QCOMPARE(engine->discoverAndMap(t0).updates.size(), size_t(1));
        // The forward was reported as mapped above and still is, so neither a sync nor a whole new
        // discovery has anything to tell.
        QCOMPARE(engine->sync(t0).updates.size(), size_t(0));
        QCOMPARE(engine->discoverAndMap(t0).updates.size(), size_t(0));
    }

    // The renewal follows the lifetime granted, not the one asked for: 3600 s are asked, 120 s
    // granted, so the first renewal is due after 120 / 2 = 60 s. Renewed at 60 s, the forward is
    // due again at 60 + 60 = 120 s.
    void renewsAtHalfTheGrantedLifetime()
    {
        auto behaviour = router(true);
        behaviour.grantedLifetime = std::chrono::seconds(120);
        natPmp->setBehaviour(behaviour);
        engine->want(1, 8080, 8080);
        engine->discoverAndMap(t0);
        QCOMPARE(engine->nextRenewal(), std::optional(t0 + 60s));
        natPmp->clearCalls();
        // With nothing due yet the result is true as well: it says that no renewal failed, not
        // that one was made. The empty call list shows that the router was left alone.
        QVERIFY(engine->renewDue(t0 + 59s));
        QCOMPARE(natPmp->calls(), QStringList());
        QVERIFY(engine->renewDue(t0 + 60s));
        QCOMPARE(natPmp->calls(), QStringList { "add 8080->8080 3600s" });
        QCOMPARE(engine->nextRenewal(), std::optional(t0 + 120s));
    }

    void failedRenewalEndsUnmapped()
    {
        engine->want(1, 8080, 8080);
        engine->discoverAndMap(t0);
        // NAT-PMP still answers but refuses, and UPnP is gone, so there is no protocol left to
        // fall back on.
        natPmp->setBehaviour(router(true, true));
        upnp->setBehaviour(router(false));
        // Half of the 3600 s asked for is 1800 s. The false result is the sign to search again,
        // and it is the discovery below that reports the forward as lost.
        QVERIFY(!engine->renewDue(t0 + 1800s));
        const auto report = engine->discoverAndMap(t0 + 1800s);
        QCOMPARE(report.updates.size(), size_t(1));
        QCOMPARE(int(report.updates[0].status), int(Status::Unmapped));
    }

    void permanentForwardIsNotRenewed()
    {
        auto behaviour = router(true);
        // A granted lifetime of zero stands for a forward that does not expire. Halved like the
        // others it would be due at once, so it must give no renewal time at all.
        behaviour.grantedLifetime = std::chrono::seconds(0);
        natPmp->setBehaviour(behaviour);
        engine->want(1, 8080, 8080);
        engine->discoverAndMap(t0);
        QVERIFY(!engine->nextRenewal());
    }

    void unwantedForwardIsWithdrawnByItsMaker()
    {
        // Without NAT-PMP both forwards are made by UPnP, which is therefore the one that has to
        // remove them.
        natPmp->setBehaviour(router(false));
        engine->want(1, 8080, 8080);
        engine->want(2, 9090, 9090);
        engine->discoverAndMap(t0);
        engine->unwant(1);
        const auto report = engine->sync(t0);
        QCOMPARE(report.updates.size(), size_t(1));
        // The id is the number given to want; forward 2 is still wanted and unchanged, so it is
        // not in the report.
        QCOMPARE(report.updates[0].id, 1);
        QCOMPARE(int(report.updates[0].status), int(Status::Unmapped));
        QVERIFY(upnp->calls().contains("remove 8080->8080"));
        QVERIFY(!natPmp->calls().contains("remove 8080->8080"));
        // A withdrawn forward is reported once and then forgotten.
        QCOMPARE(engine->sync(t0).updates.size(), size_t(0));
    }

    void withdrawAllRemovesEveryForward()
    {
        engine->want(1, 8080, 8080);
        engine->want(2, 9090, 9090);
        engine->discoverAndMap(t0);
        const auto report = engine->withdrawAll();
        QCOMPARE(report.updates.size(), size_t(2));
        QVERIFY(natPmp->calls().contains("remove 8080->8080"));
        QVERIFY(natPmp->calls().contains("remove 9090->9090"));
        // No renewal time may remain, or a later renewal would bring a withdrawn forward back.
        QVERIFY(!engine->nextRenewal());
    }

    void syncSearchesAgainAfterAFailedSearch()
    {
        natPmp->setBehaviour(router(false));
        upnp->setBehaviour(router(false));
        // This search fails with nothing wanted yet. The sync below must not rely on its result,
        // because a router has turned up since.
        engine->discoverAndMap(t0);
        natPmp->setBehaviour(router(true));
        engine->want(1, 8080, 8080);
        const auto report = engine->sync(t0);
        QCOMPARE(int(report.updates.at(0).status), int(Status::Mapped));
        QCOMPARE(report.externalAddress, QString("203.0.113.7"));
    }

    void rediscoveryKeepsTheProtocolThatMadeTheForward()
    {
        // NAT-PMP is found but refuses, so UPnP makes the forward. By the second discovery NAT-PMP
        // would accept, yet it is only asked to discover, and the forward is added again through
        // UPnP.
        natPmp->setBehaviour(router(true, true));
        engine->want(1, 8080, 8080);
        engine->discoverAndMap(t0);
        natPmp->setBehaviour(router(true));
        natPmp->clearCalls();
        upnp->clearCalls();
        engine->discoverAndMap(t0);
        QCOMPARE(natPmp->calls(), QStringList { "discover" });
        QCOMPARE(upnp->calls(), (QStringList { "discover", "add 8080->8080 3600s" }));
    }
};

// No window is needed, so a QCoreApplication is enough. The moc file has to be included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPortMapperEngine)
#include "tst_PortMapperEngine.moc"
