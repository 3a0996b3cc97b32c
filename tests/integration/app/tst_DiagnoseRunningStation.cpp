// zelvanor --diagnose beside a station running on the same settings file, with
// windows (offscreen) and headless: it prints the running station's own report
// and exit status, and the station stays signed in to XMPP and keeps its port.
// The XMPP server is a real prosody, which ends the older of two sessions on
// one address with a conflict, as the service's server does.
#include "ProsodyServer.h"
#include "StationBinary.h"
#include "StationServiceProcess.h"

#include "app/DiagnoseCommand.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
using Run = StationBinary::Run;

// Puts the verb before the caller's arguments and allows 50 s for the run.
Run diagnose(const QStringList& arguments)
{
    return StationBinary::runToEnd(QStringList { "--diagnose" } + arguments, 50000);
}

// Takes the whole report as one text. The empty piece after the last newline does no harm, because
// its second word can never equal an area with a colon.
QString lineOf(const QString& report, const QString& area)
{
    for (const QString& line : report.split('\n')) {
        if (line.section(' ', 1, 1) == area + QLatin1Char(':'))
            return line;
    }
    return {};
}

// Looked for in the station's log after the run: it would show that a second session had taken the
// station's address.
const QString conflict = QStringLiteral("another client signed in with the same address");
} // namespace

// The service and the XMPP server are started once for both rows, while init() rewrites the
// settings file for each.
class TestDiagnoseRunningStation : public QObject {
    Q_OBJECT

    StationServiceProcess service;
    ProsodyServer xmpp;
    QTemporaryDir directory;
    QString passwordFile;
    // Kept from the one sign-in in initTestCase(), because init() needs its ids again for every
    // row.
    QStringList account;

    QString settingsFile() const { return directory.filePath(QStringLiteral("Zelvanor.conf")); }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        const QString password = QStringLiteral("runningPw31");
        account = service.registerAndSignIn(QStringLiteral("beside"), password);
        QCOMPARE(account.size(), 4);
        passwordFile = directory.filePath(QStringLiteral("password"));
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(password.toUtf8()) > 0);
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY2(xmpp.prepare(), qPrintable(xmpp.error()));
        // The same name and password exist at the service and at prosody, so one password file
        // serves the station for both.
        QVERIFY2(
            xmpp.addUser(QStringLiteral("beside"), service.xmppDomain(), password), qPrintable(xmpp.error()));
        QVERIFY2(xmpp.start(), qPrintable(xmpp.error()));
    }

    // Qt Test calls this before every data row. Removing the file first also drops the camera
    // saved by the row before.
    void init()
    {
        QFile::remove(settingsFile());
        SettingsStore fixture(settingsFile());
        fixture.setBool(Keys::SETTS_VERIFIED, true);
        fixture.setBool(Keys::SETTS_FIRST_RUN, false);
        fixture.setValue(Keys::SETTS_USERNAME, QStringLiteral("beside"));
        fixture.setValue(Keys::SETTS_USER_ID, account.value(1));
        fixture.setValue(Keys::SETTS_FOLDER, account.value(2));
        fixture.setValue(Keys::SETTS_CAM_ID, account.value(3));
        fixture.setValue(Keys::SETTS_HTTP_PORT, 0);
        fixture.setValue(QStringLiteral("Configuration/serviceHost"), service.serviceHost());
        // The port and the CA file are prosody's, while the service host above stays that of the
        // station service.
        fixture.setValue(QStringLiteral("Configuration/xmppPort"), xmpp.port());
        fixture.setValue(QStringLiteral("Configuration/xmppCa"), xmpp.caFile());
        fixture.flush();
    }

    void printsTheRunningStationsReport_data()
    {
        QTest::addColumn<bool>("headless");
        QTest::newRow("with windows") << false;
        QTest::newRow("headless") << true;
    }
    void printsTheRunningStationsReport()
    {
        QFETCH(bool, headless);
        QProcess useCamera;
        useCamera.setProcessEnvironment(StationBinary::noDesktop());
        // Run before the station starts, so that it finds its camera already in the settings.
        useCamera.start(StationBinary::binaryPath(),
            { "--use-camera", "Test Pattern", "--test-camera", "--settings", settingsFile() });
        QVERIFY(useCamera.waitForFinished(20000));
        QCOMPARE(useCamera.exitCode(), 0);

        StationBinary station(settingsFile(), directory.filePath(QStringLiteral("station-logs")));
        QStringList arguments { "--service-host", service.serviceHost(), "--test-camera", "--password-file",
            passwordFile };
        if (headless)
            arguments << "--headless";
        QVERIFY(station.start(arguments));
        // Both log lines are awaited before the report is asked for: a station still signing in
        // could not yet give the xmpp row expected below, and the port is known only from the
        // second line.
        QVERIFY2(station.waitForLine(QStringLiteral("Jabber: didAuthenticate: authentication succeeded")),
            qPrintable(station.output()));
        QVERIFY2(station.waitForLine(QStringLiteral("startHTTPServer: server started on http://")),
            qPrintable(station.output()));
        const QRegularExpression started(QStringLiteral("server started on http://[^:]*:(\\d+)/"));
        const int port = started.match(station.output()).captured(1).toInt();
        QVERIFY(port > 0);
        // Read while the station still runs; the message that names it is checked only after it
        // has ended.
        const qint64 pid = station.pid();

        // The run gets the password file too, so it would have the means to sign in by itself; the
        // log checks below show that it did not.
        const Run result = diagnose(
            { "--settings", settingsFile(), "--log-dir", directory.filePath(QStringLiteral("diagnose-logs")),
                "--password-file", passwordFile, "--no-port-mapping" });
        // The station was not knocked offline: no conflict in its log, and
        // signed in once only.
        QVERIFY(!station.waitForFinished(0));
        // The station is ended before its log is judged, so that the log is complete.
        station.signal(SIGTERM);
        QVERIFY(station.waitForFinished());
        QCOMPARE(station.exitCode(), 0);
        QVERIFY2(!station.output().contains(conflict), qPrintable(station.output()));
        // A station that was dropped and came back would have logged this twice.
        QCOMPARE(
            station.output().count(QStringLiteral("Jabber: didAuthenticate: authentication succeeded")), 1);

        // The report is the station's own: its sign-in and its port.
        QVERIFY2(DiagnoseCommand::statusOfReport(result.out), qPrintable(result.out + result.err));
        // The check above returns from the test when the report gives no status, so the value
        // exists here.
        QCOMPARE(result.status, *DiagnoseCommand::statusOfReport(result.out));
        // One newline for each of the ten areas, so nothing else may be printed on standard
        // output.
        QCOMPARE(result.out.count('\n'), 10);
        // A run with no station beside it words this row "the pause switch is off", so this text
        // tells whose report was printed.
        QCOMPARE(lineOf(result.out, "privacy"), QStringLiteral("ok privacy: not paused"));
        QCOMPARE(
            lineOf(result.out, "xmpp"), QStringLiteral("ok xmpp: signed in; the service's commands arrive"));
        QCOMPARE(lineOf(result.out, "local-server"),
            QStringLiteral("ok local-server: listening on port %1").arg(port));
        // The process id is told on standard error, which keeps standard output to the report
        // alone.
        QVERIFY2(result.err.contains(QStringLiteral("(pid %1)").arg(pid)), qPrintable(result.err));
    }
};

QTEST_GUILESS_MAIN(TestDiagnoseRunningStation)
#include "tst_DiagnoseRunningStation.moc"
