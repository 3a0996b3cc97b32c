// A station that boots before its service: the main controller with the real
// service clients (HTTP over loopback, XMPP over TLS) starts while nothing
// listens on the service's ports, and the station service comes up only
// afterwards, on those ports. With no restart the station gets its servers,
// beats, signs in to XMPP and takes a command: on its next try (timers ten
// times faster), or at once when the system reports a network change.
#include "FakeAlerts.h"
#include "FakeMainWindowView.h"
#include "LogCapture.h"
#include "NoRouterPortMapper.h"
#include "ScaledScheduler.h"
#include "SignedInSettings.h"
#include "StationServiceProcess.h"

#include "app/Defaults.h"
#include "app/MainController.h"
#include "app/StationServiceFactory.h"
#include "app/StationState.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/NetworkMonitor.h"
#include "platform/NotificationBus.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "platform/http/StationHttpClient.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The whole station but its windows and its camera.
struct Station {
    QTemporaryDir directory;
    SettingsStore settings { directory.filePath(QStringLiteral("Zelvanor.conf")) };
    MemorySecretStore secrets;
    NotificationBus bus;
    ScaledScheduler scheduler;
    StationHttpClient http;
    FakeAlerts alerts;
    FakeBrowser browser;
    Configuration config;
    NetworkMonitor network;
    FakeMainWindowView view;
    std::unique_ptr<StationServiceFactory> services;
    StationState state;
    NoRouterPortMapper portMapper;
    std::unique_ptr<MainController> controller;

    Station(const StationServiceProcess& service, const QStringList& account, int timeFactor)
        : scheduler(timeFactor)
    {
        settings.setSecretStore(&secrets, QString::fromLatin1(Keys::SETTS_PASSWORD));
        settings.registerDefaults(Defaults::registered());
        SignedInSettings::write(
            settings, config, service, QStringLiteral("early"), QStringLiteral("pw42"), account);
        using namespace Keys;
        settings.setValue(SETTS_DEVICES, QStringList { QStringLiteral("Test Pattern") });
        settings.setValue(SETTS_DEVICE_STATES, QStringList { QStringLiteral("0") });
    }
    // What the application does at launch on a verified settings file.
    void launch()
    {
        const Platform platform { settings, bus, scheduler, http, alerts, browser, config };
        services = std::make_unique<StationServiceFactory>(platform, &network);
        controller = std::make_unique<MainController>(
            MainController::Environment { platform, state, view, *services, portMapper });
        controller->awakeFromNib();
        bus.post(QString::fromLatin1(Keys::NOTIF_VERIFIED));
        bus.post(QString::fromLatin1(Keys::NOTIF_LAUNCHED));
    }
};

int failedDiscoveries(const LogCapture& log)
{
    const QStringList lines = log.lines();
    return int(std::count_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QLatin1String("GetServers: requestFailed: Request for servers failed - "));
    }));
}
} // namespace

class TestStationBeforeService : public QObject {
    Q_OBJECT
private slots:
    void comesOnlineOnceTheServiceIsUp_data()
    {
        QTest::addColumn<bool>("networkChange");
        QTest::newRow("on the next try") << false;
        QTest::newRow("at a network change") << true;
    }
    void comesOnlineOnceTheServiceIsUp()
    {
        QFETCH(bool, networkChange);
        StationServiceProcess service;
        QVERIFY2(
            service.start(StationServiceProcess::portsOutsideEphemeralRange()), qPrintable(service.error()));
        const QStringList account
            = service.registerAndSignIn(QStringLiteral("early"), QStringLiteral("pw42"));
        QCOMPARE(account.size(), 4);
        const QStringList samePorts = service.samePortsArguments();
        service.stop();

        LogCapture log;
        // Real time when the network change is to come before the first retry.
        Station station(service, account, networkChange ? 1 : 10);
        station.launch();
        // Refused while the service is down, and asked again (10 s and 20 s, scaled).
        QTRY_VERIFY_WITH_TIMEOUT(failedDiscoveries(log) >= (networkChange ? 1 : 3), 20000);
        QVERIFY(station.controller->startStage() != StationStart::Stage::Running);

        QVERIFY2(service.start(samePorts), qPrintable(service.error()));
        QCOMPARE(service.samePortsArguments(), samePorts);
        if (networkChange) {
            emit station.network.changed();
            QVERIFY(log.contains(
                "DiscoveryRetry: networkChanged: the network changed, asking for the servers now."));
        }
        auto stationState
            = [&service] { return service.state().value("stations").toArray().at(0).toObject(); };
        QTRY_VERIFY_WITH_TIMEOUT(stationState().value("heartbeatCount").toInt() >= 1, 30000);
        QCOMPARE(station.controller->startStage(), StationStart::Stage::Running);
        // The change, not the 10 s wait, brought the servers.
        if (networkChange)
            QCOMPARE(failedDiscoveries(log), 1);
        QTRY_VERIFY_WITH_TIMEOUT(stationState().value("xmpp").toObject().value("online").toBool(), 30000);
        QCOMPARE(
            stationState().value("heartbeatFields").toObject().value("camID").toString(), account.value(3));

        // The service's commands reach it.
        QTRY_VERIFY_WITH_TIMEOUT(QJsonDocument::fromJson(service
                                                             .postForm(QStringLiteral("/api/command"),
                                                                 "road=xmpp&command=startbroadcasting&cam="
                                                                     + account.value(3).toUtf8())
                                                             .body)
                                     .object()
                                     .value("sent")
                                     .toBool(),
            10000);
        QTRY_VERIFY_WITH_TIMEOUT(station.state.broadcasting, 10000);
        QVERIFY(station.view.status);
    }
};

QTEST_MAIN(TestStationBeforeService)
#include "tst_StationBeforeService.moc"
