// A failure that repeats is told when it starts, counted once a minute and
// told when it ends; every failure's own line stays at the debug level.
#include "platform/RepeatedFailure.h"

#include "LogCapture.h"
#include "ManualScheduler.h"

#include <QtTest>

using namespace std::chrono_literals;

class TestRepeatedFailure : public QObject {
    Q_OBJECT
private slots:
    // Failure i comes at (i - 1) * 0.2 s, so number 301 is the first at 60 s and number 601 the
    // first at 120 s. The counts run from the start of the outage and are not reset each minute.
    // The last advance brings the end to 750 * 0.2 = 150 s.
    void anOutageIsToldWhenItStartsCountedAndToldWhenItEnds()
    {
        LogCapture log;
        ManualScheduler clock;
        RepeatedFailure failures(clock, QStringLiteral("Client: the upload"));
        // Five failures a second for 150 s.
        for (int i = 1; i <= 750; ++i) {
            // The flag applies to the first failure of an outage only; the repeats are logged at
            // the debug level.
            failures.failed(Log::Flag::Error, QStringLiteral("Client: requestFailed: error (%1)").arg(i));
            clock.advance(200ms);
        }
        QVERIFY(failures.failing());
        failures.succeeded();
        QCOMPARE(log.linesUpTo(Log::Flag::Info),
            (QStringList { "Client: requestFailed: error (1)",
                "Client: the upload still fails: 301 failures in 60 s, the last: Client: requestFailed: "
                "error (301)",
                "Client: the upload still fails: 601 failures in 120 s, the last: Client: requestFailed: "
                "error (601)",
                "Client: the upload works again after 750 failure(s) in 150 s" }));
        QCOMPARE(log.flagOf(QStringLiteral("Client: requestFailed: error (1)")), Log::Flag::Error);
        // Every failure is still in the log at the debug level.
        QCOMPARE(log.lines().filter(QStringLiteral("Client: requestFailed: error (")).size(), 750 + 2);
        QVERIFY(!failures.failing());
    }
    void aSuccessWithoutAnOutageSaysNothingAndTheNextOutageStartsAfresh()
    {
        LogCapture log;
        ManualScheduler clock;
        RepeatedFailure failures(clock, QStringLiteral("Client: the upload"));
        failures.succeeded();
        QVERIFY(log.lines().isEmpty());
        failures.failed(Log::Flag::Warning, QStringLiteral("first outage"));
        failures.succeeded();
        clock.advance(10s);
        // Only 10 s after the first outage, but the success in between ended that one, so this
        // failure is told at once with its own flag and not counted as a repeat.
        failures.failed(Log::Flag::Warning, QStringLiteral("second outage"));
        QCOMPARE(log.linesUpTo(Log::Flag::Info),
            (QStringList { "first outage", "Client: the upload works again after 1 failure(s) in 0 s",
                "second outage" }));
        QCOMPARE(log.flagOf(QStringLiteral("second outage")), Log::Flag::Warning);
    }
};

QTEST_GUILESS_MAIN(TestRepeatedFailure)
#include "tst_RepeatedFailure.moc"
