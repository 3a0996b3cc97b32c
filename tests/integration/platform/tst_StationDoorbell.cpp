// The station's doorbell over a real local socket: a ring for the window,
// a health request answered with the report, and callers that say something
// else (or too much, or nothing) let go without an answer while the station
// goes on answering.
#include "platform/StationDoorbell.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

namespace {
// Limits a single wait on a socket, not a whole exchange: connecting, writing and each read may
// take this long.
constexpr int answerTimeoutMs = 5000;

// Runs a blocking caller on a thread of its own while this thread's event loop
// lets the doorbell answer.
template <typename Result> Result whileAnswering(std::function<Result()> call)
{
    // The async policy forces a real thread. A deferred call would never report ready, and the
    // loop below would spin forever.
    auto result = std::async(std::launch::async, std::move(call));
    // The doorbell is served by this thread's event loop, so blocking in get() right away would
    // leave the caller without an answer until its time-out. Each pass only polls the result and
    // then handles events for up to 10 ms.
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

// Sends `request` and reads what comes back until the station hangs up.
QByteArray exchange(const QString& settingsFile, const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(StationDoorbell::socketPathFor(settingsFile));
    // A bracketed text stands for a failed exchange, so that it can't be mistaken for an empty
    // reply.
    if (!socket.waitForConnected(answerTimeoutMs))
        return "(not connected)";
    socket.write(request);
    socket.waitForBytesWritten(answerTimeoutMs);
    QByteArray reply;
    // Ends when the station hangs up or when nothing arrives for the whole time-out. The state
    // check after the loop tells the two apart.
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(answerTimeoutMs))
        reply += socket.readAll();
    // Picks up bytes that were still buffered when the connection closed.
    reply += socket.readAll();
    return socket.state() == QLocalSocket::ConnectedState ? QByteArray("(still connected)") : reply;
}
} // namespace

class TestStationDoorbell : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    // The tests never create this file; its path is used to derive the socket's path, so doorbell
    // and caller must be given the same one.
    QString settingsFile() const { return runtime.filePath(QStringLiteral("Zelvanor.conf")); }

