// ctest-wrapper: @CMAKE_CURRENT_SOURCE_DIR@/integration/app/loopback-only
// The built program broadcasting to the station service, with its port
// mapping on, ended by SIGTERM as systemd or a logout ends it: it ends with
// status 0 and its camera list saved, without waiting for a router that has
// not answered. The test runs in a network namespace of its own with loopback
// only (needs root; skipped otherwise), so no real router is ever asked.
#include "StationBinary.h"
#include "StationServiceProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// A file that cannot be opened gives an empty array, so a missing settings file shows up as a
// failed content check in the caller.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestStationStopWhileBroadcasting : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the test function; a skip or a failure here keeps the station
    // from being started at all.
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("ZELVANOR_NO_NETNS"))
            QSKIP("stop test skipped: a network namespace of its own needs root");
        QProcess routes;
        // The isolation is checked, not assumed: with loopback only there is no default route and
        // ip prints nothing. One line of output, or no ip program to run, fails the test.
        routes.start(QStringLiteral("ip"), { "route", "show", "default" });
        QVERIFY(routes.waitForFinished(10000));
        QCOMPARE(routes.readAllStandardOutput(), QByteArray());
    }

    void sigtermEndsABroadcastingStationWithItsCamerasSaved()
    {
        StationServiceProcess service;
        QVERIFY2(service.start(), qPrintable(service.error()));
        const QStringList account
            = service.registerAndSignIn(QStringLiteral("stopper"), QStringLiteral("pwstop42"));
        // The fourth item goes into the command below as cam; value(3) of a shorter list would
        // silently be an empty string.
        QVERIFY2(account.size() == 4, qPrintable(service.output()));

        QTemporaryDir directory;
        const QString settingsFile = directory.filePath(QStringLiteral("station.conf"));
        const QString passwordFile = directory.filePath(QStringLiteral("password"));
        const QString written = service.writeStationFiles(
            settingsFile, passwordFile, QStringLiteral("stopper"), QStringLiteral("pwstop42"), account);
        QVERIFY2(written.isEmpty(), qPrintable(written));
        StationBinary station(settingsFile, directory.filePath(QStringLiteral("logs")));
        station.setPortMapping(true);
        QVERIFY(station.start({ "--test-camera", "--service-host", service.serviceHost(), "--xmpp-port",
            QString::number(service.ports().xmpp), "--xmpp-ca", service.caFile(), "--password-file",
            passwordFile }));
        // The command travels over XMPP, so it is posted only once the station has signed in
        // there.
        QVERIFY2(
            station.waitForLine(QStringLiteral("Jabber: didAuthenticate")), qPrintable(station.output()));
        // A reply that is not a JSON object parses to an empty one, whose "sent" reads as false
        // and fails the check below.
        const QJsonObject sent = QJsonDocument::fromJson(
            service
                .postForm(QStringLiteral("/api/command"),
                    "road=xmpp&command=startbroadcasting&cam=" + account.value(3).toUtf8())
                .body)
                                     .object();
        QVERIFY(sent.value(QStringLiteral("sent")).toBool());
        // Waiting for a finished image request makes the signal arrive during a running broadcast,
        // not during its start.
        QVERIFY2(station.waitForLine(QStringLiteral("LiveImage: requestFinished: OK")),
            qPrintable(station.output()));

        station.signal(SIGTERM);
        QVERIFY2(station.waitForFinished(), qPrintable(station.output()));
        // Checked before the status because QProcess gives a meaningful exit code only for a
        // process that was not ended by a crash or signal.
        QVERIFY2(station.exitedNormally(), qPrintable(station.output()));
        QCOMPARE(station.exitCode(), 0);
        QVERIFY(station.output().contains(
            QStringLiteral("MainController: windowWillClose: saving camera data.")));
        // The line above announces the save but not its result, so the failure message and the
        // file itself are checked too.
        QVERIFY2(!station.output().contains(QStringLiteral("could not save")), qPrintable(station.output()));
        const QByteArray saved = contentsOf(settingsFile);
        QVERIFY2(saved.contains("SETTS_DEVICE_STATES=0") && saved.contains("SETTS_DEVICES=Test Pattern")
                && saved.contains("zelvanor:test-pattern"),
            saved);
    }
};

QTEST_GUILESS_MAIN(TestStationStopWhileBroadcasting)
#include "tst_StationStopWhileBroadcasting.moc"
