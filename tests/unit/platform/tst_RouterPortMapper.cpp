/*
 * Exercises RouterPortMapper, which talks to the routers on a worker thread and announces its
 * events on the main thread. The fixture writes each event as a short text into one list, and the
 * tests wait with the QTRY macros, which run the event loop that delivers them. A cycle of work
 * shows as "start", the changes of mappings, and "finish". The tests also cover how the mapper
 * stops, even while a router still keeps the worker waiting.
 */
#include "FakeRouterProtocol.h"
#include "platform/portmap/RouterPortMapper.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace std::chrono_literals;
using Status = PortMapping::Status;

class TestRouterPortMapper : public QObject {
    Q_OBJECT
    FakeRouterProtocol* natPmp = nullptr;
    FakeRouterProtocol* upnp = nullptr;
    std::unique_ptr<RouterPortMapper> mapper;
    QStringList events;
    bool offMainThread = false;
    // Stands for the network the machine is on: a test changes the number to act out a change of
    // network. Shared and atomic, because the mapper's worker may read it while the test writes
    // it.
    std::shared_ptr<std::atomic<int>> network = std::make_shared<std::atomic<int>>(0);

    // With the default of an hour, no recheck of the network falls into a test;
    // networkChangeStartsAnotherCycle passes one second.
    void makeMapper(std::chrono::seconds recheck = 3600s)
    {
        auto first = std::make_unique<FakeRouterProtocol>("NAT-PMP");
        auto second = std::make_unique<FakeRouterProtocol>("UPnP");
        natPmp = first.get();
        upnp = second.get();
        RouterPortMapper::ProtocolList protocols;
        protocols.push_back(std::move(first));
        protocols.push_back(std::move(second));
        RouterPortMapper::Options options;
        options.recheckInterval = recheck;
        // The lambda gets its own share of the counter and not the fixture's this, so it stays
        // valid for as long as the mapper's side keeps it.
        auto networkState = network;
        options.networkSignature = [networkState] { return QString::number(networkState->load()); };
        mapper = std::make_unique<RouterPortMapper>(std::move(protocols), options);
        PortMapper::Events handlers;
        handlers.didStartWork = [this] { record("start"); };
        handlers.didFinishWork = [this] { record("finish"); };
        handlers.mappingDidChange = [this](PortMapping& mapping) {
            // The numbers are the status and the external port: "change 2 8080" is a mapping that
            // became Mapped, "change 0 8080" one that became Unmapped.
            record(QStringLiteral("change %1 %2").arg(int(mapping.status())).arg(mapping.externalPort()));
        };
        mapper->setEvents(handlers);
    }
    void record(const QString& event)
    {
        // The fixture lives on the main thread. A breach is only noted here, because a QVERIFY
        // would leave this helper but not the test.
        if (QThread::currentThread() != thread())
            offMainThread = true;
        events << event;
    }
    // Lets the first cycle, without any mapping, run to its end and then clears the list, so that
    // a test sees only the events it causes itself.
    void startAndSettle()
    {
        mapper->start();
        QTRY_COMPARE(events, (QStringList { "start", "finish" }));
        events.clear();
    }

private slots:
    void init()
    {
        events.clear();
        offMainThread = false;
        network->store(0);
        makeMapper();
    }
    // Destroys the mapper before the next init clears the events, since its handlers write into
    // this fixture.
    void cleanup() { mapper.reset(); }

    void startFindsTheRouterAndAnnouncesOnTheMainThread()
    {
        QVERIFY(!mapper->isRunning());
        startAndSettle();
        QVERIFY(mapper->isRunning());
        QCOMPARE(mapper->externalIPAddress(), QString("203.0.113.7"));
        QCOMPARE(mapper->localIPAddress(), QString("192.168.1.20"));
        QVERIFY(!offMainThread);
    }

    void addedMappingIsTryingThenMapped()
    {
        startAndSettle();
        PortMapping* mapping = mapper->addTcpMapping(8080, 8080);
        // The event loop has not run since the call, so the worker's result cannot have been
        // delivered yet, however quick it was.
        QCOMPARE(int(mapping->status()), int(Status::Trying));
        QCOMPARE(mapping->localPort(), 8080);
        QTRY_COMPARE(events, (QStringList { "start", "change 2 8080", "finish" }));
        QCOMPARE(int(mapping->status()), int(Status::Mapped));
        QVERIFY(!offMainThread);
    }

