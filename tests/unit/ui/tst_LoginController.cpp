/*
 * Drives the sign-in and registration form through its widgets, with fakes for HTTP, alerts and
 * the browser, and checks what the user sees, what is sent and what is stored. A test builds a
 * Fixture, opens the window, clicks, and then completes the recorded request by hand, which fixes
 * the moment a reply arrives. Results are read from the alerts, the settings, the log and the
 * notifications posted on the bus. The controller dies with its window after a close, so it is
 * held by a QPointer and its end is seen by flushing deferred deletes.
 */
#include "LogCapture.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "ui/LoginController.h"
#include "ui_Login.h"

#include <QPointer>
#include <QtTest>

using namespace Keys;
using namespace std::chrono_literals;

namespace {
struct Fixture {
    TestPlatform test;
    QPointer<LoginController> controller;
    QStringList posted;
    LogCapture log;

    // The account is stored here but the window is not opened, so a test can still change settings
    // or hosts before open() reads them.
    explicit Fixture(const QString& user = {}, const QString& password = {}, bool verified = false)
    {
        test.settings->setValue(SETTS_USERNAME, user);
        test.settings->setValue(SETTS_PASSWORD, password);
        test.settings->setBool(SETTS_VERIFIED, verified);
        // Both notifications go into one list, so it keeps their order, and an empty list proves
        // that neither was sent.
        for (const char* name : { NOTIF_VERIFIED, NOTIF_NOT_VERIFIED })
            test.bus.addObserver(this, name, [this](const Notification& n) { posted << n.name; });
    }
    // Runs before the members are destroyed, so a notification posted while the window goes down
    // still finds a live list.
    ~Fixture()
    {
        // The pointer is null once a test has released the window, which prevents a second delete.
        // Deleting the window takes the controller with it.
        if (controller)
            delete controller->loginWindow();
    }
    void open() { controller = LoginController::open(test.platform()); }
    Ui::Login& ui() { return controller->form(); }
    // Goes through a real click, so a disabled button would swallow the attempt just as it does
    // for a user.
    void signInWith(const QString& user, const QString& password)
    {
        ui().txtUserName->setText(user);
        ui().txtPassword->setText(password);
        ui().butSignin->click();
    }
    void closeWindow()
    {
        controller->loginWindow()->close();
        released();
    }
    // This is not a plain query: it carries out the pending deletion first. Checks that use ui()
    // or the controller must come before it whenever the window has been closed.
    bool released()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return controller.isNull();
    }
    // The separator is added even when the second text is empty, so an alert with only a message
    // reads "Connection refused | ".
    QStringList alertTexts() const
    {
        QStringList texts;
        for (const auto& alert : test.alerts.shown)
            texts << alert.message + QStringLiteral(" | ") + alert.informativeText;
        return texts;
    }
    // The email is fixed because no test varies it. The final click either raises an alert or
    // sends the form, depending on the arguments.
    void fillRegistration(bool terms, const QString& user, const QString& password)
    {
        controller->showRegistration();
        ui().chkTerms->setChecked(terms);
        ui().txtRegUser->setText(user);
        ui().txtRegPass->setText(password);
        ui().txtEmail->setText("new@example.test");
        ui().butRegister->click();
    }
};
} // namespace

class TestLoginController : public QObject {
    Q_OBJECT
private slots:
    void windowLoadFillsTheStoredAccount()
    {
        Fixture f("anna", "pw1", true);
        f.open();
        QCOMPARE(f.ui().txtUserName->text(), QString("anna"));
        QCOMPARE(f.ui().txtPassword->text(), QString("pw1"));
        QVERIFY(f.controller->verified());
        QCOMPARE(f.ui().contentBox->currentWidget(), f.ui().view1);
        QVERIFY(f.ui().activity->isHidden());
        QCOMPARE(f.ui().txtPassword->echoMode(), QLineEdit::Password);
    }

