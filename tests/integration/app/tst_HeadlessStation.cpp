// The real program on a machine with no display and no session bus: the
// set-up verbs, the refusals of a password file, and a headless station that
// signs in to XMPP and sends heartbeats with the password from its file while
// the settings file never holds it.
#include "PrivateDbus.h"
#include "StationBinary.h"
#include "StationServiceProcess.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// For the one test that must keep the station running and so cannot use runToEnd().
QString program()
{
    return StationBinary::binaryPath();
}

using Run = StationBinary::Run;

// Each step runs only if the one before it succeeded, and a short write counts as a failure. The
// permissions come last and are set explicitly, so the umask does not decide them.
bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
        && file.setPermissions(permissions);
}

// The permissions a password file must have to be accepted; the refusal cases add one more reader
// to them.
const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Where a keyring would be asked: no session bus at all, or a session bus of
// the test's own on which no keyring answers.
QProcessEnvironment withoutKeyring(const QString& bus, PrivateDbus& privateBus)
{
    // The caller owns the private bus and passes it by reference, so that the bus goes on running
    // after this returns, for as long as the program under test needs it.
    QProcessEnvironment environment = StationBinary::noDesktop();
    if (bus == QLatin1String("private bus")) {
        // An empty environment stands for a bus that did not start. Callers must check for it
        // before running the program; they then show privateBus.error().
        if (!privateBus.start())
            return {};
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), privateBus.address());
    }
    return environment;
}

// Shared by the two tests about a missing keyring. Only "private bus" is compared for; any other
// value leaves the environment without a bus.
void keyringCases()
{
    QTest::addColumn<QString>("bus");
    QTest::newRow("no session bus") << "no bus";
    QTest::newRow("a session bus without a keyring") << "private bus";
}

// The station service with an account, and a settings file pointing at it.
bool serviceWithAccount(StationServiceProcess& service, const QString& settingsFile, const QString& user,
    const QString& password, QStringList* account = nullptr)
{
    // Returns false at the first step that fails. The settings file is replaced only once the
    // account exists, and it gets the service's addresses but no sign-in, so a test that needs a
    // signed-in station adds that itself.
    if (!service.start())
        return false;
    const QStringList fields = service.registerAndSignIn(user, password);
    if (fields.size() != 4)
        return false;
    if (account)
        *account = fields;
    // Settings left by an earlier test, such as a saved sign-in, would otherwise show through.
    QFile::remove(settingsFile);
    SettingsStore configuration(settingsFile);
    configuration.setValue(QStringLiteral("Configuration/serviceHost"), service.serviceHost());
    configuration.setValue(QStringLiteral("Configuration/xmppPort"), service.ports().xmpp);
    configuration.setValue(QStringLiteral("Configuration/xmppCa"), service.caFile());
    // The result of the write is passed on, so that a caller does not go on with settings that
    // never reached the disk.
    return configuration.flush();
}
} // namespace

// All tests share one directory and one settings file. Those that need a known state remove or
// rewrite the file first, and a new test that depends on its contents must do the same.
class TestHeadlessStation : public QObject {
    Q_OBJECT

    QTemporaryDir directory;
    QString settingsFile() const { return directory.filePath(QStringLiteral("Zelvanor.conf")); }
    // Gives a new list on every call, so a test can append its own arguments without changing
    // those of the others.
    QStringList common() const
    {
        return { "--settings", settingsFile(), "--log-dir", directory.filePath("logs"), "--test-camera",
            "--no-port-mapping" };
    }

private slots:
    void listsTheCameras()
    {
        // A listed camera is one line of three fields with tabs between them: the name, the id
        // that --use-camera also accepts, and a third field. The line is compared whole.
        const Run listed = StationBinary::runToEnd({ "--list-cameras", "--test-camera" });
        QCOMPARE(listed.status, 0);
        QVERIFY2(
            listed.out.split('\n').contains(QStringLiteral("Test Pattern\tzelvanor:test-pattern\tbuilt-in")),
            qPrintable(listed.out));
    }