    void noRouterEndsUnmapped()
    {
        FakeRouterProtocol::Behaviour absent;
        absent.present = false;
        natPmp->setBehaviour(absent);
        upnp->setBehaviour(absent);
        // Added before the start, so the very first cycle deals with it and a single "start" and
        // "finish" enclose the change.
        PortMapping* mapping = mapper->addTcpMapping(8080, 8080);
        mapper->start();
        QTRY_COMPARE(events, (QStringList { "start", "change 0 8080", "finish" }));
        QCOMPARE(mapper->externalIPAddress(), QString());
        QCOMPARE(int(mapping->status()), int(Status::Unmapped));
    }

    void removedMappingIsWithdrawnAndStaysValid()
    {
        startAndSettle();
        PortMapping* mapping = mapper->addTcpMapping(8080, 8080);
        // Waits for "start", the change and "finish"; clearing earlier would leave a late "finish"
        // among the events of the removal.
        QTRY_COMPARE(events.size(), 3);
        events.clear();
        mapper->removeMapping(mapping);
        QTRY_COMPARE(events, (QStringList { "start", "change 0 8080", "finish" }));
        QVERIFY(natPmp->calls().contains("remove 8080->8080"));
        // The mapper keeps the object after its removal, so a caller may still read it.
        QCOMPARE(int(mapping->status()), int(Status::Unmapped));
    }

    void stopWithdrawsThisRunsMappingsSilently()
    {
        startAndSettle();
        PortMapping* kept = mapper->addTcpMapping(8080, 8080);
        PortMapping* other = mapper->addTcpMapping(9090, 9090);
        // Two mappings may take one cycle or two, so the test waits for the state and not for an
        // exact list of events.
        QTRY_COMPARE(int(other->status()), int(Status::Mapped));
        QTRY_VERIFY(events.contains("finish"));
        events.clear();
        mapper->stopAndWait();
        QVERIFY(!mapper->isRunning());
        // Checked without waiting: the forwards must be gone by the time stopAndWait returns.
        QVERIFY(natPmp->calls().contains("remove 8080->8080"));
        QVERIFY(natPmp->calls().contains("remove 9090->9090"));
        QCOMPARE(int(kept->status()), int(Status::Unmapped));
        // Delivers whatever the stop may have queued, so that the empty list below means
        // something.
        QCoreApplication::processEvents();
        QCOMPARE(events, QStringList());
        // A stopped mapper stays stopped; another run needs a new one.
        mapper->start();
        QVERIFY(!mapper->isRunning());
    }

    void aStopDoesNotWaitForARouterThatHasNotAnswered()
    {
        // Shared with the worker, which may outlive this test case.
        struct Router {
            // Released by the worker once it is inside the discovery, while answer keeps it there
            // until the test lets it go.
            QSemaphore asked;
            QSemaphore answer;
            std::atomic<bool> answered { false };
        };
        auto router = std::make_shared<Router>();
        natPmp->setWhileDiscovering([router] {
            router->asked.release();
            // Bounded, so that a mapper that waits does not hang the test.
            router->answer.tryAcquire(1, 20000);
            router->answered = true;
        });
        PortMapping* mapping = mapper->addTcpMapping(8080, 8080);
        mapper->start();
        // Without this wait the stop could come before the discovery began and would prove nothing
        // about a silent router.
        QVERIFY(router->asked.tryAcquire(1, 20000));

        mapper->stopAndWait();
        // Set only after the wait in the fake, so false here means that the stop returned while
        // the router was still silent.
        QVERIFY(!router->answered);
        QVERIFY(!mapper->isRunning());
        QCOMPARE(int(mapping->status()), int(Status::Unmapped));
        // The mapper goes while the worker is still in the fake's discovery, so the fake has to
        // live on with the worker. From here on natPmp and upnp must not be used.
        mapper.reset();
        router->answer.release();
        // The worker finishes on its own, lets its state go and tells nobody.
        QTRY_VERIFY(router.use_count() == 1);
        // Not even "start" is in the list: the main event loop did not run between start and
        // stopAndWait, and nothing may be announced after the stop.
        QCOMPARE(events, QStringList());
    }

    void networkChangeStartsAnotherCycle()
    {
        makeMapper(1s);
        startAndSettle();
        natPmp->clearCalls();
        // The signature turns from "0" to "1", which the next recheck, at most about a second
        // away, has to notice. The calls were cleared before, so "discover" below belongs to the
        // new cycle.
        network->store(1);
        QTRY_COMPARE_WITH_TIMEOUT(events, (QStringList { "start", "finish" }), 10000);
        QCOMPARE(natPmp->calls(), QStringList { "discover" });
    }
};

QTEST_GUILESS_MAIN(TestRouterPortMapper)
#include "tst_RouterPortMapper.moc"
