// ctest-wrapper: @CMAKE_CURRENT_SOURCE_DIR@/integration/platform/keyring-session
// The whole station in-process, offscreen, against the station service: with no
// account stored (only the test camera listed) the sign-in window opens; the
// test registers and signs in through it as a user would (offscreen, alerts are
// dismissed at once). The window closes, the account is stored, the servers are discovered
// and the service records the station's heartbeat.
#include "LogCapture.h"
#include "StationServiceProcess.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"
#include "platform/capture/GstCaptureDevices.h"
#include "ui/ApplicationWindows.h"
#include "ui/LoginController.h"
#include "ui_Login.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

using namespace Keys;

namespace {
LoginController* openLoginController()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            if (auto* controller = widget->findChild<LoginController*>())
                return controller;
        }
    }
    return nullptr;
}

// What a user does at each point, one step per poll. Offscreen, every alert
// is taken as dismissed at once (and logged), so the user goes by what the
// window shows.
class User : public QObject {
public:
    explicit User(const LogCapture& log)
        : log(log)
    {
    }
    QPointer<LoginController> login;
    bool signInSent = false;
    // Checked until it holds; it may spin an event loop of its own, so it runs once at a time.
    std::function<bool()> done;
    bool finished = false;

    void act()
    {
        if (!login && !signInSent) {
            login = openLoginController();
            if (login)
                fillRegistration();
            return;
        }
        if (login && !signInSent
            && log.contains(
                QStringLiteral("LoginController: registrationRequestFinished: registration successful."))
            && login->form().contentBox->currentWidget() == login->form().view1) {
            signInSent = true;
            login->form().butSignin->click();
            return;
        }
        if (!finished && done && done()) {
            finished = true;
            std::raise(SIGTERM);
        }
    }

private:
    const LogCapture& log;

    void fillRegistration()
    {
        Ui::Login& ui = login->form();
        login->showRegistration();
        ui.chkTerms->setChecked(true);
        ui.txtRegUser->setText(QStringLiteral("endtoend"));
        ui.txtRegPass->setText(QStringLiteral("Pw2024"));
        ui.txtEmail->setText(QStringLiteral("e2e@example.test"));
        ui.butRegister->click();
    }
};
} // namespace

class TestSignInEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void registerSignInDiscoverAndHeartbeat()
    {
        StationServiceProcess service;
        QVERIFY2(service.start(), qPrintable(service.error()));
        QTemporaryDir directory;
        const QString settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
        {
            // The built-in test camera already listed (a first run would forget it), so
            // the services start right after discovery.
            SettingsStore seed(settingsFile);
            seed.setValue(SETTS_DEVICES, QStringList { QStringLiteral("Test Pattern") });
            seed.setValue(SETTS_DEVICE_STATES, QStringList { QStringLiteral("0") });
            seed.setBool(SETTS_FIRST_RUN, false);
            seed.setValue(
                SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ GstCaptureDevices::testPattern() }));
            QVERIFY(seed.flush());
        }
        LogCapture log;
        CommandLineOptions options;
        options.settingsFile = settingsFile;
        options.logDirectory = directory.filePath(QStringLiteral("logs"));
        options.portMapping = false;
        options.testCamera = true;
        options.configuration.insert(QStringLiteral("serviceHost"), service.serviceHost());
        options.configuration.insert(QStringLiteral("xmppPort"), QString::number(service.ports().xmpp));
        options.configuration.insert(QStringLiteral("xmppCa"), service.caFile());

        User user(log);
        QJsonObject state;
        bool reading = false;
        user.done = [&] {
            if (reading || !log.contains(QStringLiteral("Heartbeat: requestFinished: Heartbeat OK.")))
                return false;
            reading = true;
            // Read while the station still runs.
            state = service.state();
            return true;
        };
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &user, [&user] { user.act(); });
        poll.start();
        // Bounded: a stuck flow ends the run instead of hanging it.
        QTimer::singleShot(60000, &user, [] { std::raise(SIGTERM); });
        Application application(options, ApplicationWindows::factory());
        QCOMPARE(application.run(), 0);

        QVERIFY(user.signInSent);
        QVERIFY(log.contains(QStringLiteral("LoginController: loginRequestFinished: login successful.")));
        QCOMPARE(log.lines().filter(QStringLiteral("\"Login Success\"")).size(), 1);
        QVERIFY(user.login.isNull());
        QVERIFY(!log.contains(
            QStringLiteral("LoginController: windowWillClose: sending not verified notification.")));
        QVERIFY(
            log.lines().filter(QStringLiteral("MainController: receivedServers: Server details = ")).size()
            == 1);
        QVERIFY(log.contains(QStringLiteral("Heartbeat: requestFinished: Heartbeat OK.")));

        SettingsStore reread(settingsFile);
        QVERIFY(reread.boolValue(SETTS_VERIFIED));
        QCOMPARE(reread.text(SETTS_USERNAME), QStringLiteral("endtoend"));
        const QString cameraId = reread.text(SETTS_CAM_ID);
        QVERIFY(!cameraId.isEmpty());
        QVERIFY(!reread.text(SETTS_USER_ID).isEmpty());

        QJsonObject station;
        for (const auto& value : state.value(QStringLiteral("stations")).toArray()) {
            if (value.toObject().value(QStringLiteral("cameraId")).toString() == cameraId)
                station = value.toObject();
        }
        QVERIFY2(station.value(QStringLiteral("heartbeatCount")).toInt() >= 1,
            QJsonDocument(state).toJson().constData());
        const QJsonObject fields = station.value(QStringLiteral("heartbeatFields")).toObject();
        QCOMPARE(fields.value(QStringLiteral("camNames")).toString(), QStringLiteral("Test Pattern"));
        QCOMPARE(fields.value(QStringLiteral("name")).toString(), QStringLiteral("My Webcam"));
        service.stop();
    }
};

QTEST_MAIN(TestSignInEndToEnd)
#include "tst_SignInEndToEnd.moc"