    // GStreamer without its plugins finds no camera at all.
    void saysWhenNoCameraIsFound()
    {
        // The empty directory replaces both plugin paths. The registry moves there as well,
        // because GStreamer keeps a cache of the plugins it has found and would otherwise use the
        // machine's own.
        QTemporaryDir noPlugins;
        QProcessEnvironment environment = StationBinary::noDesktop();
        environment.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), noPlugins.path());
        environment.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), noPlugins.path());
        environment.insert(
            QStringLiteral("GST_REGISTRY_1_0"), noPlugins.filePath(QStringLiteral("registry.bin")));
        // Without --test-camera, since the built-in camera would make the list non-empty.
        const Run listed = StationBinary::runToEnd({ "--list-cameras" }, 20000, environment);
        QCOMPARE(listed.status, 1);
        QCOMPARE(listed.out, QString());
        // The message belongs on standard error; standard output stays empty for a caller that
        // reads it as a list.
        QVERIFY2(listed.err.contains(QStringLiteral("no camera found")), qPrintable(listed.err));
    }

    // An empty name means that --camera-name is not passed at all, which is how the default name
    // gets tested.
    void savesTheCameraChosenByNameOrId_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("name");
        QTest::newRow("display name") << "Test Pattern" << QString();
        QTest::newRow("stable id, own name") << "zelvanor:test-pattern"
                                             << "Porch";
    }
    void savesTheCameraChosenByNameOrId()
    {
        QFETCH(QString, camera);
        QFETCH(QString, name);
        QFile::remove(settingsFile());
        QStringList arguments = common() << "--use-camera" << camera;
        if (!name.isEmpty())
            arguments << "--camera-name" << name;
        const Run used = StationBinary::runToEnd(arguments);
        QCOMPARE(used.status, 0);
        SettingsStore stored(settingsFile());
        // The first row passes no name and must store "My Cam"; the second must store "Porch".
        QCOMPARE(stored.list(Keys::SETTS_DEVICES), QStringList { name.isEmpty() ? "My Cam" : name });
        // The id must be stored in both rows, also when the camera was chosen by its display name.
        QVERIFY(stored.value(Keys::SETTS_DEVICE_MONIKERS).toByteArray().contains("zelvanor:test-pattern"));
        // The test never sets this flag: choosing a camera has to end the first run by itself.
        QVERIFY(!stored.boolValue(Keys::SETTS_FIRST_RUN));
    }

    void refusesAnUnknownCameraListingThePresentOnes()
    {
        const Run used = StationBinary::runToEnd(common() << "--use-camera"
                                                          << "Garden");
        // Status 2 goes with an argument that cannot be used, here and for a refused password
        // file. The tests expect 1 where the arguments are fine but the work cannot be done, as
        // with a wrong password.
        QCOMPARE(used.status, 2);
        QVERIFY2(used.err.contains("Garden") && used.err.contains("Test Pattern\tzelvanor:test-pattern"),
            qPrintable(used.err));
    }

    void refusesAPasswordFileOthersMayRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("permissions");
        QTest::newRow("readable by others") << "open" << int(ownerOnly | QFile::ReadOther);
        QTest::newRow("readable by the group") << "group" << int(ownerOnly | QFile::ReadGroup);
        // Permissions of 0 mean that the file is not written, so the path leads nowhere.
        QTest::newRow("missing") << "missing" << 0;
    }
    void refusesAPasswordFileOthersMayRead()
    {
        QFETCH(QString, file);
        QFETCH(int, permissions);
        const QString path = directory.filePath(file);
        if (permissions)
            QVERIFY(writeFile(path, "pw42\n", QFile::Permissions(permissions)));
        // Run in order, no account is signed in yet, and that alone would end the run with 1. A
        // status of 2 therefore shows that the password file is judged first.
        const Run started = StationBinary::runToEnd(common() << "--password-file" << path);
        QCOMPARE(started.status, 2);
        QVERIFY2(started.err.contains(path), qPrintable(started.err));
    }

    void aStationNotSignedInSaysWhatToRun()
    {
        // Without a settings file there is no account, which is the state under test.
        QFile::remove(settingsFile());
        const Run started = StationBinary::runToEnd(common());
        QCOMPARE(started.status, 1);
        QVERIFY2(started.err.contains("not signed in: run zelvanor --sign-in USER"), qPrintable(started.err));
        // The arguments do not include --headless: with no display the program has to choose this
        // by itself and say so.
        QVERIFY(started.err.contains("running headless"));
    }

    // A password kept for the sign-in's run only would leave the next start
    // with none: the sign-in is refused and names the way that works.
    void aSignInWithoutAKeyringIsRefused_data() { keyringCases(); }
    void aSignInWithoutAKeyringIsRefused()
    {
        QFETCH(QString, bus);
        StationServiceProcess service;
        const QString password = QStringLiteral("typedOnce55");
        // The account exists with exactly this password, so the refusal below cannot come from
        // wrong credentials.
        QVERIFY2(serviceWithAccount(service, settingsFile(), QStringLiteral("nokeyring"), password),
            qPrintable(service.error()));
        // Must live until the end of the test, since the program uses this bus while it runs.
        PrivateDbus privateBus;
        const QProcessEnvironment environment = withoutKeyring(bus, privateBus);
        QVERIFY2(!environment.isEmpty(), qPrintable(privateBus.error()));
        // The last argument is what the program reads as typed input; the newline ends the
        // password as the Enter key would.
        const Run signIn = StationBinary::runToEnd(common() << "--sign-in"
                                                            << "nokeyring",
            30000, environment, password.toUtf8() + "\n");
        QCOMPARE(signIn.status, 1);
        QVERIFY2(signIn.err.contains(QStringLiteral("no keyring is available"))
                && signIn.err.contains(QStringLiteral("--password-file")),
            qPrintable(signIn.err));
        QVERIFY(!signIn.out.contains(QStringLiteral("signed in as")));
        // A refused sign-in must leave no trace: with this flag set, the next start would count as
        // signed in and yet have no password.
        QVERIFY(!SettingsStore(settingsFile()).boolValue(Keys::SETTS_VERIFIED));
    }

    // Signed in and set up, but with no password to send: it says what to run
    // instead of being refused by the service.
    void aHeadlessStationWithoutAPasswordSaysWhatToRun_data() { keyringCases(); }
    void aHeadlessStationWithoutAPasswordSaysWhatToRun()
    {
        QFETCH(QString, bus);
        StationServiceProcess service;
        QStringList account;
        QVERIFY2(serviceWithAccount(service, settingsFile(), QStringLiteral("nopassword"),
                     QStringLiteral("elsewhere9"), &account),
            qPrintable(service.error()));
        {
            // The signed-in state is written by hand, because the sign-in verb refuses to run
            // without a keyring, as the test above shows. The account ids come from the service,
            // so they are real ones.
            SettingsStore fixture(settingsFile());
            fixture.setBool(Keys::SETTS_VERIFIED, true);
            fixture.setBool(Keys::SETTS_FIRST_RUN, false);
            fixture.setValue(Keys::SETTS_USERNAME, QStringLiteral("nopassword"));
            fixture.setValue(Keys::SETTS_USER_ID, account.value(1));
            fixture.setValue(Keys::SETTS_FOLDER, account.value(2));
            fixture.setValue(Keys::SETTS_CAM_ID, account.value(3));
            QVERIFY(fixture.flush());
        }
        // Without a saved camera the start could stop for another reason than the missing
        // password.
        QCOMPARE(StationBinary::runToEnd(common() << "--use-camera"
                                                  << "Test Pattern")
                     .status,
            0);
        PrivateDbus privateBus;
        const QProcessEnvironment environment = withoutKeyring(bus, privateBus);
        QVERIFY2(!environment.isEmpty(), qPrintable(privateBus.error()));
        // The arguments name no password file and the environment offers no keyring, so there is
        // no source left for a password.
        const Run started = StationBinary::runToEnd(common(), 30000, environment);
        QCOMPARE(started.status, 1);
        QVERIFY2(started.err.contains(QStringLiteral("no password: no keyring is available"))
                && started.err.contains(QStringLiteral("--password-file FILE")),
            qPrintable(started.err));
        // This text would mean that the station had gone to the service without a password and
        // been turned away there.
        QVERIFY2(!started.err.contains(QStringLiteral("refused the password")), qPrintable(started.err));
    }

    // The README's steps: sign in, choose the camera, start; the password
    // lives in its file only.
    void signsInChoosesTheCameraAndRunsOnThePasswordFile()
    {
        StationServiceProcess service;
        QVERIFY2(service.start(), qPrintable(service.error()));
        const QString password = QStringLiteral("keptInItsFile77");
        QCOMPARE(service.registerAndSignIn(QStringLiteral("cupboard"), password).size(), 4);
        QFile::remove(settingsFile());
        {
            SettingsStore configuration(settingsFile());
            configuration.setValue(QStringLiteral("Configuration/serviceHost"), service.serviceHost());
            configuration.setValue(QStringLiteral("Configuration/xmppPort"), service.ports().xmpp);
            configuration.setValue(QStringLiteral("Configuration/xmppCa"), service.caFile());
            configuration.flush();
        }
        const QString passwordFile = directory.filePath(QStringLiteral("password"));
        const QString wrongFile = directory.filePath(QStringLiteral("wrong"));
        // The file ends with a newline that the account's password does not have, so the sign-in
        // below works only if the program leaves it out.
        QVERIFY(writeFile(passwordFile, password.toUtf8() + "\n", ownerOnly));
        QVERIFY(writeFile(wrongFile, "notThePassword\n", ownerOnly));

        // The wrong password comes first, while nothing is stored yet, so the check after it shows
        // that a failed sign-in does not mark the station as signed in.
        const Run refused = StationBinary::runToEnd(common() << "--sign-in"
                                                             << "cupboard"
                                                             << "--password-file" << wrongFile);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("The username or the password is wrong."), qPrintable(refused.err));
        QVERIFY(!SettingsStore(settingsFile()).boolValue(Keys::SETTS_VERIFIED));

        const Run signedIn = StationBinary::runToEnd(common() << "--sign-in"
                                                              << "cupboard"
                                                              << "--password-file" << passwordFile);
        QCOMPARE(signedIn.status, 0);
        {
            // Opened after the program has ended, so it reads what the sign-in really left in the
            // file.
            SettingsStore stored(settingsFile());
            QVERIFY(stored.boolValue(Keys::SETTS_VERIFIED));
            QCOMPARE(stored.text(Keys::SETTS_USERNAME), QStringLiteral("cupboard"));
            QVERIFY(!stored.text(Keys::SETTS_CAM_ID).isEmpty());
            // The discovery that follows a sign-in.
            QVERIFY(!stored.text(Keys::SETTS_ARCHIVE_SERVER).isEmpty());
        }
        QCOMPARE(StationBinary::runToEnd(common() << "--use-camera"
                                                  << "Test Pattern")
                     .status,
            0);

        // Started directly and not through runToEnd(), because the service has to be asked about
        // the station while it runs.
        QProcess station;
        station.setProcessEnvironment(StationBinary::noDesktop());
        // With both channels merged, the one readAll() at the end searches everything the station
        // printed.
        station.setProcessChannelMode(QProcess::MergedChannels);
        station.start(program(), common() << "--password-file" << passwordFile);
        QVERIFY(station.waitForStarted());
        // Asks the service afresh on every call. Before the station has reported, this is an empty
        // object, whose missing values read as 0 and false, so the polling below goes on instead
        // of failing.
        auto state = [&] {
            const QJsonArray stations = QJsonDocument::fromJson(service.get("/api/state").body)
                                            .object()
                                            .value("stations")
                                            .toArray();
            return stations.isEmpty() ? QJsonObject() : stations.first().toObject();
        };
        // The heartbeat and the XMPP session are seen from the service's side, so the station's
        // own log is not taken as proof. Each has 20 s of its own.
        QTRY_VERIFY_WITH_TIMEOUT(state().value("heartbeatCount").toInt() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(state().value("xmpp").toObject().value("online").toBool(), 20000);

        ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
        // The station has to end within 5 s of SIGTERM. Waiting for that also means the settings
        // file is read after any last write at shutdown.
        QVERIFY(station.waitForFinished(5000));
        QCOMPARE(station.exitCode(), 0);
        QFile written(settingsFile());
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Searches the raw bytes of the file, so the password is found under whatever key it might
        // be stored.
        QVERIFY(!written.readAll().contains(password.toUtf8()));
        QVERIFY(!station.readAll().contains(password.toUtf8()));
    }
};

// Runs on a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestHeadlessStation)
#include "tst_HeadlessStation.moc"