    void emptyStoredCredentialsAlert()
    {
        Fixture f;
        f.open();
        // Stored and typed values are both empty, so they are also unchanged. The emptiness check
        // has to win, or the window would close without a word.
        f.ui().butSignin->click();
        QCOMPARE(f.alertTexts(),
            QStringList { "Login Error | Please enter a username and/or password to login." });
        QCOMPARE(f.test.alerts.shown[0].style, Alerts::Style::Informational);
        QCOMPARE(f.test.http.count(), 0);
        QCOMPARE(f.log.flagOf("LoginController: signIn: Username and password empty so alerting user."),
            Log::Flag::Warning);
        QVERIFY(!f.released());
        QVERIFY(f.posted.isEmpty());
    }

    // An empty password alone does not raise the alert. The window closes without a request and
    // without a notification, although it was opened unverified; a close by the user in that state
    // would post NOTIF_NOT_VERIFIED.
    void unchangedCredentialsCloseAtOnce()
    {
        Fixture f("anna", "");
        f.open();
        f.ui().butSignin->click();
        QVERIFY(f.released());
        QCOMPARE(f.test.http.count(), 0);
        QVERIFY(f.posted.isEmpty());
        QVERIFY(f.log.contains("LoginController: signIn: Username and password unchanged so closing form."));
    }

    void newLoginSendsTheQueryWithNewInstall()
    {
        Fixture f("anna", "pw1", true);
        // A folder is planted so that its replacement can be seen: NEW_INSTALL must appear both as
        // the key in the query and in the settings.
        f.test.settings->setValue(SETTS_FOLDER, "folder9");
        f.open();
        f.signInWith("bob", "s3cret");
        QCOMPARE(f.test.http.count(), 1);
        const auto& request = f.test.http.at(0);
        QCOMPARE(request.method, FakeHttpClient::Method::Get);
        QCOMPARE(request.timeout, 10000ms);
        QCOMPARE(request.url.toString(QUrl::FullyEncoded),
            QString("http://service.test/login.php?user=bob&pass=s3cret&key=NEW_INSTALL"));
        QCOMPARE(f.test.settings->text(SETTS_FOLDER), QString("NEW_INSTALL"));
        // The controller drops its verified state as soon as the request goes out, although it was
        // opened verified and no reply has come yet.
        QVERIFY(!f.controller->verified());
        QVERIFY(!f.ui().butSignin->isEnabled());
        QVERIFY(!f.ui().activity->isHidden());
        QVERIFY(f.log.contains("LoginController: buildLoginURL: "
                               "http://service.test/login.php?user=bob&pass=********&key=NEW_INSTALL"));
        // The masked URL above covers one line only; the loop makes sure that no other log line
        // carries the password.
        for (const QString& line : f.log.lines())
            QVERIFY2(!line.contains("s3cret"), qPrintable(line));
    }

    // Empty fields are not enough for the alert. They differ from the stored anna and pw1, so they
    // count as a change and are sent as they are.
    void emptyFieldsOverAStoredAccountAreSent()
    {
        Fixture f("anna", "pw1");
        f.open();
        f.signInWith("", "");
        QCOMPARE(f.test.http.at(0).url.toString(QUrl::FullyEncoded),
            QString("http://service.test/login.php?user=&pass=&key=NEW_INSTALL"));
    }

    void valuesAreEncodedInTheQuery()
    {
        Fixture f;
        // This host brings its own scheme and port, and both must survive into the request URL.
        f.test.config.serviceHost = "https://service.test:8443";
        f.open();
        // An unencoded & would start a new parameter and a # would cut off the rest as a fragment.
        // The accented letter travels as its two UTF-8 bytes, %C3%A9.
        f.signInWith("a&b", QString::fromUtf8("p=\xc3\xa9#"));
        QCOMPARE(f.test.http.at(0).url.toString(QUrl::FullyEncoded),
            QString("https://service.test:8443/login.php?user=a%26b&pass=p%3D%C3%A9%23&key=NEW_INSTALL"));
    }

