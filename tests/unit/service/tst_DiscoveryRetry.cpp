// Server discovery when the service cannot be reached: the real discovery
// client over the fake HTTP client, virtual time and a network monitor the
// test fires.
#include "LogCapture.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "platform/NetworkMonitor.h"
#include "service/DiscoveryRetry.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// When the constructor returns, the first request is already in flight, so requests() starts at 1.
// The tests then decide how it ends with failLast(), finishLast() or answer().
struct Discovery {
    TestPlatform test;
    NetworkMonitor network;
    // A pointer, so that tests can release the discovery while the HTTP client, scheduler and
    // network monitor stay alive.
    std::unique_ptr<DiscoveryRetry> retry;
    int posted = 0;

    Discovery()
    {
        test.settings->setValue(Keys::SETTS_CAM_ID, "C42");
        retry = DiscoveryRetry::overGetServers(test.platform(), &network);
        // The observer must be in place before getServers() is called, so that no post can be
        // missed.
        test.bus.addObserver(this, Keys::NOTIF_GOT_SERVERS, [this](const Notification&) { ++posted; });
        retry->getServers();
    }
    int requests() const { return test.http.count(); }
    // Five lines with valid ports and host names, the smallest answer that counts as a success.
    void answer() { test.http.finishLast("img\n8081\narc\n8082\nxmpp"); }
};
} // namespace

class TestDiscoveryRetry : public QObject {
    Q_OBJECT
private slots:
    void noAnswerIsAskedAgainWithGrowingWaits()
    {
        LogCapture log;
        Discovery d;
        // Each wait is twice the last until the cap: 160 s would be followed by 320 s but is held
        // at 300 s, and the second 300 s shows that it stays there.
        const std::chrono::milliseconds waits[] = { 10s, 20s, 40s, 80s, 160s, 300s, 300s };
        for (const auto wait : waits) {
            const int before = d.requests();
            d.test.http.failLast();
            QVERIFY(d.retry->retryPending());
            // Stopping 1 ms short and then taking the last one pins the wait exactly: a shorter
            // wait fails the first count, a longer one the second.
            d.test.scheduler.advance(wait - 1ms);
            QCOMPARE(d.requests(), before);
            d.test.scheduler.advance(1ms);
            QCOMPARE(d.requests(), before + 1);
        }
        QVERIFY(log.contains(
            "DiscoveryRetry: unreachable: no answer from the service, asking again in 300 seconds."));
        d.answer();
        QCOMPARE(d.posted, 1);
        QVERIFY(!d.retry->retryPending());
        // An hour is well over the longest wait, so any retry left behind would show up as a ninth
        // request. The 8 are the first one and one after each of the 7 failures.
        d.test.scheduler.advance(1h);
        QCOMPARE(d.requests(), 8);
    }

