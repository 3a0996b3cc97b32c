// The web-host clients against the station service over loopback: register,
// sign in, discover, one heartbeat recorded with every field, and the
// reachability check both ways.
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "StationServiceProcess.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/http/StationHttpClient.h"
#include "service/GetServers.h"
#include "service/Heartbeat.h"
#include "service/RemoteCheck.h"
#include "ui/LoginController.h"
#include "ui_Login.h"

#include <QJsonArray>
#include <QPointer>
#include <QTcpServer>
#include <QtTest>

using namespace Keys;

namespace {
constexpr int waitMs = 15000;

struct Station {
    TestPlatform test;
    StationHttpClient http;
    std::vector<Notification> posted;

    explicit Station(const QString& serviceHost)
    {
        test.config.serviceHost = serviceHost;
        for (const char* name :
            { NOTIF_VERIFIED, NOTIF_GOT_SERVERS, NOTIF_REMOTE_CHECK, NOTIF_REMOTE_CHECK2 })
            test.bus.addObserver(this, name, [this](const Notification& n) { posted.push_back(n); });
    }
    // Assembled from this object's members, so a client made with it must not outlive the station.
    Platform platform()
    {
        return Platform { *test.settings, test.bus, test.scheduler, http, test.alerts, test.browser,
            test.config };
    }
    // Counts since the station was built and is never reset, so a second check is awaited as a
    // count of 2.
    int count(const char* name) const
    {
        return static_cast<int>(std::count_if(posted.begin(), posted.end(),
            [name](const Notification& n) { return n.name == QLatin1String(name); }));
    }
    // Searches from the newest entry backwards, so a repeated notification gives its latest
    // payload.
    QVariant last(const char* name) const
    {
        for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
            if (it->name == QLatin1String(name))
                return it->object;
        }
        // An invalid QVariant when the name was never posted; it converts to an empty string or
        // default details.
        return {};
    }
};

// Asks the service for its state on every call, which makes it fit for polling.
QJsonObject stationState(const StationServiceProcess& service, const QString& cameraId)
{
    for (const auto& value : service.state().value("stations").toArray()) {
        if (value.toObject().value("cameraId").toString() == cameraId)
            return value.toObject();
    }
    // An empty object for an unknown camera. A field read from it as a number gives 0, so a
    // polling caller keeps waiting.
    return {};
}
} // namespace

// Both tests use one service process, each with a Station of its own, so settings, alerts and
// notifications do not carry over between them.
class TestWebHostStation : public QObject {
    Q_OBJECT
    StationServiceProcess service;

private slots:
    void initTestCase() { QVERIFY2(service.start(), qPrintable(service.error())); }
    void cleanupTestCase() { service.stop(); }

