// The web-host clients over real HTTP on loopback: a small peer answers as the
// service does, or stays silent so the shortened time-outs are reached.
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/http/StationHttpClient.h"
#include "service/GetServers.h"
#include "service/Heartbeat.h"
#include "service/RemoteCheck.h"
#include "ui/LoginController.h"
#include "ui_Login.h"

#include <QPointer>
#include <QUrlQuery>
#include <QtTest>

using namespace Keys;
using namespace std::chrono_literals;

namespace {
// Upper bound in milliseconds for each polled condition; a wait ends as soon as its condition
// holds.
constexpr int waitMs = 10000;

struct Loopback {
    TestPlatform test;
    StationHttpClient http;
    LoopbackHttpServer server;
    QStringList posted;

    Loopback()
    {
        // Must come first: the port put into the service host on the next line is known only once
        // the server listens.
        server.listen();
        test.config.serviceHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
        test.settings->setValue(SETTS_CAM_ID, "C42");
        for (const char* name : { NOTIF_GOT_SERVERS, NOTIF_REMOTE_CHECK, NOTIF_REMOTE_CHECK2 }) {
            test.bus.addObserver(this, name, [this](const Notification& n) {
                // Makes one line per notification, such as NOTIF_GOT_SERVERS=xmpp.test. Server
                // details are cut down to their XMPP domain, and other payloads are taken as text.
                posted << n.name + QLatin1Char('=')
                        + (n.object.canConvert<ServerDetails>() ? n.object.value<ServerDetails>().xmppDomain
                                                                : n.object.toString());
            });
        }
    }
    // Assembled from the members of this object, so tests declare the fixture before the clients
    // and it outlives them.
    Platform platform()
    {
        return Platform { *test.settings, test.bus, test.scheduler, http, test.alerts, test.browser,
            test.config };
    }
    void answer(const QByteArray& body)
    {
        // The body is captured by value, since the responder is called long after this function
        // and its argument are gone.
        server.setResponder([body](const auto&) {
            return LoopbackHttpServer::response(200, body, "text/plain; charset=utf-8");
        });
    }
    void silent()
    {
        // The empty reply sends nothing back, so a client waits until its own time-out ends the
        // request.
        server.setResponder([](const auto&) { return QByteArray(); });
    }
};
} // namespace

class TestServiceClientsLoopback : public QObject {
    Q_OBJECT
private slots:
    void discoveryPostsTheServers()
    {
        Loopback loop;
        // Five lines: image host and port, archive host and port, then the XMPP domain, which is
        // the part that shows up in the posted text.
        loop.answer("img.test\n8081\narc.test\n8082\nxmpp.test");
        GetServers client(loop.platform());
        client.getServers();
        QTRY_COMPARE_WITH_TIMEOUT(loop.posted, QStringList { "NOTIF_GOT_SERVERS=xmpp.test" }, waitMs);
        // The id is the camera id stored by the fixture's constructor.
        QCOMPARE(loop.server.received.at(0).target, QByteArray("/getServers.php?id=C42"));
    }

