// The controller's direct-access wiring: the bus names reach DirectAccess,
// the mapper's events count only from the shared mapper, and the local server
// serves the controller's frame.
#include "ControllerHarness.h"
#include "LogCapture.h"
#include "RawHttpClient.h"
#include "TestFrames.h"

#include "platform/Keys.h"
#include "remote/DirectAccess.h"
#include "remote/MyHTTPServer.h"

#include <QTcpServer>
#include <QtTest>

using Status = PortMapping::Status;

// The shared harness is already started when a test begins. A test whose cameras or settings must
// be stored before start() builds its own instead, as aNewPortIsCheckedOnceTheHeartbeatAnnouncedIt
// does.
class TestMainControllerDirectAccess : public QObject {
    Q_OBJECT
    std::unique_ptr<ControllerHarness> harness;

    // Counts the calls noted in the journal, not the results of checks, so a check begun twice for
    // one change shows up as 2.
    int checksStarted() const { return harness->services.journal.count("RemoteCheck.checkRemoteConn"); }

private slots:
    void init()
    {
        harness = std::make_unique<ControllerHarness>();
        harness->start();
    }
    // Destroys the controller together with its server, so that no listening port or bus observer
    // reaches into the next test.
    void cleanup() { harness.reset(); }

    void signInStartsTheServerAndMapsItsPort()
    {
        harness->settings().setBool(Keys::SETTS_VERIFIED, true);
        harness->post(Keys::NOTIF_VERIFIED);
        harness->post(Keys::NOTIF_LAUNCHED);
        MyHTTPServer* server = harness->controller->directAccess().localServer().httpServer();
        QVERIFY(server && server->isListening());
        // The port is known only at run time, so the expected call is built from the server
        // itself. The same number fills both places: port 5000 would give "add 5000 5000".
        QCOMPARE(harness->portMapper.calls, QStringList { QStringLiteral("add %1 %1").arg(server->port()) });
        // The port in use is also written back to the settings, where it has to match the one
        // being listened on.
        QCOMPARE(harness->settings().intValue(Keys::SETTS_HTTP_PORT), int(server->port()));
    }

    void aNewPortIsCheckedOnceTheHeartbeatAnnouncedIt()
    {
        ControllerHarness h;
        h.saveCameras({ "Front" });
        // With this setting off the mapper is left out, so the check counted at the end comes from
        // the heartbeat's answer.
        h.settings().setBool(Keys::SETTS_UPNP, false);
        h.start();
        h.post(Keys::NOTIF_VERIFIED);
        h.post(Keys::NOTIF_LAUNCHED);
        MyHTTPServer* server = h.controller->directAccess().localServer().httpServer();
        QVERIFY(server && server->isListening());
        const auto checks = [&h] { return h.services.journal.count("RemoteCheck.checkRemoteConn"); };
        QCOMPARE(checks(), 0);
        // The heartbeat is created only when discovery is answered; before this call lastHeartbeat
        // has nothing to offer. No check has begun by then, although the server is already
        // listening.
        h.answerDiscovery();
        QVERIFY(h.services.lastHeartbeat && h.services.lastHeartbeat->answeredHandler);
        // Plays the service's reply by hand, naming the port it has heard of. This is what
        // releases the waiting check.
        h.services.lastHeartbeat->answeredHandler(server->port());
        QCOMPARE(checks(), 1);
    }

    // The forward changes within the mapper's work: one check for both events.
    void sharedMapperWorkStartsOneCheck()
    {
        // Port 0 lets the system pick a free port. It must be read before close(), because a
        // closed QTcpServer reports port 0.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::Any, 0));
        const int port = probe.serverPort();
        probe.close();
        harness->settings().setValue(Keys::SETTS_HTTP_PORT, port);
        harness->controller->directAccess().startHTTPServer();
        harness->portMapper.external = "203.0.113.7";
        LogCapture log;
        // One call on the fake plays the whole piece of work: the log lines below show its start,
        // the change of the forward and its end.
        harness->portMapper.finishWork(harness->portMapper.lastMapping(), Status::Mapped);
        QVERIFY(log.contains("MainController: portMappingDidStartWork"));
        QVERIFY(log.contains(QStringLiteral("MainController: portMappingDidChange: %1 -> %1").arg(port)));
        QVERIFY(log.contains(
            QStringLiteral("MainController: portMappingDidFinish: Mapping success = see://203.0.113.7:%1")
                .arg(port)));
        QCOMPARE(checksStarted(), 1);
        QVERIFY(harness->controller->directAccess().reachability().remoteCheck());
    }

    void otherSendersWorkIsIgnored()
    {
        // The bus identifies a sender by its address, so any variable other than the shared mapper
        // can stand for a foreign one.
        int otherMapper = 0;
        harness->test.bus.post(Keys::PORT_MAPPER_DID_FINISH_WORK, {}, &otherMapper);
        harness->test.bus.post(Keys::PORT_MAPPER_DID_START_WORK, {}, &otherMapper);
        QCOMPARE(checksStarted(), 0);
    }

    void reachabilityOutcomeReachesLampSettingAndHeartbeat()
    {
        harness->settings().setBool(Keys::SETTS_VERIFIED, true);
        harness->post(Keys::NOTIF_REMOTE_CHECK, QStringLiteral("REMOTE_CHECK_ON"));
        QVERIFY(harness->view.directStatus);
        QVERIFY(harness->settings().boolValue(Keys::SETTS_REMOTE_ON));
        // Going back to off shows that lamp and setting follow each outcome and are not just set
        // once.
        harness->post(Keys::NOTIF_REMOTE_CHECK, QStringLiteral("REMOTE_CHECK_OFF"));
        QVERIFY(!harness->view.directStatus);
        QVERIFY(!harness->settings().boolValue(Keys::SETTS_REMOTE_ON));
    }

    void portChangeRestartsTheServer()
    {
        harness->settings().setBool(Keys::SETTS_UPNP, false);
        harness->controller->directAccess().startHTTPServer();
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::Any, 0));
        const quint16 next = probe.serverPort();
        probe.close();
        harness->settings().setValue(Keys::SETTS_HTTP_PORT, int(next));
        // The notification carries no port, so the new number has to be in the settings before it
        // is posted.
        harness->post(Keys::NOTIF_CHANGE_SERVER_PORT);
        QCOMPARE(harness->controller->directAccess().localServer().httpServer()->port(), next);
        // Both ports are new to the service: the check waits for a heartbeat announcing one.
        QCOMPARE(checksStarted(), 0);
        // Called directly because this test never starts the services and so has no heartbeat to
        // answer.
        harness->controller->directAccess().heartbeatAnswered(next);
        QCOMPARE(checksStarted(), 1);
    }

    void serverServesTheControllersFrame()
    {
        harness->settings().setBool(Keys::SETTS_UPNP, false);
        harness->controller->directAccess().startHTTPServer();
        MyHTTPServer* server = harness->controller->directAccess().localServer().httpServer();
        RawHttpClient viewer(server->port());
        // Until a frame has been swapped in there is nothing to serve, and the server answers 404.
        QVERIFY(viewer.get("/").startsWith("HTTP/1.1 404 "));
        FrameSource& frames = harness->controller->frameSource();
        frames.currentFrame().swap(TestFrames::gradient(320, 240));
        // The blank line ends the headers. What follows must be the frame source's JPEG byte for
        // byte, not a second encoding of the same picture.
        QVERIFY(viewer.get("/").endsWith("\r\n\r\n" + *frames.currentJpeg()));
    }
};

QTEST_MAIN(TestMainControllerDirectAccess)
#include "tst_MainControllerDirectAccess.moc"
