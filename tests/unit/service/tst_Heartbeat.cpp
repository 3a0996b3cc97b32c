/*
 * Drives a heartbeat sender against a fake HTTP client and a scheduler the test moves by hand, so
 * minutes of waiting cost no real time. Tests that send build a Station, then call sendHeartbeat
 * for the repeating chain or saveSettingsHeartbeat for a single request. The fake client keeps
 * requests by index in the order they were sent, and the test ends each one itself. A chain
 * request that ends, answered or failed, schedules one new wait unless the chain is stopped, while
 * a single request leaves that wait alone. Checks look at the recorded URL, the pending waits and
 * the captured log.
 */
#include "LogCapture.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "service/Heartbeat.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Member order matters here. The cameras are built from the settings inside test, so test must
// come first. Destruction runs the other way, so the heartbeat goes before the cameras it points
// to and before the platform on which it cancels its requests.
struct Station {
    TestPlatform test;
    CameraData cameras { *test.settings };
    std::unique_ptr<Heartbeat> heartbeat;

    explicit Station(const QStringList& names = { "Desk", "Garden" })
    {
        // With the default names this adds two cameras, which is where numCams=2 and
        // camNames=Desk%3BGarden come from. An empty list adds none.
        for (const QString& name : names)
            cameras.addNewDevice({ { Keys::SETTS_DEV_NAME, name } });
        test.settings->setValue(Keys::SETTS_USER_ID, "17");
        test.settings->setValue(Keys::SETTS_PASSWORD, "secret pw");
        test.settings->setValue(Keys::SETTS_CAM_ID, "C42");
        heartbeat = std::make_unique<Heartbeat>(test.platform());
        // The four values that reach the query all differ, so a mix-up of image and archive server
        // shows in the comparison.
        heartbeat->setServerDetails({ "img.test", "8081", "arc.test", "8082", "xmpp.test" });
        heartbeat->setCameraData(&cameras);
    }
    QString query(int index) { return test.http.at(index).url.query(QUrl::FullyEncoded); }
    // Picks one field out of the encoded query by its exact name, so asking for "pass" doesn't
    // find "password". Splitting at '&' and '=' works only because these characters are
    // percent-encoded inside values.
    QString field(int index, const QString& name)
    {
        for (const QString& pair : query(index).split('&')) {
            if (pair.section('=', 0, 0) == name)
                return pair.section('=', 1);
        }
        // Tells a missing field from one sent empty: "localip=" gives an empty string, a query
        // without localip gives this text.
        return QStringLiteral("<absent>");
    }
};
} // namespace

class TestHeartbeat : public QObject {
    Q_OBJECT
private slots:
    void sendsTheWholeQueryInOrder()
    {
        Station station;
        station.heartbeat->sendHeartbeat();
        QCOMPARE(station.test.http.count(), 1);
        const auto& request = station.test.http.at(0);
        QCOMPARE(request.method, FakeHttpClient::Method::Get);
        QCOMPARE(request.timeout, 15000ms);
        QCOMPARE(request.url.toString(QUrl::RemoveQuery), QString("http://service.test/hb.php"));
        // Compares the query as one text, so order, defaults and encoding are all fixed at once.
        // The lists of camera names and PTZ states are joined with ';', which arrives as %3B.
        QCOMPARE(station.query(0),
            QString("ip=img.test&port=8081&name=My%20Webcam&type=53&reflector=3&ptz=0&pass=0&id=17&list=1"
                    "&thumb=1&archive=0&localip=&localport=0&numCams=2&currentCam=-1&camNames=Desk%3BGarden"
                    "&password=secret%20pw&arcAddr=arc.test&arcPort=8082&camID=C42&ptzStates=0%3B0"));
    }