    void acceptedReplyStoresTheIdentityAfterTheAlert()
    {
        Fixture f;
        f.open();
        // Starts as true so that the test also fails if the alert never appears and the callback
        // never runs.
        bool verifiedDuringAlert = true;
        f.test.alerts.onShow = [&](const FakeAlerts::Shown&) {
            // Sampled while the alert is up: neither the stored flag nor the notification may
            // exist before the user has seen the message.
            verifiedDuringAlert = f.test.settings->boolValue(SETTS_VERIFIED) || !f.posted.isEmpty();
        };
        f.signInWith("bob", "s3cret");
        // Split at the semicolons this gives "OK", " 17 ", "folder/x", "C42\n" and "ignored". The
        // second to fourth parts become user id, folder and camera id with their spaces and line
        // break kept, and the fifth is dropped.
        f.test.http.finishLast("OK; 17 ;folder/x;C42\n;ignored");
        QVERIFY(!verifiedDuringAlert);
        QCOMPARE(f.alertTexts(), QStringList { "Login Success | You have successfully signed in." });
        const SettingsStore& settings = *f.test.settings;
        QCOMPARE(settings.text(SETTS_USERNAME), QString("bob"));
        QCOMPARE(settings.text(SETTS_PASSWORD), QString("s3cret"));
        QVERIFY(settings.boolValue(SETTS_VERIFIED));
        QCOMPARE(settings.text(SETTS_USER_ID), QString(" 17 "));
        QCOMPARE(settings.text(SETTS_FOLDER), QString("folder/x"));
        QCOMPARE(settings.text(SETTS_CAM_ID), QString("C42\n"));
        QCOMPARE(f.posted, QStringList { NOTIF_VERIFIED });
        QVERIFY(f.released());
        // Compared again after the deletion, because closing a verified window must not add a
        // second notification.
        QCOMPARE(f.posted, QStringList { NOTIF_VERIFIED });
        QVERIFY(f.log.contains("LoginController: loginRequestFinished: Settings saved."));
        QVERIFY(f.log.contains("LoginController: loginRequestFinished: result = OK"));
        QVERIFY(f.log.contains("LoginController: loginRequestFinished: login successful."));
    }

    // A failed save is only logged. The sign-in still counts, so the verified notification goes
    // out and the window closes.
    void failedFlushStillVerifies()
    {
        Fixture f;
        // Nothing can be created below a device file, so the flush fails.
        f.test.settings = std::make_unique<SettingsStore>("/dev/null/Zelvanor.conf");
        // The replacement is a new object, so the secret store has to be attached to it before the
        // window is opened.
        f.test.settings->setSecretStore(&f.test.secrets, SETTS_PASSWORD);
        f.open();
        f.signInWith("bob", "s3cret");
        f.test.http.finishLast("OK;17;folder;C42");
        QVERIFY(f.log.contains("LoginController: loginRequestFinished: Settings failed to save."));
        QCOMPARE(f.posted, QStringList { NOTIF_VERIFIED });
        QVERIFY(f.released());
    }