private slots:
    // Runs before the other tests, because the variable has to be set before a doorbell or a
    // caller works out its socket path.
    void initTestCase()
    {
        // The socket goes into a runtime folder of the test's own.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }

    void aHealthRequestGetsTheReport()
    {
        StationDoorbell doorbell(settingsFile());
        int asked = 0;
        doorbell.setHealthReport([&] {
            ++asked;
            return QStringLiteral("ok settings: fine\nfail xmpp: cannot connect\n");
        });
        QVERIFY(doorbell.listen());
        QSignalSpy rung(&doorbell, &StationDoorbell::rung);
        const auto answer = whileAnswering<StationDoorbell::HealthAnswer>(
            [this] { return StationDoorbell::askHealth(settingsFile(), answerTimeoutMs); });
        // A failed check leaves the test here, so the report is not dereferenced below when there
        // is none.
        QVERIFY2(answer.report, qPrintable(answer.error));
        QCOMPARE(*answer.report, QStringLiteral("ok settings: fine\nfail xmpp: cannot connect\n"));
        QCOMPARE(asked, 1);
        // Asking for health must not count as a ring, which would bring up the window.
        QCOMPARE(rung.count(), 0);
    }

    // The handler's argument tells pause (true) from resume (false), and the text it returns
    // travels back as the report. The list keeps the order of the calls as well as their number.
    void pauseAndResumeRequestsFlipTheSwitchAndGetItsState()
    {
        StationDoorbell doorbell(settingsFile());
        QList<bool> asked;
        doorbell.setPauseRequest([&](bool pause) {
            asked << pause;
            return pause ? QStringLiteral("paused since 14:02\n") : QStringLiteral("not paused\n");
        });
        QVERIFY(doorbell.listen());
        QSignalSpy rung(&doorbell, &StationDoorbell::rung);
        const auto paused = whileAnswering<StationDoorbell::HealthAnswer>(
            [this] { return StationDoorbell::askPause(settingsFile(), true, answerTimeoutMs); });
        QVERIFY2(paused.report, qPrintable(paused.error));
        QCOMPARE(*paused.report, QStringLiteral("paused since 14:02\n"));
        const auto resumed = whileAnswering<StationDoorbell::HealthAnswer>(
            [this] { return StationDoorbell::askPause(settingsFile(), false, answerTimeoutMs); });
        QVERIFY2(resumed.report, qPrintable(resumed.error));
        QCOMPARE(*resumed.report, QStringLiteral("not paused\n"));
        QCOMPARE(asked, (QList<bool> { true, false }));
        QCOMPARE(rung.count(), 0);
        // A station that takes no pause requests lets them go unanswered.
        doorbell.setPauseRequest(nullptr);
        const auto ignored = whileAnswering<StationDoorbell::HealthAnswer>(
            [this] { return StationDoorbell::askPause(settingsFile(), true, answerTimeoutMs); });
        QVERIFY(!ignored.report);
        // Still the two earlier requests: the removed handler was not called a third time.
        QCOMPARE(asked.size(), 2);
    }

    void aRingShowsTheWindowAndGetsNoReport()
    {
        StationDoorbell doorbell(settingsFile());
        doorbell.setHealthReport([] { return QStringLiteral("ok settings: fine\n"); });
        QVERIFY(doorbell.listen());
        QSignalSpy rung(&doorbell, &StationDoorbell::rung);
        QVERIFY(
            whileAnswering<bool>([this] { return StationDoorbell::ring(settingsFile(), answerTimeoutMs); }));
        // The signal may come after the caller has already finished, so the event loop gets more
        // time here.
        QTRY_COMPARE(rung.count(), 1);
    }

    void aStationWithoutAReportAnswersNothing()
    {
        StationDoorbell doorbell(settingsFile());
        QVERIFY(doorbell.listen());
        const auto answer = whileAnswering<StationDoorbell::HealthAnswer>(
            [this] { return StationDoorbell::askHealth(settingsFile(), answerTimeoutMs); });
        QVERIFY(!answer.report);
        QCOMPARE(answer.error, QStringLiteral("it gave no report"));
    }

    // Each row must end in a closed connection without a reply. The second one begins with a valid
    // word but has no line end, so it is not a complete request; the last one needs its length of
    // 4 because it starts with a zero byte.
    void otherRequestsAreLetGoUnanswered_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("unknown word") << QByteArray("report\n");
        QTest::newRow("health without its line end, then more") << QByteArray("healthhealthhealth");
        QTest::newRow("a long line") << QByteArray(4096, 'x') + '\n';
        QTest::newRow("binary") << QByteArray("\0\x01\xff\n", 4);
    }
    void otherRequestsAreLetGoUnanswered()
    {
        QFETCH(QByteArray, request);
        StationDoorbell doorbell(settingsFile());
        doorbell.setHealthReport([] { return QStringLiteral("ok settings: fine\n"); });
        QVERIFY(doorbell.listen());
        QSignalSpy rung(&doorbell, &StationDoorbell::rung);
        const QByteArray reply
            = whileAnswering<QByteArray>([this, request] { return exchange(settingsFile(), request); });
        // An empty reply means connected, unanswered and hung up on, since the other endings of
        // exchange() give a bracketed text.
        QCOMPARE(reply, QByteArray());
        QCOMPARE(rung.count(), 0);
        // And the next caller is answered as ever.
        const auto answer = whileAnswering<StationDoorbell::HealthAnswer>(
            [this] { return StationDoorbell::askHealth(settingsFile(), answerTimeoutMs); });
        // Puts the error in the report's place when there is no report, so a failed comparison
        // prints the reason.
        QCOMPARE(answer.report.value_or(answer.error), QStringLiteral("ok settings: fine\n"));
    }

    void nobodyListening()
    {
        // No doorbell lives in this thread here, so the blocking call can be made directly.
        const auto answer = StationDoorbell::askHealth(runtime.filePath(QStringLiteral("none.conf")), 200);
        QVERIFY(!answer.report);
        QVERIFY2(answer.error.startsWith(QStringLiteral("it does not answer on ")), qPrintable(answer.error));
    }
};

QTEST_GUILESS_MAIN(TestStationDoorbell)
#include "tst_StationDoorbell.moc"
