// The station service's XMPP bookkeeping when a station's stream is cut the
// way a lost network cuts it (the service keeps a half-open stream) and the
// station signs in again under the same address: the station stays online
// and commands reach the new stream.
#include "StationServiceProcess.h"
#include "TcpRelay.h"

#include <QJsonArray>
#include <QSslCertificate>
#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QXmppMessage.h>
#include <QtTest>

class TestStationServiceXmppStreams : public QObject {
    Q_OBJECT
private:
    StationServiceProcess service;
    QStringList account; // OK, user id, folder, camera id

    QXmppConfiguration configuration(quint16 port) const
    {
        QXmppConfiguration settings;
        settings.setJid(QStringLiteral("carla@localhost/") + account.value(3));
        settings.setPassword(QStringLiteral("pw9"));
        settings.setHost(QStringLiteral("127.0.0.1"));
        settings.setPort(port);
        settings.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
        settings.setCaCertificates(QSslCertificate::fromPath(service.caFile()));
        settings.setAutoReconnectionEnabled(false);
        return settings;
    }
    QJsonObject xmppState() const
    {
        return service.state().value("stations").toArray().at(0).toObject().value("xmpp").toObject();
    }
    QJsonObject command(const QByteArray& form) const
    {
        const auto reply = service.postForm(
            QStringLiteral("/api/command"), "cam=" + account.value(3).toUtf8() + '&' + form);
        return QJsonDocument::fromJson(reply.body).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        account = service.registerAndSignIn(QStringLiteral("carla"), QStringLiteral("pw9"));
        QCOMPARE(account.size(), 4);
    }

    void aStreamCutAndSignedInAgainStaysOnline()
    {
        TcpRelay relay(service.ports().xmpp);
        QXmppClient station;
        QStringList bodies;
        connect(&station, &QXmppClient::messageReceived, this,
            [&bodies](const QXmppMessage& message) { bodies << message.body(); });
        station.connectToServer(configuration(relay.port()));
        QTRY_VERIFY_WITH_TIMEOUT(station.isAuthenticated(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(xmppState().value("online").toBool(), 10000);

        relay.cutClients();
        QTRY_VERIFY_WITH_TIMEOUT(!station.isConnected(), 10000);
        QCOMPARE(relay.openServerSides(), 1); // the service has not noticed

        station.connectToServer(configuration(relay.port()));
        QTRY_VERIFY_WITH_TIMEOUT(station.isAuthenticated(), 20000);
        // The new stream replaces the old one, which the service then closes.
        QTRY_COMPARE_WITH_TIMEOUT(relay.openServerSides(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(xmppState().value("online").toBool(), 10000);
        QTest::qWait(300);
        QVERIFY(xmppState().value("online").toBool());
        QCOMPARE(xmppState().value("jid").toString(), QStringLiteral("carla@localhost/") + account.value(3));

        const QJsonObject answer = command("command=stopbroadcasting&road=xmpp");
        QVERIFY2(answer.value("sent").toBool(), qPrintable(answer.value("detail").toString()));
        QTRY_COMPARE_WITH_TIMEOUT(
            bodies, QStringList { QStringLiteral("stopbroadcasting|") + account.value(3) }, 10000);

        // The last stream's end still takes the station offline.
        station.disconnectFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(!xmppState().value("online").toBool(), 10000);
    }
};

QTEST_GUILESS_MAIN(TestStationServiceXmppStreams)
#include "tst_StationServiceXmppStreams.moc"