    void refusedRepliesShowTheReason_data()
    {
        // Success needs an upper-case OK and at least four fields. In these rows a reply of three
        // fields that starts with OK, or one without a semicolon, is shown whole, while the others
        // show just their second field: "NO;Wrong password" gives "Wrong password".
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lower-case ok")
            << QByteArray("ok;Invalid login;x") << "Registration failed: Invalid login";
        QTest::newRow("refusal") << QByteArray("NO;Wrong password") << "Registration failed: Wrong password";
        QTest::newRow("short success") << QByteArray("OK;17;folder") << "Registration failed: OK;17;folder";
        QTest::newRow("no fields") << QByteArray("Service down") << "Registration failed: Service down";
    }
    void refusedRepliesShowTheReason()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        Fixture f("anna", "pw1", true);
        f.open();
        f.signInWith("bob", "s3cret");
        f.test.http.finishLast(body, 200);
        QCOMPARE(f.alertTexts(), QStringList { "Login/Registration Error | " + shown });
        QCOMPARE(f.test.alerts.shown[0].style, Alerts::Style::Warning);
        QCOMPARE(f.log.flagOf("LoginController: showErrorAlert: " + shown), Log::Flag::Error);
        // Two flags part ways here: the controller's own state is now false, while the stored one
        // below stays true because a refused login leaves the saved account alone.
        QVERIFY(!f.controller->verified());
        QVERIFY(f.ui().butSignin->isEnabled());
        QVERIFY(f.ui().activity->isHidden());
        QCOMPARE(f.test.settings->text(SETTS_USERNAME), QString("anna"));
        QVERIFY(!f.test.settings->contains(SETTS_USER_ID));
        QVERIFY(f.test.settings->boolValue(SETTS_VERIFIED));
        QVERIFY(!f.released());
        // Opened while verified, but the new sign-in was never confirmed.
        f.closeWindow();
        QCOMPARE(f.posted, QStringList { NOTIF_NOT_VERIFIED });
        QVERIFY(f.log.contains("LoginController: windowWillClose: sending not verified notification."));
    }

    void failedSignInShowsTheError()
    {
        Fixture f;
        f.open();
        f.signInWith("bob", "s3cret");
        f.test.http.failLast("Connection refused");
        QCOMPARE(f.log.flagOf("LoginController: loginRequestFailed: Connection refused"), Log::Flag::Error);
        // The transport error itself is the message, without the "Registration failed" prefix that
        // refused replies get.
        QCOMPARE(f.alertTexts(), QStringList { "Connection refused | " });
        QVERIFY(f.ui().butSignin->isEnabled());
        QVERIFY(!f.released());
    }

    // With no sign-in attempted, the state at opening decides: a window opened verified closes
    // silently, the other reports that the user is not verified.
    void closingPostsByVerifiedState_data()
    {
        QTest::addColumn<bool>("openedVerified");
        QTest::addColumn<QStringList>("posted");
        QTest::newRow("opened verified") << true << QStringList();
        QTest::newRow("opened unverified") << false << QStringList { NOTIF_NOT_VERIFIED };
    }
    void closingPostsByVerifiedState()
    {
        QFETCH(bool, openedVerified);
        QFETCH(QStringList, posted);
        Fixture f("anna", "pw1", openedVerified);
        f.open();
        f.closeWindow();
        QVERIFY(f.released());
        QCOMPARE(f.posted, posted);
    }

    void replyAfterCloseNeverArrives()
    {
        Fixture f;
        f.open();
        f.signInWith("bob", "s3cret");
        f.closeWindow();
        QVERIFY(f.test.http.at(0).cancelled);
        // The request is finished although it was cancelled, to prove that a late reply reaches
        // nobody. By now the controller is deleted, so a callback that still ran would work on a
        // dead object.
        f.test.http.finish(0, "OK;17;folder;C42");
        QVERIFY(f.test.alerts.shown.empty());
        QCOMPARE(f.posted, QStringList { NOTIF_NOT_VERIFIED });
        QVERIFY(!f.test.settings->boolValue(SETTS_VERIFIED));
    }

    void closingToQuitPostsNothing()
    {
        Fixture f;
        f.open();
        f.signInWith("bob", "s3cret");
        // The quit notice has to come before the close. The same close without it would post
        // NOTIF_NOT_VERIFIED, as the previous test shows.
        f.test.bus.post(APPLICATION_WILL_QUIT);
        f.closeWindow();
        QVERIFY(f.released());
        QVERIFY(f.test.http.at(0).cancelled);
        QVERIFY(f.posted.isEmpty());
    }

    void closedDuringTheSuccessAlertConfirmsNothing()
    {
        Fixture f;
        f.open();
        // Closes the window from inside the alert, so the reply handler resumes with its window
        // already closed. It must then store nothing and not report success; the one notification
        // comes from the close.
        f.test.alerts.onShow = [&](const FakeAlerts::Shown&) { f.controller->loginWindow()->close(); };
        f.signInWith("bob", "s3cret");
        f.test.http.finishLast("OK;17;folder;C42");
        QVERIFY(f.released());
        QCOMPARE(f.posted, QStringList { NOTIF_NOT_VERIFIED });
        QVERIFY(!f.test.settings->boolValue(SETTS_VERIFIED));
    }

    // The first two rows break two rules at once, so the text shown tells which check ran first:
    // terms before user name, user name before password. The last row breaks only the password
    // rule.
    void registrationChecksInOrder_data()
    {
        QTest::addColumn<bool>("terms");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown");
        QTest::newRow("terms first") << false << "bad name"
                                     << "pw"
                                     << "You must accept the terms and conditions.";
        QTest::newRow("user before password")
            << true << "bad name"
            << "bad pw"
            << "Your username has an illegal character. Please remove any spaces or punctuation etc.";
        QTest::newRow("password")
            << true << "good"
            << "bad-pw"
            << "Your password has an illegal character. Please remove any spaces or punctuation "
               "etc.";
    }
    void registrationChecksInOrder()
    {
        QFETCH(bool, terms);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, shown);
        Fixture f;
        f.open();
        f.fillRegistration(terms, user, password);
        QCOMPARE(f.alertTexts(), QStringList { "Registration Error | " + shown });
        QCOMPARE(f.test.alerts.shown[0].style, Alerts::Style::Informational);
        // A form that fails a check must not reach the network, and the button stays usable for
        // another try.
        QCOMPARE(f.test.http.count(), 0);
        QVERIFY(f.ui().butRegister->isEnabled());
    }

    void registrationPostsTheFormInOrder()
    {
        Fixture f;
        f.open();
        // Empty names and passwords pass the character check, since isAlphaNumeric accepts an
        // empty string, so the form is sent with blank fields.
        f.fillRegistration(true, "", "");
        QCOMPARE(f.test.http.count(), 1);
        const auto& request = f.test.http.at(0);
        QCOMPARE(request.method, FakeHttpClient::Method::PostForm);
        QCOMPARE(request.url.toString(), QString("http://service.test/register.php"));
        QCOMPARE(request.timeout, 10000ms);
        const FormFields expected { { "email", "new@example.test" }, { "pass", "" }, { "user", "" } };
        QVERIFY(request.fields == expected);
        QVERIFY(!f.ui().butRegister->isEnabled());
        QVERIFY(!f.ui().butCancel->isEnabled());
        QVERIFY(!f.ui().activity2->isHidden());
        QCOMPARE(f.log.flagOf("LoginController: sendRegistration: Sending registration post."),
            Log::Flag::Warning);
    }

    void registrationRefusalIsShownWhole()
    {
        Fixture f;
        f.open();
        f.fillRegistration(true, "carl", "pw2");
        // The reply must match exactly. One trailing line break is enough to turn the success text
        // into a refusal, which is then shown whole with its markup.
        f.test.http.finishLast("<result>ok</result>\n");
        QCOMPARE(f.alertTexts(),
            QStringList { "Login/Registration Error | Registration failed: <result>ok</result>\n" });
        QVERIFY(f.ui().butRegister->isEnabled());
        QCOMPARE(f.ui().contentBox->currentWidget(), f.ui().view2);
    }

    // Registering does not sign the user in. The new name and password are only put into the
    // sign-in fields, and the stored account stays anna and verified.
    void registrationSuccessFillsTheSignInView()
    {
        Fixture f("anna", "pw1", true);
        f.open();
        f.fillRegistration(true, QString::fromUtf8("K\xc3\xa4the"), "pw2");
        f.test.http.finishLast("<result>ok</result>");
        QCOMPARE(f.alertTexts(),
            QStringList { "Registration Success | Congratulations you have successfully registered." });
        QCOMPARE(f.ui().contentBox->currentWidget(), f.ui().view1);
        QCOMPARE(f.ui().txtUserName->text(), QString::fromUtf8("K\xc3\xa4the"));
        QCOMPARE(f.ui().txtPassword->text(), QString("pw2"));
        QCOMPARE(f.test.settings->text(SETTS_USERNAME), QString("anna"));
        QVERIFY(f.test.settings->boolValue(SETTS_VERIFIED));
        QVERIFY(f.ui().butRegister->isEnabled());
        // The fields now differ from the stored account, so signing in sends a new login.
        f.ui().butSignin->click();
        QCOMPARE(f.test.http.count(), 2);
        // The method tells the two requests apart: registration is a form post, while a login is a
        // GET.
        QCOMPARE(f.test.http.last().method, FakeHttpClient::Method::Get);
    }

    void registrationFailureShowsTheError()
    {
        Fixture f;
        f.open();
        f.fillRegistration(true, "carl", "pw2");
        bool enabledDuringAlert = true;
        // Reads the button while the alert is up. It must still be disabled there and come back
        // only afterwards, so the form cannot be sent again from behind the message.
        f.test.alerts.onShow
            = [&](const FakeAlerts::Shown&) { enabledDuringAlert = f.ui().butRegister->isEnabled(); };
        f.test.http.failLast("The request timed out", true);
        QCOMPARE(f.log.flagOf("LoginController: registrationRequestFailed: The request timed out"),
            Log::Flag::Warning);
        QCOMPARE(f.alertTexts(), QStringList { "The request timed out | " });
        QVERIFY(!enabledDuringAlert);
        QVERIFY(f.ui().butRegister->isEnabled());
        QVERIFY(f.ui().butCancel->isEnabled());
    }

    void registrationWhileSigningInKeepsBoth()
    {
        Fixture f;
        f.open();
        f.signInWith("bob", "s3cret");
        f.fillRegistration(true, "carl", "pw2");
        // Request 0 is the login and request 1 the registration. They are finished in reverse
        // order to show that neither depends on the other.
        QCOMPARE(f.test.http.pendingCount(), 2);
        f.test.http.finish(1, "<result>ok</result>");
        // The finished registration must not unlock the sign-in button while the login is still
        // pending.
        QVERIFY(!f.ui().butSignin->isEnabled());
        f.test.http.finish(0, "OK;17;folder;C42");
        QVERIFY(f.released());
        // The sign-in stores what it sent, not the registration's fields.
        QCOMPARE(f.test.settings->text(SETTS_USERNAME), QString("bob"));
        QCOMPARE(f.test.settings->text(SETTS_PASSWORD), QString("s3cret"));
    }

    void viewsAndLinks()
    {
        Fixture f;
        f.test.config.siteHost = "site.test:81";
        f.open();
        f.ui().butShowRegistration->click();
        QCOMPARE(f.ui().contentBox->currentWidget(), f.ui().view2);
        f.ui().butCancel->click();
        QCOMPARE(f.ui().contentBox->currentWidget(), f.ui().view1);
        f.ui().butForgot->click();
        f.ui().butTerms->click();
        // The links use different hosts: the reminder page comes from the service host, the terms
        // page from the site host set above. The list also checks the order of the clicks.
        QCOMPARE(f.test.browser.opened,
            (std::vector<QUrl> {
                QUrl("http://service.test/reminder.htm"), QUrl("http://site.test:81/terms.htm") }));
    }

    void isAlphaNumeric_data()
    {
        // Beyond ASCII, the accepted rows cover letters of other scripts, combining marks and
        // number characters that are not plain digits. Spaces, punctuation and symbols are
        // refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("ascii") << "abcXYZ019" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("accented") << QString::fromUtf8("K\xc3\xa4the") << true;
        QTest::newRow("han") << QString::fromUtf8("\xe5\x90\x8d\xe5\x89\x8d") << true;
        QTest::newRow("arabic digits") << QString::fromUtf8("\xd9\xa1\xd9\xa2") << true;
        QTest::newRow("combining mark") << QString::fromUtf8("e\xcc\x81") << true;
        QTest::newRow("roman numeral") << QString::fromUtf8("\xe2\x85\xab") << true;
        QTest::newRow("superscript two") << QString::fromUtf8("\xc2\xb2") << true;
        // This letter takes two UTF-16 units, as does the emoji below. Only a check by whole code
        // points can accept one and refuse the other.
        QTest::newRow("astral letter") << QString::fromUtf8("\xf0\x90\x90\x80") << true;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("underscore") << "a_b" << false;
        QTest::newRow("hyphen") << "a-b" << false;
        QTest::newRow("at sign") << "a@b" << false;
        QTest::newRow("emoji") << QString::fromUtf8("a\xf0\x9f\x98\x80") << false;
        // Half of a surrogate pair is no character by itself, so it must be refused.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false;
    }
    void isAlphaNumeric()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(LoginController::isAlphaNumeric(text), expected);
    }
};

QTEST_MAIN(TestLoginController)
#include "tst_LoginController.moc"
