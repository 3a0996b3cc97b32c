#include "ui/LoginController.h"

#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "service/QueryText.h"
#include "service/ServiceReplies.h"
#include "ui/WindowLook.h"
#include "ui_Login.h"

#include <QCloseEvent>
#include <QPointer>

using namespace Keys;

LoginController* LoginController::open(const Platform& platform)
{
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* controller = new LoginController(platform, window.get()); // owned by the window
    window.release()->show(); // a top-level window that deletes itself on close
    controller->windowDidLoad();
    return controller;
}

LoginController::LoginController(const Platform& platform, QWidget* window)
    : QObject(window)
    , platform(platform)
    , window(window)
    , ui(std::make_unique<Ui::Login>())
{
    ui->setupUi(window);
    ui->activity->hide();
    ui->activity2->hide();
    connect(ui->butSignin, &QPushButton::clicked, this, &LoginController::signIn);
    connect(ui->butShowRegistration, &QPushButton::clicked, this, &LoginController::showRegistration);
    connect(ui->butForgot, &QPushButton::clicked, this, &LoginController::openForgetURL);
    connect(ui->butCancel, &QPushButton::clicked, this, &LoginController::cancel);
    connect(ui->butRegister, &QPushButton::clicked, this, &LoginController::sendRegistration);
    connect(ui->butTerms, &QPushButton::clicked, this, &LoginController::openTermsURL);
    for (QLineEdit* field : { ui->txtUserName, ui->txtPassword }) {
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (ui->butSignin->isEnabled())
                signIn();
        });
    }
    window->installEventFilter(this);
    // Guarded, and removed at close rather than in the destructor: a window left
    // open at exit may be destroyed after the bus.
    platform.bus.addObserver(this, QString::fromLatin1(APPLICATION_WILL_QUIT),
        [self = QPointer<LoginController>(this)](const Notification&) {
            if (self)
                self->quitting = true;
        });
    isVerified = false;
}

LoginController::~LoginController() = default;

void LoginController::windowDidLoad()
{
    ui->txtUserName->setText(platform.settings.text(SETTS_USERNAME));
    ui->txtPassword->setText(platform.settings.text(SETTS_PASSWORD));
    isVerified = platform.settings.boolValue(SETTS_VERIFIED);
    WindowLook::setTextColor(ui->chkTerms, Qt::white);
    // The two links are flat buttons on the dark background.
    WindowLook::setTextColor(ui->butForgot, Qt::white);
    WindowLook::setTextColor(ui->butTerms, Qt::white);
    ui->contentBox->setCurrentWidget(ui->view1);
    WindowLook::centre(window);
    window->raise();
    window->activateWindow();
    ui->txtUserName->setFocus();
    WindowLook::applyBackground(window);
}

bool LoginController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window && event->type() == QEvent::Close && !closed)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void LoginController::windowWillClose()
{
    closed = true;
    loginRequest.reset();
    registrationRequest.reset();
    platform.bus.removeObserver(this);
    if (!isVerified && !quitting) {
        Log::verbose(QStringLiteral("LoginController: windowWillClose: sending not verified notification."));
        platform.bus.post(QString::fromLatin1(NOTIF_NOT_VERIFIED));
    }
}

bool LoginController::isAlphaNumeric(const QString& text)
{
    for (const uint codePoint : text.toUcs4()) {
        const QChar::Category category = QChar::category(codePoint);
        const bool letter = category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
        const bool mark = category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing;
        const bool digit = category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other;
        if (!letter && !mark && !digit)
            return false;
    }
    return true;
}

QUrl LoginController::buildLoginURL() const
{
    using QueryText::encodeValue;
    const QString address = platform.config.serviceBaseUrl() + QStringLiteral("/login.php?user=")
        + encodeValue(regUsername) + QStringLiteral("&pass=") + encodeValue(regPassword)
        + QStringLiteral("&key=") + encodeValue(platform.settings.text(SETTS_FOLDER));
    Log::verbose(QStringLiteral("LoginController: buildLoginURL: %1")
                     .arg(QueryText::maskField(address, QStringLiteral("pass"))));
    return QUrl(address);
}

