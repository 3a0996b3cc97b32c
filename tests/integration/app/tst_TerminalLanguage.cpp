// The real program speaks the locale's language in the terminal (its help,
// its errors, Qt's own command-line errors, the --diagnose report) while its
// log lines stay English; with no translation for the locale it speaks English.
#include "StationBinary.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The status stays -1 and both texts stay empty when the program does not finish in time; no test
// expects -1, so such a run cannot pass.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run runIn(const QString& language, const QStringList& arguments)
{
    QProcessEnvironment environment = StationBinary::noDesktop();
    // These three take precedence over LANG when the message language is chosen. One left over
    // from the tester's own session would override the language under test.
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    environment.insert(QStringLiteral("LANG"), language);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(StationBinary::binaryPath(), arguments);
    Run run;
    // On a timeout the early return destroys the QProcess, which kills the program if it is still
    // running.
    if (!program.waitForFinished(60000))
        return run;
    run.status = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}
} // namespace

class TestTerminalLanguage : public QObject {
    Q_OBJECT
    QTemporaryDir directory;

    // Keeps each run away from the user's own settings and logs. The list is a copy, and the added
    // options come after the test's own arguments.
    QStringList onOwnFiles(QStringList arguments) const
    {
        return arguments << QStringLiteral("--settings") << directory.filePath(QStringLiteral("z.conf"))
                         << QStringLiteral("--log-dir") << directory.filePath(QStringLiteral("logs"));
    }

private slots:
    void messagesFollowTheLocale_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help, German")
            << "de_DE.UTF-8" << QStringList { "--help" } << 0 << "Aufruf: zelvanor [Optionen]"
            << "";
        QTest::newRow("help, English")
            << "C.UTF-8" << QStringList { "--help" } << 0 << "Usage: zelvanor [options]"
            << "";
        QTest::newRow("help, a language without translation")
            << "fr_FR.UTF-8" << QStringList { "--help" } << 0 << "Usage: zelvanor [options]"
            << "";
        QTest::newRow("Qt's own error, German") << "de_DE.UTF-8" << QStringList { "--bogus" } << 2 << ""
                                                << "zelvanor: Unbekannte Option 'bogus'.";
        // The blank is the option's value. Without it the parser would take the --settings that
        // onOwnFiles() appends as the user name, and this error would not come up.
        QTest::newRow("our error, German") << "de_DE.UTF-8" << QStringList { "--sign-in", " " } << 2 << ""
                                           << "zelvanor: --sign-in braucht den Benutzernamen des Kontos";
        // The expected text has the rejected name between German quotation marks, so it also
        // covers the inserted argument and the UTF-8 decoding in runIn().
        QTest::newRow("a verb, German")
            << "de_DE.UTF-8" << QStringList { "--test-camera", "--use-camera", "nosuch" } << 2 << ""
            << "zelvanor: keine Kamera „nosuch“ vorhanden. Die vorhandenen Kameras:";
    }
    void messagesFollowTheLocale()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = runIn(language, onOwnFiles(arguments));
        // Compared first, so a run that timed out is reported as -1 against the expected status,
        // not as a missing text.
        QCOMPARE(run.status, status);
        // The text is searched in the whole output; only the failure message is cut to 300
        // characters.
        QVERIFY2(run.out.contains(out), qPrintable(run.out.left(300)));
        QVERIFY2(run.err.contains(err), qPrintable(run.err.left(300)));
    }

    // The report is German; its machine-readable start and the log lines are not.
    void diagnoseReportsInGermanAndLogsInEnglish()
    {
        // Port 1 on loopback normally has no listener, so the connection is refused at once and
        // the report gets a predictable failure without any outside network.
        const Run run = runIn(QStringLiteral("de_DE.UTF-8"),
            onOwnFiles({ QStringLiteral("--diagnose"), QStringLiteral("--no-port-mapping"),
                QStringLiteral("--service-host"), QStringLiteral("127.0.0.1:1"),
                QStringLiteral("--log-level"), QStringLiteral("error") }));
        // A failed diagnosis ends with 1, which tells it apart from the 2 of the rejected command
        // lines above.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains(QStringLiteral("fail service: nicht angemeldet:")), qPrintable(run.out));
        // The network error's own wording is part of the match, so a log line that is English only
        // up to the reason fails.
        QVERIFY2(run.err.contains(QStringLiteral("GetServers: requestFailed: Request for servers failed - "
                                                 "Connection refused")),
            qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestTerminalLanguage)
#include "tst_TerminalLanguage.moc"
