// zelvanor --diagnose as a user runs it, with no display and no keyring,
// against the station service: XMPP up or its port closed, the saved camera
// present or not. The report has one line per area in a fixed order and the
// status says whether any line failed.
#include "StationBinary.h"
#include "StationServiceProcess.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The status stays -1 unless the program exits normally, so a crash or a time-out can match
// neither the 0 nor the 1 the tests expect.
struct Run {
    int status = -1;
    QStringList lines;
    QString err;
};

QString program()
{
    return QStringLiteral(ZELVANOR_BINARY_DIR "/zelvanor");
}

// Starts the program without a desktop and gathers its output once it has ended. After a time-out
// it is killed and waited for, so that no live process is left when the QProcess is destroyed; the
// result is then -1 with no lines.
Run run(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(StationBinary::noDesktop());
    process.start(program(), arguments);
    Run result;
    // The verb promises to end within 45 s.
    if (!process.waitForFinished(50000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Skipping empty parts drops the piece after the final newline, so lines.last() is the privacy
    // row and not an empty string.
    result.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// A loopback port that nothing listens on once this returns.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. The number is read while the probe still listens;
    // its destructor then closes the port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Finds a row by its second word: "ok camera: Test Pattern ..." gives "camera:", which is compared
// with the area plus a colon. A missing row gives an empty string, which fails the callers'
// startsWith and QCOMPARE checks.
QString lineOf(const Run& run, const QString& area)
{
    for (const QString& line : run.lines) {
        if (line.section(' ', 1, 1) == area + QLatin1Char(':'))
            return line;
    }
    return {};
}
} // namespace

// The account, the password file and the saved camera are made once. The tests then differ only in
// the XMPP port and in whether the test camera is offered.
class TestDiagnose : public QObject {
    Q_OBJECT

    StationServiceProcess service;
    QTemporaryDir directory;
    QString passwordFile;
    quint16 xmppPort = 0;

    QString settingsFile() const { return directory.filePath(QStringLiteral("Zelvanor.conf")); }
    // Writes the port into the shared settings file before each run, so no test inherits the port
    // another one left there.
    Run diagnose(bool camera, quint16 port)
    {
        {
            // The inner scope ends this store before the program opens the same file.
            SettingsStore fixture(settingsFile());
            fixture.setValue(QStringLiteral("Configuration/xmppPort"), port);
            fixture.flush();
        }
        QStringList arguments { "--diagnose", "--settings", settingsFile(), "--log-dir",
            directory.filePath("logs"), "--password-file", passwordFile, "--no-port-mapping" };
        // Without this flag the camera saved in the settings is not there to be opened, which is
        // the case cameraAbsent needs.
        if (camera)
            arguments << "--test-camera";
        return run(arguments);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        const QString password = QStringLiteral("s3cretPw42");
        const QStringList account = service.registerAndSignIn(QStringLiteral("doctor"), password);
        // Fields 1, 2 and 3 are read below as user id, folder and camera id. A failure here also
        // keeps the tests from running.
        QCOMPARE(account.size(), 4);
        passwordFile = directory.filePath(QStringLiteral("password"));
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(password.toUtf8()) > 0);
        // Closing writes out QFile's buffer, so the program finds the whole password.
        file.close();
        // The program ends with status 2 when the group or others may read this file.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        {
            SettingsStore fixture(settingsFile());
            fixture.setBool(Keys::SETTS_VERIFIED, true);
            fixture.setBool(Keys::SETTS_FIRST_RUN, false);
            fixture.setValue(Keys::SETTS_USERNAME, QStringLiteral("doctor"));
            fixture.setValue(Keys::SETTS_USER_ID, account.value(1));
            fixture.setValue(Keys::SETTS_FOLDER, account.value(2));
            fixture.setValue(Keys::SETTS_CAM_ID, account.value(3));
            fixture.setValue(Keys::SETTS_HTTP_PORT, 0);
            fixture.setValue(QStringLiteral("Configuration/serviceHost"), service.serviceHost());
            fixture.setValue(QStringLiteral("Configuration/xmppCa"), service.caFile());
            fixture.flush();
        }
        // The program's own verb saves the camera, so the fixture need not know how a camera is
        // stored.
        QProcess useCamera;
        useCamera.setProcessEnvironment(StationBinary::noDesktop());
        useCamera.start(
            program(), { "--use-camera", "Test Pattern", "--test-camera", "--settings", settingsFile() });
        QVERIFY(useCamera.waitForFinished(20000));
        QCOMPARE(useCamera.exitCode(), 0);
        xmppPort = service.ports().xmpp;
    }

    void allWellButTheRouter()
    {
        // The router and reachability rows are warnings here and the status must still be 0: only
        // a failed row changes it.
        const Run result = diagnose(true, xmppPort);
        QVERIFY2(result.status == 0, qPrintable(result.lines.join('\n') + result.err));
        QStringList areas;
        for (const QString& line : result.lines)
            areas << line.section(' ', 1, 1).chopped(1);
        // Comparing the whole list catches a missing, added or moved row alike.
        QCOMPARE(areas,
            QStringList({ "settings", "keyring", "service", "servers", "xmpp", "camera", "local-server",
                "router", "reachability", "privacy" }));
        QCOMPARE(result.lines.last(), QStringLiteral("ok privacy: the pause switch is off"));
        for (const char* area : { "settings", "keyring", "service", "servers", "xmpp", "local-server" })
            QVERIFY2(lineOf(result, area).startsWith("ok "), qPrintable(lineOf(result, area)));
        QCOMPARE(lineOf(result, "camera"), QStringLiteral("ok camera: Test Pattern is delivering frames"));
        QCOMPARE(lineOf(result, "router"),
            QStringLiteral("warn router: not checked: port mapping is off (--no-port-mapping)"));
        QVERIFY(lineOf(result, "reachability").startsWith("warn reachability: not checked"));
    }

    void xmppPortClosed()
    {
        const quint16 port = closedPort();
        const Run result = diagnose(true, port);
        QCOMPARE(result.status, 1);
        QCOMPARE(lineOf(result, "xmpp"),
            QStringLiteral("fail xmpp: cannot connect to %1:%2 (connection refused)")
                .arg(service.xmppDomain())
                .arg(port));
        // One failed row must not stop the checks of the other areas.
        for (const char* area : { "service", "camera", "local-server" })
            QVERIFY2(lineOf(result, area).startsWith("ok "), qPrintable(lineOf(result, area)));
        QVERIFY(lineOf(result, "router").startsWith("warn "));
    }

    void cameraAbsent()
    {
        const Run result = diagnose(false, xmppPort);
        QCOMPARE(result.status, 1);
        // Only the start is compared, since the reason in the parentheses is left open.
        QVERIFY2(lineOf(result, "camera").startsWith("fail camera: Test Pattern is unavailable ("),
            qPrintable(lineOf(result, "camera")));
        QVERIFY(lineOf(result, "xmpp").startsWith("ok "));
    }
};

QTEST_GUILESS_MAIN(TestDiagnose)
#include "tst_Diagnose.moc"