QUrl LoginController::buildRegistrationURL() const
{
    return QUrl(platform.config.serviceBaseUrl() + QStringLiteral("/register.php"));
}

void LoginController::openForgetURL()
{
    platform.browser.open(QUrl(platform.config.serviceBaseUrl() + QStringLiteral("/reminder.htm")));
}

void LoginController::openTermsURL()
{
    platform.browser.open(QUrl(platform.config.siteBaseUrl() + QStringLiteral("/terms.htm")));
}

void LoginController::showRegistration()
{
    ui->contentBox->setCurrentWidget(ui->view2);
    ui->txtRegUser->setFocus();
}

void LoginController::cancel()
{
    ui->contentBox->setCurrentWidget(ui->view1);
    ui->txtUserName->setFocus();
}

void LoginController::setSignInBusy(bool busy)
{
    ui->butSignin->setEnabled(!busy);
    ui->activity->setVisible(busy);
}

void LoginController::setRegistrationBusy(bool busy)
{
    ui->butCancel->setEnabled(!busy);
    ui->butRegister->setEnabled(!busy);
    ui->activity2->setVisible(busy);
}

void LoginController::alertInputError(const QString& title, const QString& text)
{
    platform.alerts.show(Alerts::Style::Informational, title, text, window);
}

void LoginController::showErrorAlert(const QString& text)
{
    Log::error(QStringLiteral("LoginController: showErrorAlert: %1").arg(text));
    platform.alerts.show(Alerts::Style::Warning, QStringLiteral("Login/Registration Error"), text, window);
}

void LoginController::signIn()
{
    regUsername = ui->txtUserName->text();
    regPassword = ui->txtPassword->text();
    if (regUsername == platform.settings.text(SETTS_USERNAME)
        && regPassword == platform.settings.text(SETTS_PASSWORD)) {
        if (regUsername.isEmpty() && regPassword.isEmpty()) {
            Log::warning(
                QStringLiteral("LoginController: signIn: Username and password empty so alerting user."));
            alertInputError(QStringLiteral("Login Error"),
                QStringLiteral("Please enter a username and/or password to login."));
            return;
        }
        Log::warning(
            QStringLiteral("LoginController: signIn: Username and password unchanged so closing form."));
        isVerified = true;
        window->close();
        return;
    }
    Log::warning(QStringLiteral("LoginController: signIn: New login so sending login request."));
    platform.settings.setValue(SETTS_FOLDER, QString::fromLatin1(NEW_INSTALL));
    isVerified = false;
    setSignInBusy(true);
    loginRequest = platform.http.get(buildLoginURL(), HttpClient::defaultTimeout,
        HttpCallbacks { [this, sent = Credentials { regUsername, regPassword }](
                            const HttpResponse& response) { loginRequestFinished(response, sent); },
            [this](const HttpError& error) { loginRequestFailed(error); } });
}

void LoginController::loginRequestFinished(const HttpResponse& response, const Credentials& sent)
{
    Log::warning(QStringLiteral("LoginController: loginRequestFinished: response = %1").arg(response.text));
    setSignInBusy(false);
    const ServiceReplies::LoginReply reply = ServiceReplies::parseLoginReply(response.text);
    Log::verbose(QStringLiteral("LoginController: loginRequestFinished: result = %1")
                     .arg(response.text.section(QLatin1Char(';'), 0, 0)));
    using Kind = ServiceReplies::LoginReply::Kind;
    if (reply.kind != Kind::Accepted) {
        // A reply too short for its kind is shown whole, and nothing is stored.
        const QString reason = reply.kind == Kind::Refused ? reply.reason : response.text;
        showErrorAlert(QStringLiteral("Registration failed: %1").arg(reason));
        return;
    }
    Log::verbose(QStringLiteral("LoginController: loginRequestFinished: login successful."));
    QPointer<LoginController> alive(this);
    platform.alerts.show(Alerts::Style::Informational, QStringLiteral("Login Success"),
        QStringLiteral("You have successfully signed in."), window);
    // The window may have been closed while the alert was up; then nothing is confirmed.
    if (!alive || closed)
        return;
    storeIdentity(sent, reply.userId, reply.folder, reply.camId);
    isVerified = true;
    platform.bus.post(QString::fromLatin1(NOTIF_VERIFIED));
    if (alive && !closed)
        window->close();
}

