// zelvanor --diagnose run inside the router lab's LAN namespace, against
// miniupnpd reporting a shared (carrier-grade NAT), a private or a public
// Internet address: the real port mapping runs, and the router line says
// whether viewers can come in directly. No station service is reachable from
// the LAN (its web host is a closed loopback port there), so only the router
// and reachability lines matter here.
#include "RouterLab.h"
#include "StationBinary.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The verb promises to end within 45 s.
constexpr int diagnoseTimeoutMs = 50000;

// The complete line expected for a shared address, so a change of wording in the program must be
// made here as well.
QString sharedText(const QString& address)
{
    return QStringLiteral(
        "warn router: the router's own Internet address %1 is shared by the provider (carrier-grade "
        "NAT); viewers on the Internet cannot reach this computer directly")
        .arg(address);
}

// Differs from the shared case in the cause it names; the conclusion for viewers is the same.
QString privateText(const QString& address)
{
    return QStringLiteral(
        "warn router: the router's own Internet address %1 is a private address, so a second router "
        "stands in front of it; viewers on the Internet cannot reach this computer directly")
        .arg(address);
}

// Picks a line by its second word: "warn router: the router's ..." gives "router:", compared with
// the area plus a colon. A missing area gives a null string, which fails the comparison.
QString lineOf(const QStringList& lines, const QString& area)
{
    for (const QString& line : lines) {
        if (line.section(' ', 1, 1) == area + QLatin1Char(':'))
            return line;
    }
    return {};
}
} // namespace

class TestDiagnoseRouterAddress : public QObject {
    Q_OBJECT

private slots:
    // A skip in initTestCase skips the whole class, so a machine that cannot run the lab reports a
    // reason and no failure.
    void initTestCase()
    {
        const QString reason = RouterLab::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(QStringLiteral("router test skipped: %1").arg(reason)));
    }

    // Both bad address kinds are read over each protocol separately, since NAT-PMP and UPnP have
    // their own ways of asking for the external address. Each row has its own port, so a forward
    // left by one row cannot pass for that of another.
    void routerLineNamesTheAddress_data()
    {
        QTest::addColumn<bool>("natPmp");
        QTest::addColumn<bool>("upnp");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("router");
        const QString shared = QStringLiteral("100.64.3.7");
        const QString privateAddress = QStringLiteral("10.1.2.3");
        const QString publicAddress = RouterLab::defaultExternalAddress();
        QTest::newRow("shared address over NAT-PMP")
            << true << false << shared << 18091 << sharedText(shared);
        QTest::newRow("shared address over UPnP") << false << true << shared << 18092 << sharedText(shared);
        QTest::newRow("private address over NAT-PMP")
            << true << false << privateAddress << 18093 << privateText(privateAddress);
        QTest::newRow("private address over UPnP")
            << false << true << privateAddress << 18094 << privateText(privateAddress);
        // Both protocols are offered here, and the external port must equal the local one, 18095.
        QTest::newRow("public address")
            << true << true << publicAddress << 18095
            << QStringLiteral("ok router: port 18095 forwarded as external port 18095 at %1")
                   .arg(publicAddress);
    }
    void routerLineNamesTheAddress()
    {
        QFETCH(bool, natPmp);
        QFETCH(bool, upnp);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, router);
        RouterLab::Options options;
        options.natPmp = natPmp;
        options.upnp = upnp;
        options.externalAddress = address;
        // Declared before the process and its guard, so it is destroyed after them: the router
        // outlives the program that talks to it.
        RouterLab lab(options);
        QString error;
        QVERIFY2(lab.setUp(&error), qPrintable(error));

        QTemporaryDir directory;
        const QString settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
        {
            // The block closes the store before the program opens the file.
            SettingsStore fixture(settingsFile);
            fixture.setBool(Keys::SETTS_FIRST_RUN, false);
            fixture.setValue(Keys::SETTS_HTTP_PORT, port);
            fixture.flush();
        }
        const QProcessEnvironment environment = StationBinary::noDesktop();
        QProcess diagnose;
        diagnose.setProcessEnvironment(environment);
        // The result is a full command line: its first entry is the program to start and the rest
        // are the arguments.
        const QStringList command = lab.inLan(StationBinary::binaryPath(),
            { "--diagnose", "--settings", settingsFile, "--log-dir",
                directory.filePath(QStringLiteral("logs")), "--service-host", "127.0.0.1:1" });
        diagnose.start(command.first(), command.mid(1));
        QVERIFY(diagnose.waitForStarted());
        // A failing QVERIFY returns from the function at once. The guard then stops a program
        // still running, before the temporary directory and the lab go away.
        const auto stop = qScopeGuard([&diagnose] {
            if (diagnose.state() != QProcess::NotRunning) {
                diagnose.kill();
                diagnose.waitForFinished();
            }
        });
        // waitForFinished also returns false on a timeout, and the guard then kills the process.
        QVERIFY2(diagnose.waitForFinished(diagnoseTimeoutMs), "--diagnose did not end");
        const QStringList lines
            = QString::fromUtf8(diagnose.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Reading the output empties QProcess's buffers, so both streams are kept here for the
        // failure messages below.
        const QString details = lines.join('\n') + '\n' + QString::fromUtf8(diagnose.readAllStandardError());

        // Printed ahead of the comparison, because a failing QCOMPARE leaves the function and the
        // router's log would be lost.
        if (lineOf(lines, "router") != router)
            qWarning().noquote() << details << "\nrouter log:\n" << lab.routerLog();
        QCOMPARE(lineOf(lines, "router"), router);
        // The service's check ran, so the router did forward the port.
        QVERIFY2(lineOf(lines, "reachability")
                == QStringLiteral("warn reachability: the service could not reach port %1 from the Internet")
                       .arg(port),
            qPrintable(details));
        // The run withdraws its forward as it ends.
        QVERIFY2(!lab.forwards(port), qPrintable(lab.routerLog()));
    }
};

// The program under test is a separate process, so the test itself needs no display, just a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestDiagnoseRouterAddress)
#include "tst_DiagnoseRouterAddress.moc"