    void registerSignInDiscoverHeartbeatAndCheck()
    {
        Station station(service.serviceHost());

        // Register, then sign in with the new account from the same window.
        QPointer<LoginController> login = LoginController::open(station.platform());
        Ui::Login& ui = login->form();
        // The registration fields are filled in through the form itself, and the sign-in
        // afterwards relies on what the window carried over.
        login->showRegistration();
        ui.chkTerms->setChecked(true);
        ui.txtRegUser->setText("webstation");
        ui.txtRegPass->setText("pw2024");
        ui.txtEmail->setText("web@example.test");
        ui.butRegister->click();
        // Enabled again means the registration is finished; only then is there an alert to look at
        // and an account to sign in with.
        QTRY_VERIFY_WITH_TIMEOUT(ui.butRegister->isEnabled(), waitMs);
        QCOMPARE(station.test.alerts.shown.at(0).message, QString("Registration Success"));
        ui.butSignin->click();
        QTRY_COMPARE_WITH_TIMEOUT(station.count(NOTIF_VERIFIED), 1, waitMs);
        // Delivers the pending deferred deletes now, so that the closed window and its controller
        // are gone before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(login.isNull());
        const SettingsStore& settings = *station.test.settings;
        QVERIFY(settings.boolValue(SETTS_VERIFIED));
        QCOMPARE(settings.text(SETTS_USERNAME), QString("webstation"));
        const QString cameraId = settings.text(SETTS_CAM_ID);
        QVERIFY(!cameraId.isEmpty());
        QVERIFY(!settings.text(SETTS_USER_ID).isEmpty());
        // A successful sign-in replaces the NEW_INSTALL folder with the account's own.
        QVERIFY(settings.text(SETTS_FOLDER) != QString(NEW_INSTALL));

        // Discover the servers.
        GetServers discovery(station.platform());
        discovery.getServers();
        QTRY_COMPARE_WITH_TIMEOUT(station.count(NOTIF_GOT_SERVERS), 1, waitMs);
        // Used again for the heartbeat below, whose ip field must repeat the image domain found
        // here.
        const ServerDetails details = station.last(NOTIF_GOT_SERVERS).value<ServerDetails>();
        QCOMPARE(details.imgPort, QString::number(service.ports().image));
        QCOMPARE(details.archivePort, QString::number(service.ports().archive));
        QCOMPARE(details.xmppDomain, service.xmppDomain());

        // The station's own probe entry, for the reachability check below.
        LoopbackHttpServer probe;
        QVERIFY(probe.listen());
        probe.setResponder([](const auto&) { return LoopbackHttpServer::response(200, "OK"); });
        // The address and port must be stored before the heartbeat, which is how the service
        // learns where to reach this station.
        station.test.settings->setValue(SETTS_HTTP_PORT, probe.port());
        station.test.settings->setValue(SETTS_HTTP_HOST, "127.0.0.1");
        station.test.settings->setValue(SETTS_CAM_NAME, QString::fromUtf8("Caf\xc3\xa9 Cam"));

        // One heartbeat, recorded with every field.
        CameraData cameras(*station.test.settings);
        // Two cameras are needed to see how lists are joined: the names become Desk;Garden and the
        // states 0;0.
        cameras.addNewDevice({ { SETTS_DEV_NAME, "Desk" } });
        cameras.addNewDevice({ { SETTS_DEV_NAME, "Garden" } });
        Heartbeat heartbeat(station.platform());
        heartbeat.setServerDetails(details);
        heartbeat.setCameraData(&cameras);
        heartbeat.sendHeartbeat();
        // Waits on the service's own record rather than on the client, since a request sent is not
        // yet a heartbeat recorded.
        QTRY_COMPARE_WITH_TIMEOUT(stationState(service, cameraId).value("heartbeatCount").toInt(), 1, waitMs);
        const QJsonObject recorded = stationState(service, cameraId);
        QStringList names;
        // Each recorded entry is an array whose first element is the field name. The array keeps
        // the order of arrival, which the object read further down cannot show.
        for (const auto& pair : recorded.value("heartbeat").toArray())
            names << pair.toArray().at(0).toString();
        QStringList sent { "ip", "port", "name", "type", "reflector", "ptz", "pass", "id", "list", "thumb",
            "archive", "localip", "localport", "numCams", "currentCam", "camNames", "password", "arcAddr",
            "arcPort", "camID", "ptzStates" };
        // The service checks the password but need not keep it.
        if (!names.contains("password"))
            sent.removeAll("password");
        QCOMPARE(names, sent);
        const QJsonObject fields = recorded.value("heartbeatFields").toObject();
        // The accented letter comes back intact, so the client's encoding and the service's
        // decoding agree.
        QCOMPARE(fields.value("name").toString(), QString::fromUtf8("Caf\xc3\xa9 Cam"));
        QCOMPARE(fields.value("camNames").toString(), QString("Desk;Garden"));
        QCOMPARE(fields.value("ptzStates").toString(), QString("0;0"));
        QCOMPARE(fields.value("numCams").toString(), QString("2"));
        QCOMPARE(fields.value("localport").toString(), QString::number(probe.port()));
        QCOMPARE(fields.value("camID").toString(), cameraId);
        QCOMPARE(fields.value("ip").toString(), details.imgDomain);

        // Reachable: the service reaches the probe entry.
        RemoteCheck reachable(station.platform());
        reachable.checkRemoteConn();
        // Waiting for the second of the two notifications ensures that the first, read on the next
        // line, has been posted as well.
        QTRY_COMPARE_WITH_TIMEOUT(station.count(NOTIF_REMOTE_CHECK2), 1, waitMs);
        QCOMPARE(station.last(NOTIF_REMOTE_CHECK).toString(), QString(REMOTE_CHECK_ON));
        // The verdict alone could be given without a visit; the recorded request shows that the
        // service did connect to the probe.
        QVERIFY(!probe.received.empty());
        QCOMPARE(probe.received.at(0).target, QByteArray("/test.cgi"));

        // Unreachable: nothing listens on the reported port any more.
        QTcpServer closed;
        // Port 0 lets the system choose a free port. Closing the socket after reading its number
        // leaves a port that nothing listens on.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        station.test.settings->setValue(SETTS_HTTP_PORT, closed.serverPort());
        closed.close();
        // Sends the changed port to the service at once instead of waiting for the next scheduled
        // beat.
        heartbeat.saveSettingsHeartbeat();
        // The check must not start before the second beat is recorded, or the service could still
        // try the old port, where the probe goes on answering.
        QTRY_COMPARE_WITH_TIMEOUT(stationState(service, cameraId).value("heartbeatCount").toInt(), 2, waitMs);
        RemoteCheck unreachable(station.platform());
        unreachable.checkRemoteConn();
        QTRY_COMPARE_WITH_TIMEOUT(station.count(NOTIF_REMOTE_CHECK2), 2, waitMs);
        QCOMPARE(station.last(NOTIF_REMOTE_CHECK).toString(), QString(REMOTE_CHECK_OFF));
    }

    void refusedSignInLeavesTheWindowOpen()
    {
        // A fresh station with nothing stored, so the first alert below can only come from this
        // sign-in.
        Station station(service.serviceHost());
        QPointer<LoginController> login = LoginController::open(station.platform());
        login->form().txtUserName->setText("nobody");
        login->form().txtPassword->setText("wrong");
        login->form().butSignin->click();
        // The form is still reachable through the pointer and its button is enabled again, so the
        // user can try once more.
        QTRY_VERIFY_WITH_TIMEOUT(login->form().butSignin->isEnabled(), waitMs);
        QCOMPARE(station.test.alerts.shown.at(0).message, QString("Login/Registration Error"));
        QVERIFY(station.test.alerts.shown.at(0).informativeText.startsWith("Registration failed: "));
        // A refusal must leave the stored account as it was: not verified, and with the folder
        // still at NEW_INSTALL.
        QVERIFY(!station.test.settings->boolValue(SETTS_VERIFIED));
        QCOMPARE(station.test.settings->text(SETTS_FOLDER), QString(NEW_INSTALL));
        // No successful sign-in closes the window here, so the test deletes it itself while the
        // station it works with still exists.
        delete login->loginWindow();
    }
};

QTEST_MAIN(TestWebHostStation)
#include "tst_WebHostStation.moc"
