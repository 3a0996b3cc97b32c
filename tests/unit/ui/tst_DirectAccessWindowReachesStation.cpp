// A port saved in the direct-access window reaches the running station: the
// immediate heartbeat goes out and the local server listens on the new port.
#include "ControllerHarness.h"

#include "platform/Keys.h"
#include "remote/DirectAccess.h"
#include "remote/MyHTTPServer.h"
#include "ui/NATController.h"
#include "ui_NATWindow.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Keys;

namespace {
// Binding to port 0 lets the system choose an unused port. The probe closes on return, which
// leaves the number for the server under test.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

class TestDirectAccessWindowReachesStation : public QObject {
    Q_OBJECT
private slots:
    void newPortRestartsTheServerAndSendsAHeartbeat()
    {
        ControllerHarness h;
        h.settings().setBool(SETTS_UPNP, false);
        h.startServices();
        MyHTTPServer* server = h.controller->directAccess().localServer().httpServer();
        QVERIFY(server);
        QVERIFY(server->port() != 0);

        NATController window(
            h.test.platform(), [&h] { return h.services.createRemoteCheck(); }, [] { return QString(); });
        window.windowDidBecomeKey();
        const quint16 port = freePort();
        window.form().txtPort->setText(QString::number(port));
        window.save();

        QCOMPARE(h.settings().intValue(SETTS_HTTP_PORT), int(port));
        QVERIFY(h.services.journal.calls.contains("Heartbeat.saveSettingsHeartbeat"));
        QCOMPARE(h.controller->directAccess().localServer().httpServer()->port(), port);

        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(5000));
        client.write("GET /test.cgi HTTP/1.1\r\nHost: station\r\n\r\n");
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += client.readAll()).endsWith("OK"), 5000);
        QVERIFY(answer.startsWith("HTTP/1.1 200"));
    }
};

// The window needs a full GUI application, so the guiless main of the service tests won't do.
QTEST_MAIN(TestDirectAccessWindowReachesStation)
#include "tst_DirectAccessWindowReachesStation.moc"