    // Each row sets one settings key and names the query field that has to change, with the exact
    // encoded text expected.
    void fieldsFollowTheSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("sent");
        QTest::newRow("name with spaces") << Keys::SETTS_CAM_NAME << QVariant("My Cam 1") << "name"
                                          << "My%20Cam%201";
        QTest::newRow("name reserved") << Keys::SETTS_CAM_NAME << QVariant("a!*'();:@&=+$,/?%#[]b") << "name"
                                       << "a%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5Db";
        QTest::newRow("name unreserved") << Keys::SETTS_CAM_NAME << QVariant("Az09-._~") << "name"
                                         << "Az09-._~";
        // A text that fits Latin-1 is sent with one byte per character, so the accented letter
        // becomes %E9. The next row holds a character outside Latin-1 and goes out as UTF-8, three
        // bytes for one character.
        QTest::newRow("name latin-1")
            << Keys::SETTS_CAM_NAME << QVariant(QString::fromUtf8("Caf\xc3\xa9")) << "name"
            << "Caf%E9";
        QTest::newRow("name beyond latin-1")
            << Keys::SETTS_CAM_NAME << QVariant(QString::fromUtf8("\xe2\x82\xac")) << "name"
            << "%E2%82%AC";
        // The reflector field is 3 with the default settings, as the full query above shows, and
        // becomes 4 once this setting is on.
        QTest::newRow("reachable") << Keys::SETTS_REMOTE_ON << QVariant(true) << "reflector"
                                   << "4";
        QTest::newRow("secure") << Keys::SETTS_SECURE << QVariant(true) << "pass"
                                << "1";
        QTest::newRow("unlisted") << Keys::SETTS_LIVE_LIST << QVariant(false) << "list"
                                  << "0";
        QTest::newRow("no thumb") << Keys::SETTS_LIVE_THUMB << QVariant(false) << "thumb"
                                  << "0";
        QTest::newRow("archiving") << Keys::SETTS_ARCHIVE << QVariant(true) << "archive"
                                   << "1";
        QTest::newRow("type") << Keys::SETTS_TYPE << QVariant(-7) << "type"
                              << "-7";
        QTest::newRow("local ip") << Keys::SETTS_HTTP_HOST << QVariant("192.0.2.5") << "localip"
                                  << "192.0.2.5";
        QTest::newRow("local port") << Keys::SETTS_HTTP_PORT << QVariant(8080) << "localport"
                                    << "8080";
        // An unescaped '&' would end the id field early and add a second list field. Encoded, the
        // whole text stays the value of id.
        QTest::newRow("user id injection") << Keys::SETTS_USER_ID << QVariant("17&list=0") << "id"
                                           << "17%26list%3D0";
        QTest::newRow("password") << Keys::SETTS_PASSWORD << QVariant("p&w=1") << "password"
                                  << "p%26w%3D1";
        QTest::newRow("camera id") << Keys::SETTS_CAM_ID << QVariant("C 9") << "camID"
                                   << "C%209";
    }
    void fieldsFollowTheSettings()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        QFETCH(QString, sent);
        Station station;
        // The value is set after the Heartbeat was built, so the row passes only if settings are
        // read when the request is made.
        station.test.settings->setValue(key, value);
        station.heartbeat->saveSettingsHeartbeat();
        QCOMPARE(station.field(0, field), sent);
        // Twenty separators mean twenty-one fields, so no value may add or drop one, whatever
        // characters it holds.
        QCOMPARE(station.query(0).count('&'), 20);
    }

    void emptyCameraListSendsEmptyTexts()
    {
        Station station { QStringList() };
        station.heartbeat->saveSettingsHeartbeat();
        // With no cameras the three fields are still sent: the count is 0 and both lists are
        // empty. An absent field would come back as "<absent>" and fail.
        QCOMPARE(station.field(0, "numCams"), QString("0"));
        QCOMPARE(station.field(0, "camNames"), QString());
        QCOMPARE(station.field(0, "ptzStates"), QString());
    }

    void tracesMaskThePassword()
    {
        // Created before the Station, so lines logged while the station is set up are captured and
        // checked too.
        LogCapture log;
        Station station;
        station.heartbeat->sendHeartbeat();
        const QStringList lines = log.lines();
        const QString post = lines.filter("Heartbeat: buildPost: ").value(0);
        const QString url = lines.filter("Heartbeat: buildURL: ").value(0);
        QVERIFY(post.contains("&password=********&arcAddr="));
        QVERIFY(url.startsWith("Heartbeat: buildURL: http://service.test/hb.php?ip=img.test&"));
        QVERIFY(url.contains("&password=********&arcAddr="));
        // The field pass is a separate flag whose name merely starts like password; masking has to
        // leave its value readable.
        QVERIFY(url.contains("&pass=0&"));
        for (const QString& line : lines)
            QVERIFY2(!line.contains("secret"), qPrintable(line));
        // Masking applies to the log text only. The request itself must still carry the real
        // password, or the service could not accept it.
        QCOMPARE(station.field(0, "password"), QString("secret%20pw"));
    }

    void longNamesAreCutInTheLog()
    {
        LogCapture log;
        // A name with a line break followed by text shaped like a log entry. Written raw, it would
        // look like a separate line in the log.
        const QString forged = QStringLiteral("\n[2026-01-01 00:00:00.000] [zelvanor] [error] forged");
        const QString huge = "Cam" + forged + QString(100 * 1024, QLatin1Char('n'));
        Station station({ "Desk", huge });
        station.test.settings->setValue(Keys::SETTS_CAM_NAME, huge);
        station.heartbeat->sendHeartbeat();
        // The service gets every name whole; the log a bounded line per field.
        QCOMPARE(QUrl::fromPercentEncoding(station.field(0, "name").toLatin1()), huge);
        // An empty result means no captured line failed the check with a limit of 8 KiB.
        QCOMPARE(log.firstUnsafeLine(8 * 1024), QString());
        const QString url = log.lines().filter("Heartbeat: buildURL: ").value(0);
        QVERIFY(url.contains("&name=Cam%0A%5B2026-01-01%2000%3A00%3A00.000%5D%20%5Bzelvanor%5D"));
        // The fields after a cut one are all there.
        QVERIFY(url.contains(" more characters]&type=53&reflector=3&"));
        QVERIFY(url.contains("&password=********&arcAddr=arc.test&arcPort=8082&camID=C42&ptzStates=0%3B0"));
        // In this trace the line break appears as a backslash and an n, whereas the URL trace
        // shows it as %0A. Either way the entry stays on one line.
        QVERIFY(log.lines().filter("CameraData: heartbeatNames: Desk;Cam\\n[2026-01-01 ").size() == 1);
    }

    void chainWaitsAfterEachRequestEnds()
    {
        LogCapture log;
        Station station;
        auto& http = station.test.http;
        auto& scheduler = station.test.scheduler;
        station.heartbeat->sendHeartbeat();
        QVERIFY(station.heartbeat->chainPending());
        // While the request is in flight the chain counts as pending although no wait is
        // scheduled: the next wait starts only when the request ends.
        QCOMPARE(scheduler.pendingCount(), 0);
        scheduler.advance(30s); // the request's own duration
        http.finishLast("whatever");
        QVERIFY(log.contains("Heartbeat: requestFinished: whatever"));
        QVERIFY(log.contains("Heartbeat: requestFinished: Heartbeat OK."));
        QCOMPARE(scheduler.pendingCount(), 1);
        // nextDue is the time left from now. The 30 s the request took are not subtracted, so the
        // next send falls 150 s after the first one.
        QCOMPARE(scheduler.nextDue(), 120000ms);
        // One millisecond before the due time nothing may be sent; the next millisecond sends the
        // second request.
        scheduler.advance(119999ms);
        QCOMPARE(http.count(), 1);
        scheduler.advance(1ms);
        QCOMPARE(http.count(), 2);
        QVERIFY(log.contains("Heartbeat: resendHeartbeat: Sending heartbeat."));
        QCOMPARE(scheduler.pendingCount(), 0);
        // A failed request keeps the chain going with the same wait as an answered one. Without
        // this, one time-out would silence the station.
        http.failLast("The request timed out", true);
        QVERIFY(log.contains("Heartbeat: requestFailed: Heartbeat error = The request timed out"));
        QCOMPARE(log.flagOf("Heartbeat: requestFailed: Heartbeat error = The request timed out"),
            Log::Flag::Error);
        QCOMPARE(scheduler.pendingCount(), 1);
        QCOMPARE(scheduler.nextDue(), 120000ms);
    }

    void unlistedStationWaitsTenMinutesFromTheNextResend()
    {
        Station station;
        auto& http = station.test.http;
        auto& scheduler = station.test.scheduler;
        station.heartbeat->sendHeartbeat();
        http.finishLast("OK");
        station.test.settings->setValue(Keys::SETTS_LIVE_LIST, false);
        QCOMPARE(scheduler.nextDue(), 120000ms); // the wait already running keeps its length
        scheduler.advance(120s);
        QCOMPARE(http.count(), 2);
        // The resend that just happened took the new setting into account: unlisted means 600 s
        // instead of 120 s. The next wait uses it once this request ends.
        QCOMPARE(station.heartbeat->hbInterval(), 600000ms);
        http.finishLast("OK");
        QCOMPARE(scheduler.nextDue(), 600000ms);
        scheduler.advance(600s);
        QCOMPARE(http.count(), 3);
    }

    // Runs the stop once with an answered and once with a failed last request, since each ending
    // has its own handler and both must respect the stop.
    void stoppedChainSchedulesNothing_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("failed") << false;
    }
    void stoppedChainSchedulesNothing()
    {
        QFETCH(bool, answered);
        Station station;
        auto& http = station.test.http;
        auto& scheduler = station.test.scheduler;
        station.heartbeat->sendHeartbeat();
        http.finishLast("OK");
        station.heartbeat->setStopHB(true);
        // Stopping doesn't cancel a wait already running. At 120 s request number two still goes
        // out, and only its ending finds the chain stopped.
        scheduler.advance(120s); // the pending wait still fires
        QCOMPARE(http.count(), 2);
        answered ? http.finishLast("OK") : http.failLast();
        QCOMPARE(scheduler.pendingCount(), 0);
        QVERIFY(!station.heartbeat->chainPending());
        // Clearing the flag alone leaves the chain idle, even after an hour. A new sendHeartbeat
        // is needed to start it again.
        station.heartbeat->setStopHB(false); // restarts nothing
        scheduler.advance(3600s);
        QCOMPARE(http.count(), 2);
        station.heartbeat->sendHeartbeat();
        QVERIFY(!station.heartbeat->stopHB());
        QCOMPARE(http.count(), 3);
    }

    // After the machine woke the service hears of the station at once: a
    // waiting chain goes now and waits its whole interval again; beside a
    // chain request still in flight a single one goes; a stopped chain stays.
    void wakingSendsAtOnce_data()
    {
        QTest::addColumn<QString>("chain");
        QTest::addColumn<int>("sentAtWake");
        QTest::newRow("waiting") << "waiting" << 1;
        QTest::newRow("in flight") << "in flight" << 1;
        QTest::newRow("stopped") << "stopped" << 0;
        QTest::newRow("never started") << "never started" << 0;
    }
    // Brings the chain into the state named by the row, lets 50 s pass and posts the wake
    // notification, then counts how many requests that added.
    void wakingSendsAtOnce()
    {
        QFETCH(QString, chain);
        QFETCH(int, sentAtWake);
        Station station;
        auto& http = station.test.http;
        auto& scheduler = station.test.scheduler;
        if (chain != QLatin1String("never started")) {
            station.heartbeat->sendHeartbeat();
            if (chain != QLatin1String("in flight"))
                http.finishLast("OK");
        }
        station.heartbeat->setStopHB(chain == QLatin1String("stopped"));
        scheduler.advance(50s);
        // The count before waking is 0 for the chain never started and 1 for the others, so only
        // the difference is compared.
        const int before = http.count();
        station.test.bus.post(Keys::SYSTEM_DID_WAKE);
        QCOMPARE(http.count(), before + sentAtWake);
        if (chain != QLatin1String("waiting"))
            return;
        http.finishLast("OK");
        // The old wait had 70 s left when the machine woke. One pending wait of the full 120 s
        // shows that it was replaced and not kept beside the new one.
        QCOMPARE(scheduler.pendingCount(), 1);
        QCOMPARE(scheduler.nextDue(), 120000ms);
    }

    void singleRequestsLeaveTheChainAlone()
    {
        LogCapture log;
        Station station;
        auto& http = station.test.http;
        auto& scheduler = station.test.scheduler;
        station.heartbeat->sendHeartbeat();
        // The chain's wait starts here at time zero and is due at 120 s. The single requests that
        // follow are sent at 60 s.
        http.finish(0, "OK");
        scheduler.advance(60s);
        station.heartbeat->saveSettingsHeartbeat();
        QCOMPARE(http.count(), 2);
        http.finish(1, "OK");
        QVERIFY(log.contains("Heartbeat: ignoreRequestFinished: Ignore response."));
        station.heartbeat->saveSettingsHeartbeat();
        http.fail(2, "Connection refused");
        QCOMPARE(log.flagOf("Heartbeat: ignoreRequestFailed: Heartbeat error = Connection refused"),
            Log::Flag::Error);
        QCOMPARE(scheduler.pendingCount(), 1);
        // Of the 120 s, 60 are left, although one single request was answered and another failed
        // in between. Neither restarted, doubled or dropped the wait.
        QCOMPARE(scheduler.nextDue(), 60000ms);
        scheduler.advance(60s);
        QCOMPARE(http.count(), 4);
    }

    void everyRequestRunsToItsOwnHandler()
    {
        Station station;
        auto& http = station.test.http;
        station.heartbeat->sendHeartbeat();
        station.heartbeat->saveSettingsHeartbeat();
        QCOMPARE(http.pendingCount(), 2);
        // Ends the chain request while the single one is still open. The wait must appear now, and
        // request 1 must stay pending, so two requests can overlap without replacing each other.
        http.finish(0, "OK");
        QCOMPARE(station.test.scheduler.pendingCount(), 1);
        QCOMPARE(http.pendingCount(), 1);
    }

    // The reachability check waits for the service to hear of a new local port.
    void tellsWhichLocalPortAnAnsweredHeartbeatAnnounced()
    {
        Station station;
        auto& http = station.test.http;
        QList<int> announced;
        station.heartbeat->setAnsweredHandler([&announced](int port) { announced << port; });
        station.test.settings->setValue(Keys::SETTS_HTTP_PORT, 4711);
        station.heartbeat->sendHeartbeat();
        // Request 0 went out with port 4711 and is still open; requests 1 and 2 carry 4712.
        station.test.settings->setValue(Keys::SETTS_HTTP_PORT, 4712);
        station.heartbeat->saveSettingsHeartbeat();
        station.heartbeat->saveSettingsHeartbeat();
        // The answers come out of order. Request 1 reports 4712, the failed request 2 reports
        // nothing, and request 0 reports 4711 although the setting is 4712 by then. The port
        // therefore has to be kept with each request.
        http.finish(1, "OK");
        http.fail(2, "Connection refused");
        http.finish(0, "OK");
        QCOMPARE(announced, (QList<int> { 4712, 4711 }));
    }

    void destructionCancelsEveryRequest()
    {
        Station station;
        auto& http = station.test.http;
        station.heartbeat->sendHeartbeat();
        station.heartbeat->saveSettingsHeartbeat();
        // Only the sender goes; the fake client and the scheduler live on in the station, so both
        // cancellations can still be seen. A request left open could call back into a destroyed
        // object.
        station.heartbeat.reset();
        QVERIFY(http.at(0).cancelled);
        QVERIFY(http.at(1).cancelled);
        QCOMPARE(station.test.scheduler.pendingCount(), 0);
    }

    void tlsServiceHost()
    {
        Station station;
        // A host that brings its own scheme and port is used as it stands, and only the script
        // path is added. The default host in these tests gives an http address.
        station.test.config.serviceHost = QStringLiteral("https://service.test:8443");
        station.heartbeat->saveSettingsHeartbeat();
        QCOMPARE(station.test.http.at(0).url.toString(QUrl::RemoveQuery),
            QString("https://service.test:8443/hb.php"));
    }

    // Calls the static encodeString directly, without a station. Letters, digits and "-._~" pass
    // unchanged, and the other characters in these rows become uppercase percent codes, a space
    // being %20 and not '+'.
    void encodeStringTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("space") << "a b"
                               << "a%20b";
        QTest::newRow("unsafe") << "\"<>\\^`{|}"
                                << "%22%3C%3E%5C%5E%60%7B%7C%7D";
        QTest::newRow("control") << QString("\t\n") << "%09%0A";
        QTest::newRow("accent") << QString::fromUtf8("\xc3\xa9") << "%E9";
        QTest::newRow("reserved") << "!*'();:@&=+$,/?%#[]"
                                  << "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D";
        QTest::newRow("unreserved") << "aZ09-._~"
                                    << "aZ09-._~";
        // One character outside Latin-1 is enough to switch the text to UTF-8. In the mixed row
        // this changes the accented letter too, from %E9 to %C3%A9.
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("\xc5\x82") << "%C5%82";
        // One character set for the whole text, so the service can read it back.
        QTest::newRow("mixed") << QString::fromUtf8("\xc3\xa9 \xc5\x82") << "%C3%A9%20%C5%82";
    }
    void encodeStringTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(Heartbeat::encodeString(text), encoded);
    }
};

// Runs the slots without a GUI application. The moc file has to be included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestHeartbeat)
#include "tst_Heartbeat.moc"