void LoginController::storeIdentity(
    const Credentials& sent, const QString& userId, const QString& folder, const QString& camId)
{
    SettingsStore& settings = platform.settings;
    settings.setValue(SETTS_USERNAME, sent.user);
    settings.setValue(SETTS_PASSWORD, sent.password);
    settings.setBool(SETTS_VERIFIED, true);
    settings.setValue(SETTS_USER_ID, userId);
    settings.setValue(SETTS_FOLDER, folder);
    settings.setValue(SETTS_CAM_ID, camId);
    if (settings.flush())
        Log::warning(QStringLiteral("LoginController: loginRequestFinished: Settings saved."));
    else
        Log::warning(QStringLiteral("LoginController: loginRequestFinished: Settings failed to save."));
}

void LoginController::loginRequestFailed(const HttpError& error)
{
    Log::error(QStringLiteral("LoginController: loginRequestFailed: %1").arg(error.description));
    setSignInBusy(false);
    platform.alerts.show(Alerts::Style::Warning, error.description, QString(), window);
}

void LoginController::sendRegistration()
{
    const QString title = QStringLiteral("Registration Error");
    if (!ui->chkTerms->isChecked()) {
        alertInputError(title, QStringLiteral("You must accept the terms and conditions."));
        return;
    }
    regUsername = ui->txtRegUser->text();
    regPassword = ui->txtRegPass->text();
    regEmail = ui->txtEmail->text();
    Log::warning(QStringLiteral("LoginController: sendRegistration: Sending registration post."));
    if (!isAlphaNumeric(regUsername)) {
        alertInputError(title,
            QStringLiteral(
                "Your username has an illegal character. Please remove any spaces or punctuation etc."));
        return;
    }
    if (!isAlphaNumeric(regPassword)) {
        alertInputError(title,
            QStringLiteral(
                "Your password has an illegal character. Please remove any spaces or punctuation etc."));
        return;
    }
    setRegistrationBusy(true);
    const FormFields fields { { QStringLiteral("email"), regEmail }, { QStringLiteral("pass"), regPassword },
        { QStringLiteral("user"), regUsername } };
    registrationRequest = platform.http.postForm(buildRegistrationURL(), fields, HttpClient::defaultTimeout,
        HttpCallbacks { [this, sent = Credentials { regUsername, regPassword }](
                            const HttpResponse& response) { registrationRequestFinished(response, sent); },
            [this](const HttpError& error) { registrationRequestFailed(error); } });
}

void LoginController::registrationRequestFinished(const HttpResponse& response, const Credentials& sent)
{
    Log::warning(
        QStringLiteral("LoginController: registrationRequestFinished: response = %1").arg(response.text));
    setRegistrationBusy(false);
    if (response.text != QLatin1String("<result>ok</result>")) {
        showErrorAlert(QStringLiteral("Registration failed: %1").arg(response.text));
        return;
    }
    Log::verbose(QStringLiteral("LoginController: registrationRequestFinished: registration successful."));
    QPointer<LoginController> alive(this);
    platform.alerts.show(Alerts::Style::Informational, QStringLiteral("Registration Success"),
        QStringLiteral("Congratulations you have successfully registered."), window);
    if (!alive)
        return;
    ui->txtUserName->setText(sent.user);
    ui->txtPassword->setText(sent.password);
    cancel();
}

void LoginController::registrationRequestFailed(const HttpError& error)
{
    Log::warning(QStringLiteral("LoginController: registrationRequestFailed: %1").arg(error.description));
    QPointer<LoginController> alive(this);
    platform.alerts.show(Alerts::Style::Warning, error.description, QString(), window);
    if (alive)
        setRegistrationBusy(false);
}
