/*
 * Checks how a station's words on the command line become options, and how those options join the
 * settings file to make the configuration. The first tests hand bare argument lists to parse and
 * look at the action, the error text and the port mapping flag. A later one writes a settings
 * file, opens a store on it and passes both to configuration, so one result shows the order of
 * option, file and default. The last sets environment variables, which belong to the whole
 * process, and reads the default paths.
 */
#include "app/CommandLine.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

using Action = CommandLineOptions::Action;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // The lists hold no program name: an empty one already means Run.
    void parses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::newRow("nothing") << QStringList {} << int(Action::Run);
        QTest::newRow("help") << QStringList { "--help" } << int(Action::ShowHelp);
        QTest::newRow("version") << QStringList { "--version" } << int(Action::ShowVersion);
        QTest::newRow("unknown option") << QStringList { "--frobnicate" } << int(Action::Fail);
        QTest::newRow("stray argument") << QStringList { "extra" } << int(Action::Fail);
        QTest::newRow("missing value") << QStringList { "--settings" } << int(Action::Fail);
        // 70000 is above 65535, the highest TCP port, so a number that reads well still fails.
        QTest::newRow("bad port") << QStringList { "--xmpp-port", "70000" } << int(Action::Fail);
        QTest::newRow("pause") << QStringList { "--pause" } << int(Action::Pause);
        QTest::newRow("resume") << QStringList { "--resume", "--settings", "/tmp/s.conf" }
                                << int(Action::Resume);
        QTest::newRow("pause and resume") << QStringList { "--pause", "--resume" } << int(Action::Fail);
        QTest::newRow("pause and diagnose") << QStringList { "--diagnose", "--pause" } << int(Action::Fail);
        // Mixes the two ways of giving a value, "--log-dir=/tmp/logs" in one word and the others
        // in two. None of these options picks another action, so the result stays Run.
        QTest::newRow("every option") << QStringList { "--settings", "/tmp/s.conf", "--log-dir=/tmp/logs",
            "--service-host", "h:1", "--site-host", "s", "--support-email", "e@x", "--xmpp-port", "5223",
            "--xmpp-ca", "/tmp/ca.pem", "--test-camera" }
                                      << int(Action::Run);
    }
    void parses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        const CommandLineOptions options = CommandLine::parse(arguments);
        QCOMPARE(int(options.action), action);
        // Holds both ways: a failed parse must carry an error text, and a successful one must
        // leave it empty.
        QCOMPARE(options.error.isEmpty(), action != int(Action::Fail));
    }

    void portMappingIsOnUnlessTurnedOff()
    {
        QVERIFY(CommandLine::parse({}).portMapping);
        QVERIFY(!CommandLine::parse({ "--no-port-mapping" }).portMapping);
    }

    void optionThenFileThenDefault()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath("Zelvanor.conf");
        {
            // The inner block ends the life of this QSettings, whose destructor writes the values
            // out. Without it the store below could open a file that is not there yet.
            QSettings file(path, QSettings::IniFormat);
            file.setValue("Configuration/serviceHost", "file-host:9000");
            file.setValue("Configuration/siteHost", "file-site");
            file.setValue("Configuration/xmppPort", "5299");
            file.setValue("Configuration/viewerUserName", "viewer");
        }
        SettingsStore settings(path);
        // Only serviceHost is given in both places. The option replaces the file's value whole:
        // the result is "option-host", without the 9000 from "file-host:9000".
        const CommandLineOptions options
            = CommandLine::parse({ "--service-host", "option-host", "--log-dir", "/tmp/l", "--test-camera" });
        const Configuration config = CommandLine::configuration(options, settings);
        QCOMPARE(config.serviceHost, QStringLiteral("option-host"));
        QCOMPARE(config.siteHost, QStringLiteral("file-site"));
        // Neither the options nor the file name a support address, so it must equal that of a
        // fresh Configuration.
        QCOMPARE(config.supportEmail, Configuration().supportEmail);
        // Written to the file as text, it must come back as a number.
        QCOMPARE(config.xmppPort, 5299);
        QCOMPARE(config.viewerUserName, QStringLiteral("viewer"));
        QCOMPARE(config.logDirectory, QStringLiteral("/tmp/l"));
        QVERIFY(config.testCamera);
    }

    void xdgPathsFollowTheEnvironment()
    {
        qputenv("XDG_CONFIG_HOME", "/cfg");
        // The XDG rules want absolute paths, so a relative one counts as unset and the log
        // directory falls back to .local/state under the home directory.
        qputenv("XDG_STATE_HOME", "relative/ignored");
        QCOMPARE(CommandLine::defaultSettingsFile(), QStringLiteral("/cfg/Zelvanor/Zelvanor.conf"));
        QCOMPARE(CommandLine::defaultLogDirectory(), QDir::homePath() + "/.local/state/Zelvanor/logs");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
