// The XMPP session against the station service's own XMPP server: sign-in over
// TLS, commands from the service's page, a wrong password, and a restart of
// the service.
#include "JabberTestStation.h"
#include "LogCapture.h"
#include "StationServiceProcess.h"

#include <QJsonArray>
#include <QtTest>

class TestJabberStationService : public QObject {
    Q_OBJECT
    StationServiceProcess service;
    QStringList account; // OK, user id, folder, camera id

    JabberTestStation::Account stationAccount(const QString& password) const
    {
        return { "kim", password, account.value(3), service.xmppDomain(), service.ports().xmpp,
            service.caFile() };
    }
    bool command(const QByteArray& form) const
    {
        const auto reply = service.postForm(
            QStringLiteral("/api/command"), "road=xmpp&cam=" + account.value(3).toUtf8() + '&' + form);
        return QJsonDocument::fromJson(reply.body).object().value("sent").toBool();
    }
    // The service may learn of the sign-in a moment after the station: retry
    // until it takes the command (bounded).
    bool commandOnceOnline(const QByteArray& form) const
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (command(form))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        // Restarted on its XMPP port later: a port no other test is given meanwhile.
        QVERIFY2(
            service.start(StationServiceProcess::portsOutsideEphemeralRange()), qPrintable(service.error()));
        account = service.registerAndSignIn(QStringLiteral("kim"), QStringLiteral("pw42"));
        QCOMPARE(account.size(), 4);
    }

    void signsInAndRunsTheServicesCommands()
    {
        JabberTestStation station(stationAccount("pw42"));
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 15000);
        QVERIFY(commandOnceOnline("command=changesettings&name=Garden&list=1&secure=1"));
        QTRY_COMPARE_WITH_TIMEOUT(station.host.label, QStringLiteral("Garden"), 10000);
        QVERIFY(station.test.settings->boolValue(Keys::SETTS_SECURE));
        QVERIFY(command("command=startbroadcasting"));
        QTRY_VERIFY_WITH_TIMEOUT(station.host.broadcasting, 10000);
        QVERIFY(command("command=stopbroadcasting"));
        QTRY_VERIFY_WITH_TIMEOUT(!station.host.broadcasting, 10000);
    }

    void wrongPasswordStaysOffline()
    {
        LogCapture log;
        JabberTestStation station(stationAccount("wrong"));
        QTRY_VERIFY_WITH_TIMEOUT(!station.statuses.isEmpty(), 15000);
        QCOMPARE(station.statuses, QList<bool> { false });
        QVERIFY(
            log.contains("Jabber: didNotAuthenticate: authentication failed, invalid user name or password"));
    }

    void comesBackAfterTheServiceRestarts()
    {
        JabberTestStation station(stationAccount("pw42"));
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 15000);
        const quint16 xmppPort = service.ports().xmpp;
        service.stop();
        QTRY_VERIFY_WITH_TIMEOUT(station.statuses.count(false) >= 2, 10000);
        QVERIFY(!station.online());
        QVERIFY2(service.start({ "--xmpp-port", QString::number(xmppPort) }), qPrintable(service.error()));
        QCOMPARE(service.ports().xmpp, xmppPort);
        QTRY_VERIFY_WITH_TIMEOUT(station.online(), 15000);
        QVERIFY(commandOnceOnline("command=startbroadcasting"));
        QTRY_VERIFY_WITH_TIMEOUT(station.host.broadcasting, 10000);
    }
};

QTEST_GUILESS_MAIN(TestJabberStationService)
#include "tst_JabberStationService.moc"
