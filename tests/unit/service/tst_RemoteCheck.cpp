/*
 * Checks RemoteCheck, which asks the service whether the station can be reached and posts the
 * verdict on the notification bus under two names. A test starts the check, ends the fake request
 * with a body or a failure, and compares the posted "NAME=payload" strings. A body gives a verdict
 * at once, while a failed request is sent again until the third failure settles it as off. The
 * posts arrive while the fake request is being finished, so no test waits for them.
 */
#include "LogCapture.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "service/RemoteCheck.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
struct Check {
    TestPlatform test;
    std::unique_ptr<RemoteCheck> check;
    QStringList posted; // "NAME=payload"

    Check()
    {
        // The camera id goes into the settings before the check is built; it comes back as the id
        // field of the URL.
        test.settings->setValue(Keys::SETTS_CAM_ID, "C42");
        check = std::make_unique<RemoteCheck>(test.platform());
        // Both names are recorded into one list, so a comparison also fixes their order:
        // NOTIF_REMOTE_CHECK first, then NOTIF_REMOTE_CHECK2.
        for (const char* name : { Keys::NOTIF_REMOTE_CHECK, Keys::NOTIF_REMOTE_CHECK2 }) {
            test.bus.addObserver(this, name,
                [this](const Notification& n) { posted << n.name + QLatin1Char('=') + n.object.toString(); });
        }
    }
};
} // namespace

class TestRemoteCheck : public QObject {
    Q_OBJECT
private slots:
    void sendsOneGetWithTheCameraId()
    {
        LogCapture log;
        Check check;
        check.check->checkRemoteConn();
        QCOMPARE(check.test.http.count(), 1);
        QCOMPARE(check.test.http.at(0).timeout, 15000ms);
        QCOMPARE(check.test.http.at(0).url.toString(QUrl::FullyEncoded),
            QString("http://service.test/testconn.php?id=C42"));
        QVERIFY(log.contains("RemoteCheck: buildURL: http://service.test/testconn.php?id=C42"));
    }

    void bodyDecidesTheOutcome_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // Just the exact bodies "failed" and "error" mean off. Another case, a space or a line
        // feed makes the text differ, and the verdict is on, as it is for an empty body.
        QTest::newRow("failed") << QByteArray("failed") << "REMOTE_CHECK_OFF";
        QTest::newRow("error") << QByteArray("error") << "REMOTE_CHECK_OFF";
        QTest::newRow("Failed") << QByteArray("Failed") << "REMOTE_CHECK_ON";
        QTest::newRow("ok") << QByteArray("ok") << "REMOTE_CHECK_ON";
        QTest::newRow("empty") << QByteArray() << "REMOTE_CHECK_ON";
        QTest::newRow("leading space") << QByteArray(" failed") << "REMOTE_CHECK_ON";
        QTest::newRow("trailing line feed") << QByteArray("error\n") << "REMOTE_CHECK_ON";
    }
    void bodyDecidesTheOutcome()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        Check check;
        check.check->checkRemoteConn();
        check.test.http.finishLast(body);
        QCOMPARE(
            check.posted, QStringList({ "NOTIF_REMOTE_CHECK=" + outcome, "NOTIF_REMOTE_CHECK2=" + outcome }));
        // An off verdict from the server is final: it starts no second request.
        QCOMPARE(check.test.http.count(), 1);
    }

    void twoFailuresThenAnAnswer()
    {
        LogCapture log;
        Check check;
        auto& http = check.test.http;
        check.check->checkRemoteConn();
        // The retry goes out inside failLast() itself, so the count is already 2 after the first
        // failure and 3 after the second, with nothing posted yet.
        http.failLast("The request timed out", true);
        QCOMPARE(check.check->errorCount(), 1);
        QCOMPARE(http.count(), 2);
        http.failLast("The request timed out", true);
        QCOMPARE(http.count(), 3);
        QVERIFY(check.posted.isEmpty());
        http.finishLast("ok");
        // An answer clears the error count, so earlier failures do not count against a later
        // check.
        QCOMPARE(check.check->errorCount(), 0);
        QCOMPARE(check.posted,
            QStringList({ "NOTIF_REMOTE_CHECK=REMOTE_CHECK_ON", "NOTIF_REMOTE_CHECK2=REMOTE_CHECK_ON" }));
        QCOMPARE(
            log.count("RemoteCheck: requestFailed: Request for remote check failed - The request timed out."),
            2);
    }

    void threeFailuresPostOnePairOff()
    {
        Check check;
        auto& http = check.test.http;
        check.check->checkRemoteConn();
        // The third failure sends nothing more: three requests in all, none pending, and one pair
        // of off notifications.
        for (int attempt = 0; attempt < 3; ++attempt)
            http.failLast("The request timed out", true);
        QCOMPARE(http.count(), 3);
        QCOMPARE(http.pendingCount(), 0);
        QCOMPARE(check.posted,
            QStringList({ "NOTIF_REMOTE_CHECK=REMOTE_CHECK_OFF", "NOTIF_REMOTE_CHECK2=REMOTE_CHECK_OFF" }));
    }

    void observerMayReleaseTheCheck()
    {
        Check check;
        // This integer just lends its address as a second observer identity, apart from the one
        // Check registered.
        int observer = 0;
        check.test.bus.addObserver(
            &observer, Keys::NOTIF_REMOTE_CHECK, [&](const Notification&) { check.check.reset(); });
        check.check->checkRemoteConn();
        check.test.http.finishLast("ok");
        // The check is destroyed during the first notification, yet the second must still be
        // posted. The posting code therefore can't touch the object's members once the first post
        // has run.
        QCOMPARE(check.posted.size(), 2);
    }

    void destructionCancelsTheRequest()
    {
        Check check;
        check.check->checkRemoteConn();
        check.check.reset();
        QVERIFY(check.test.http.at(0).cancelled);
        QVERIFY(check.posted.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRemoteCheck)
#include "tst_RemoteCheck.moc"