    void silentServerTimesDiscoveryOut()
    {
        LogCapture log;
        Loopback loop;
        loop.silent();
        GetServers client(loop.platform());
        // Set before the request goes out, and far below the polling limit, so the time-out is
        // reached well within the wait.
        client.setTimeout(200ms);
        client.getServers();
        const QString line = "GetServers: requestFailed: Request for servers failed - The request timed out.";
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), waitMs);
        // The log line marks the end of the request, so by now a notification or an alert raised
        // on failure would have been recorded.
        QVERIFY(loop.posted.isEmpty());
        QVERIFY(loop.test.alerts.shown.empty());
    }

    void heartbeatCarriesEveryField()
    {
        Loopback loop;
        loop.answer("OK");
        loop.test.settings->setValue(SETTS_USER_ID, "17");
        loop.test.settings->setValue(SETTS_PASSWORD, "pw 1");
        loop.test.settings->setValue(SETTS_HTTP_HOST, "192.0.2.7");
        CameraData cameras(*loop.test.settings);
        // The name ends in an e with an acute accent, two bytes in UTF-8, to show further down how
        // it is encoded on the wire.
        cameras.addNewDevice({ { SETTS_DEV_NAME, QString::fromUtf8("Caf\xc3\xa9") } });
        Heartbeat heartbeat(loop.platform());
        heartbeat.setServerDetails({ "img.test", "8081", "arc.test", "8082", "xmpp.test" });
        heartbeat.setCameraData(&cameras);
        heartbeat.sendHeartbeat();
        // The peer's answer leads to the next beat being scheduled, so one pending task means the
        // exchange is complete and the request can be examined.
        QTRY_COMPARE_WITH_TIMEOUT(loop.test.scheduler.pendingCount(), 1, waitMs);
        const QByteArray target = loop.server.received.at(0).target;
        // This test stores no camera name, and the field goes out as My Webcam with its space
        // written as %20.
        QVERIFY(target.startsWith("/hb.php?ip=img.test&port=8081&name=My%20Webcam&type=53&"));
        const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
        // The names in the order they are sent. The list comparison below fails on a missing,
        // extra, repeated or reordered field.
        const QStringList names { "ip", "port", "name", "type", "reflector", "ptz", "pass", "id", "list",
            "thumb", "archive", "localip", "localport", "numCams", "currentCam", "camNames", "password",
            "arcAddr", "arcPort", "camID", "ptzStates" };
        QStringList sent;
        for (const auto& item : query.queryItems())
            sent << item.first;
        QCOMPARE(sent, names);
        // The accented letter travels as the single Latin-1 byte %E9, not as the UTF-8 pair
        // %C3%A9.
        QVERIFY(target.contains("&camNames=Caf%E9&password=pw%201&"));
        // With one camera added and none selected, the count is 1 and the current camera is -1.
        // The fields without a useful value are still sent.
        QVERIFY(target.contains("&localip=192.0.2.7&localport=0&numCams=1&currentCam=-1&"));
    }

    void silentServerKeepsTheHeartbeatChain()
    {
        LogCapture log;
        Loopback loop;
        loop.silent();
        Heartbeat heartbeat(loop.platform());
        heartbeat.setTimeout(200ms);
        heartbeat.sendHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains("Heartbeat: requestFailed: Heartbeat error = The request timed out"), waitMs);
        // A failed beat must still schedule the next one, or the station would fall silent after a
        // single time-out. The next is due in 120000 ms, two minutes.
        QCOMPARE(loop.test.scheduler.pendingCount(), 1);
        QCOMPARE(loop.test.scheduler.nextDue(), 120000ms);
    }

    void reachabilityVerdict()
    {
        Loopback loop;
        loop.answer("failed");
        RemoteCheck check(loop.platform());
        check.checkRemoteConn();
        // One check posts two notifications, so the wait is for both before their order and values
        // are compared.
        QTRY_COMPARE_WITH_TIMEOUT(loop.posted.size(), 2, waitMs);
        QCOMPARE(loop.posted,
            QStringList({ "NOTIF_REMOTE_CHECK=REMOTE_CHECK_OFF", "NOTIF_REMOTE_CHECK2=REMOTE_CHECK_OFF" }));
        QCOMPARE(loop.server.received.at(0).target, QByteArray("/testconn.php?id=C42"));
    }

    void silentServerGivesThreeAttemptsThenOff()
    {
        Loopback loop;
        loop.silent();
        RemoteCheck check(loop.platform());
        // Applies to each attempt, so three silent attempts take about 450 ms, well inside the
        // limit.
        check.setTimeout(150ms);
        check.checkRemoteConn();
        QTRY_COMPARE_WITH_TIMEOUT(loop.posted.size(), 2, waitMs);
        QCOMPARE(loop.posted,
            QStringList({ "NOTIF_REMOTE_CHECK=REMOTE_CHECK_OFF", "NOTIF_REMOTE_CHECK2=REMOTE_CHECK_OFF" }));
        // Both sides are counted: the server saw three requests and the client recorded three
        // errors, yet only one verdict was posted.
        QCOMPARE(loop.server.received.size(), size_t(3));
        QCOMPARE(check.errorCount(), 3);
    }

    void signInAndRegistration()
    {
        Loopback loop;
        // One peer serves both steps and picks the answer by path: XML for the registration,
        // semicolon-separated fields for the sign-in.
        loop.server.setResponder([](const LoopbackHttpServer::Received& request) {
            const QByteArray body
                = request.target.startsWith("/register.php") ? "<result>ok</result>" : "OK;17;f1;C42";
            return LoopbackHttpServer::response(200, body);
        });
        QPointer<LoginController> controller = LoginController::open(loop.platform());
        Ui::Login& ui = controller->form();
        controller->showRegistration();
        ui.chkTerms->setChecked(true);
        ui.txtRegUser->setText("carl");
        ui.txtRegPass->setText("pw2");
        ui.txtEmail->setText("c@example.test");
        ui.butRegister->click();
        // The button being enabled again marks the end of the registration request.
        QTRY_VERIFY_WITH_TIMEOUT(ui.butRegister->isEnabled(), waitMs);
        QCOMPARE(loop.server.received.at(0).method, QByteArray("POST"));
        // The form is URL-encoded, which turns the @ of the address into %40.
        QCOMPARE(loop.server.received.at(0).body, QByteArray("email=c%40example.test&pass=pw2&user=carl"));
        // The new account's name is carried over to the sign-in form, so the test can click Sign
        // in without typing anything.
        QCOMPARE(ui.txtUserName->text(), QString("carl"));
        int verified = 0;
        // Added only now, so that the count covers just the sign-in that follows.
        loop.test.bus.addObserver(&verified, NOTIF_VERIFIED, [&](const Notification&) { ++verified; });
        ui.butSignin->click();
        QTRY_COMPARE_WITH_TIMEOUT(verified, 1, waitMs);
        // The key is still NEW_INSTALL, as no sign-in has succeeded before this one.
        QCOMPARE(
            loop.server.received.at(1).target, QByteArray("/login.php?user=carl&pass=pw2&key=NEW_INSTALL"));
        QCOMPARE(loop.test.settings->text(SETTS_CAM_ID), QString("C42"));
        QVERIFY(loop.test.settings->boolValue(SETTS_VERIFIED));
        // Objects released with deleteLater are destroyed only when such events are delivered.
        // Sending them here makes the check on the pointer independent of when the event loop
        // would do so.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(controller.isNull());
    }
};

QTEST_MAIN(TestServiceClientsLoopback)
#include "tst_ServiceClientsLoopback.moc"
