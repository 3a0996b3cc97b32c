/*
 * Checks that sleep is held off just while the station is both signed in and online, and that a
 * broadcasting flag is picked up after a command. Posts on the bus change StationPresence,
 * SleepGuard follows it, and the recorded hold and release calls show the outcome.
 */
#include "TestPlatform.h"

#include "app/SleepGuard.h"
#include "app/StationPresence.h"
#include "platform/Keys.h"
#include "platform/SleepInhibitor.h"

#include <QtTest>

using namespace Keys;

namespace {
// Logs calls in order and keeps the reason with each hold, so a test can check the text as well.
struct RecordingInhibitor : SleepInhibitor {
    QStringList calls;
    void hold(const QString& reason) override { calls << QStringLiteral("hold ") + reason; }
    void release() override { calls << QStringLiteral("release"); }
};
} // namespace

class TestSleepGuard : public QObject {
    Q_OBJECT

private slots:
    // Signed in and online hold the inhibitor; losing either lets it go.
    void followsSignInAndPresence_data()
    {
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<QString>("last");
        QTest::newRow("online, not signed in") << QStringList { "online" } << "release";
        QTest::newRow("signed in, not online") << QStringList { NOTIF_VERIFIED } << "release";
        QTest::newRow("signed in and online")
            << QStringList { NOTIF_VERIFIED, "online" } << "hold Broadcasting the webcam \"Garden\"";
        QTest::newRow("then offline") << QStringList { NOTIF_VERIFIED, "online", "offline" } << "release";
        QTest::newRow("then signed out")
            << QStringList { NOTIF_VERIFIED, "online", NOTIF_NOT_VERIFIED } << "release";
    }
    void followsSignInAndPresence()
    {
        QFETCH(QStringList, posts);
        QFETCH(QString, last);
        TestPlatform test;
        // The stored camera name appears in the hold reason, as "Garden" does in the expected
        // text.
        test.settings->setValue(SETTS_CAM_NAME, "Garden");
        StationPresence presence(test.bus);
        RecordingInhibitor inhibitor;
        SleepGuard guard(presence, inhibitor, *test.settings);
        for (const QString& post : posts) {
            // "online" and "offline" are the table's own words for the presence post with true or
            // false; any other entry is posted as a notification name.
            if (post == "online" || post == "offline")
                test.bus.post(NOTIF_XMPP_STAT, post == "online");
            else
                test.bus.post(post);
        }
        // Only the final call counts. The guard must have made at least one, even in rows that
        // never reach a hold, because last() needs a non-empty list.
        QCOMPARE(inhibitor.calls.last(), last);
    }

    void quittingReleases()
    {
        TestPlatform test;
        StationPresence presence(test.bus);
        RecordingInhibitor inhibitor;
        {
            SleepGuard guard(presence, inhibitor, *test.settings);
            test.bus.post(NOTIF_VERIFIED);
            test.bus.post(NOTIF_XMPP_STAT, true);
            QVERIFY(inhibitor.calls.last().startsWith("hold "));
        }
        QCOMPARE(inhibitor.calls.last(), QStringLiteral("release"));
    }

    // The flag is read after the post that carried the command is over.
    void broadcastingIsReadAfterACommand()
    {
        TestPlatform test;
        bool flag = false;
        StationPresence presence(test.bus, [&] { return flag; });
        int observer = 0;
        // The int only lends its address as the observer's identity. This handler flips the flag
        // during the post, so a reader inside the same post could still see the old value.
        test.bus.addObserver(&observer, NOTIF_HTTP_COMMANDS, [&](const Notification&) { flag = true; });
        QSignalSpy changed(&presence, &StationPresence::changed);
        test.bus.post(NOTIF_HTTP_COMMANDS, QStringLiteral("start"));
        // Still false right after the post, since the read is deferred. QTRY_VERIFY runs the event
        // loop until it has happened, and the change is signalled once.
        QVERIFY(!presence.broadcasting());
        QTRY_VERIFY(presence.broadcasting());
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSleepGuard)
#include "tst_SleepGuard.moc"