    // An answer that carries no usable details waits on the same back-off as no answer.
    void unusableAnswersAreAskedAgainWithGrowingWaits_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("HTTP 500 page")
            << QByteArray("<html><body>Internal Server Error</body></html>") << 500;
        // A status of 200 does not make the body acceptable; the lines themselves are judged.
        QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n</head>\n<body>\n</html>")
                                   << 200;
        QTest::newRow("JSON") << QByteArray("{\"servers\": []}") << 200;
        QTest::newRow("empty") << QByteArray() << 200;
        // This body has the right number of lines, so it fails on their content and not on the
        // count.
        QTest::newRow("five lines of random bytes")
            << QByteArray("\x01\xfe\n\x80\n\x02 \n\xff\xff\n\x7f") << 200;
    }
    void unusableAnswersAreAskedAgainWithGrowingWaits()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        LogCapture log;
        Discovery d;
        // Three steps are enough to see the doubling. With the first request they make the 4
        // expected at the end.
        for (const auto wait : { 10s, 20s, 40s }) {
            const int before = d.requests();
            d.test.http.finishLast(body, status);
            QVERIFY(d.retry->retryPending());
            d.test.scheduler.advance(wait - 1ms);
            QCOMPARE(d.requests(), before);
            d.test.scheduler.advance(1ms);
            QCOMPARE(d.requests(), before + 1);
        }
        QVERIFY(log.contains("DiscoveryRetry: attemptFailed: no usable server details in the service's "
                             "answer, asking again in 40 seconds."));
        // No alert is shown for these failures, since an outage would otherwise raise one at each
        // retry.
        QVERIFY(d.test.alerts.shown.empty());
        d.answer();
        QCOMPARE(d.posted, 1);
        QVERIFY(!d.retry->retryPending());
        d.test.scheduler.advance(1h);
        QCOMPARE(d.requests(), 4);
    }

    // An outage across attempts, as a log at the info level keeps it: one
    // line when it starts, a count now and then, one line when it ends.
    void anOutageIsToldOnceCountedAndEnded()
    {
        LogCapture log;
        Discovery d;
        const QString failure
            = QStringLiteral("GetServers: requestFailed: Request for servers failed - Connection refused.");
        // The first failure is at time 0 and the waits add up to 10 + 20 + 40 + 80 + 160 = 310 s,
        // the moment of the sixth failure below.
        for (const auto wait : { 10s, 20s, 40s, 80s, 160s }) {
            d.test.http.failLast();
            d.test.scheduler.advance(wait);
        }
        // The sixth failure is of another kind, an answer with too few lines. The running count
        // goes on across both kinds and names the latest reason.
        d.test.http.finishLast("<html>", 500);
        d.test.scheduler.advance(300s);
        // The lines a log set to the info level would keep. At that level the repeated failure
        // appears once and the retry announcements not at all.
        const QStringList kept = log.linesUpTo(Log::Flag::Info);
        QCOMPARE(kept.count(failure), 1);
        QCOMPARE(kept.filter(QStringLiteral("DiscoveryRetry: ")).filter(QStringLiteral("asking again")),
            QStringList());
        const QStringList counts
            = kept.filter(QStringLiteral("DiscoveryRetry: the server discovery still fails: "));
        QVERIFY(!counts.isEmpty());
        // Fewer count lines than the six failures, which proves that they are not written for each
        // attempt.
        QVERIFY(counts.size() < 6);
        QCOMPARE(counts.last(),
            QStringLiteral("DiscoveryRetry: the server discovery still fails: 6 failures in 310 s, the last: "
                           "GetServers: requestFinished: Server details incomplete, fewer than five lines."));
        // Every attempt's own lines stay at the debug level.
        QCOMPARE(log.count(failure), 5);
        QVERIFY(log.contains(
            "DiscoveryRetry: unreachable: no answer from the service, asking again in 160 seconds."));
        d.answer();
        // The outage lasts until the answer: 310 s up to the sixth failure plus the 300 s wait
        // after it make 610 s.
        QCOMPARE(log.linesUpTo(Log::Flag::Info)
                     .filter(QStringLiteral("DiscoveryRetry: the server discovery works again")),
            QStringList { QStringLiteral(
                "DiscoveryRetry: the server discovery works again after 6 failure(s) in 610 s") });
    }

    // The service's refusal is an answer: it is not asked again.
    void refusalIsNotAskedAgain()
    {
        Discovery d;
        // The body "failed" is what marks a refusal. It ends the discovery with one alert and no
        // scheduled retry.
        d.test.http.finishLast("failed", 404);
        QVERIFY(!d.retry->retryPending());
        d.test.scheduler.advance(1h);
        QCOMPARE(d.requests(), 1);
        QCOMPARE(d.test.alerts.shown.size(), size_t(1));
    }

    void networkChangeAsksAtOnceAndShortensTheWait()
    {
        Discovery d;
        d.test.http.failLast();
        d.test.scheduler.advance(10s);
        d.test.http.failLast();
        // After two failures the 20 s wait is running, and nextDelay() already names the one that
        // would follow it, 40 s.
        QCOMPARE(d.retry->nextDelay(), 40s);
        // The change sends request 3 at once, without waiting for the 20 s to pass.
        emit d.network.changed();
        QCOMPARE(d.requests(), 3);
        // The wait it replaced does not fire on top.
        d.test.scheduler.advance(19s);
        QCOMPARE(d.requests(), 3);
        d.test.http.failLast();
        // The wait after this failure is 10 s again and not 40 s, so the network change also put
        // the back-off to its start. These 10 s cross the moment 20 s after the second failure,
        // when the replaced wait was due; a count of 4 shows that it did not fire as well.
        d.test.scheduler.advance(10s);
        QCOMPARE(d.requests(), 4);
    }

    // Only a discovery that got no answer waits for the network.
    void networkChangeIsIgnored_data()
    {
        // An empty value means that the request is left unanswered, not that an empty body
        // arrives.
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("request in flight") << QByteArray();
        QTest::newRow("servers received") << QByteArray("img\n8081\narc\n8082\nxmpp");
        QTest::newRow("service refused") << QByteArray("failed");
    }
    void networkChangeIsIgnored()
    {
        QFETCH(QByteArray, answer);
        Discovery d;
        if (!answer.isEmpty())
            d.test.http.finishLast(answer);
        // In none of these states is a retry waiting, so there is nothing to bring forward. A
        // second request would duplicate the one in flight or repeat a discovery that is over.
        emit d.network.changed();
        d.test.scheduler.advance(1h);
        QCOMPARE(d.requests(), 1);
    }

    void destructionCancelsRequestAndWait()
    {
        Discovery d;
        d.test.http.failLast();
        // The wait has run out here, so the second request is in flight when the object is
        // destroyed.
        d.test.scheduler.advance(10s);
        d.retry.reset();
        QVERIFY(d.test.http.last().cancelled);
        // The monitor outlives the discovery, so its signal must no longer lead to the destroyed
        // object.
        emit d.network.changed();
        d.test.scheduler.advance(1h);
        QCOMPARE(d.requests(), 2);
        QCOMPARE(d.test.scheduler.pendingCount(), 0);
    }

    // What the controller does: it releases discovery inside the post.
    void ownerMayReleaseItInsideThePost()
    {
        Discovery d;
        // Lends only its address, as a key different from the one the fixture's own observer uses.
        int observer = 0;
        d.test.bus.addObserver(
            &observer, Keys::NOTIF_GOT_SERVERS, [&](const Notification&) { d.retry.reset(); });
        d.test.http.failLast();
        d.test.scheduler.advance(10s);
        // The discovery is destroyed while its own call is still on the stack. Neither it nor the
        // client inside it may touch a member after the post.
        d.answer();
        QVERIFY(!d.retry);
        QCOMPARE(d.posted, 1);
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryRetry)
#include "tst_DiscoveryRetry.moc"
