#include "ui/LoginController.h"

#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "service/ServiceUrls.h"
#include "ui/WindowLook.h"
#include "ui_Login.h"

#include <QCloseEvent>
#include <QPointer>
#include <QUrl>

using namespace Keys;

LoginController* LoginController::open(const Platform& platform)
{
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* controller = new LoginController(platform, window.get()); // owned by the window
    window.release()->show(); // a top-level window that deletes itself on close
    // The constructor leaves this out, so a controller made without open() has no stored
    // credentials in its fields until windowDidLoad is called.
    controller->windowDidLoad();
    return controller;
}

LoginController::LoginController(const Platform& platform, QWidget* window)
    : QObject(window)
    , platform(platform)
    , window(window)
    , ui(std::make_unique<Ui::Login>())
    , signInClient(platform.http, platform.settings, platform.config)
    , registrationClient(platform.http, platform.config)
{
    ui->setupUi(window);
    // The two buttons that open pages in the browser look like links.
    WindowLook::makeLink(ui->butForgot);
    WindowLook::makeLink(ui->butTerms);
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
    ui->contentBox->setCurrentWidget(ui->view1);
    WindowLook::centre(window);
    window->raise();
    window->activateWindow();
    ui->txtUserName->setFocus();
    WindowLook::applyBackground(window);
}

bool LoginController::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes the close: the event is passed on, so the window still closes. The closed flag
    // keeps the clean-up from running twice.
    if (watched == window && event->type() == QEvent::Close && !closed)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void LoginController::windowWillClose()
{
    // Set first, so that signInAccepted, if it is waiting in an alert, finds the window closed and
    // confirms nothing.
    closed = true;
    signInClient.cancel();
    registrationClient.cancel();
    platform.bus.removeObserver(this);
    // isVerified may come from the settings, so opening the window and closing it untouched posts
    // nothing for a verified user. After a changed login has been tried it is false until that
    // login is accepted.
    if (!isVerified && !quitting) {
        Log::verbose(QStringLiteral("LoginController: windowWillClose: sending not verified notification."));
        platform.bus.post(QString::fromLatin1(NOTIF_NOT_VERIFIED));
    }
}

bool LoginController::isAlphaNumeric(const QString& text)
{
    // Works on whole code points, so a letter outside the basic plane is judged once and not as
    // two surrogates. The range tests rely on Qt listing related categories next to each other.
    // "ann1" passes; "ann 1" fails at the space.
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

void LoginController::openForgetURL()
{
    platform.browser.open(QUrl(ServiceUrls::reminderPage(platform.config)));
}

void LoginController::openTermsURL()
{
    platform.browser.open(QUrl(ServiceUrls::termsPage(platform.config)));
}

void LoginController::showRegistration()
{
    ui->contentBox->setCurrentWidget(ui->view2);
    ui->txtRegUser->setFocus();
}

// Goes back to the sign-in page; no request is cancelled here.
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
    // Cancel is disabled too, which keeps the registration page on show until the answer arrives.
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
    Log::error(QStringLiteral("LoginController: showErrorAlert: %1").arg(LogSafe::text(text)));
    platform.alerts.show(Alerts::Style::Warning, tr("Login/Registration Error"), text, window);
}

void LoginController::signIn()
{
    const QString user = ui->txtUserName->text();
    const QString password = ui->txtPassword->text();
    if (user == platform.settings.text(SETTS_USERNAME)
        && password == platform.settings.text(SETTS_PASSWORD)) {
        if (user.isEmpty() && password.isEmpty()) {
            Log::warning(
                QStringLiteral("LoginController: signIn: Username and password empty so alerting user."));
            alertInputError(tr("Login Error"), tr("Please enter a username and/or password to login."));
            return;
        }
        Log::warning(
            QStringLiteral("LoginController: signIn: Username and password unchanged so closing form."));
        isVerified = true;
        window->close();
        return;
    }
    Log::warning(QStringLiteral("LoginController: signIn: New login so sending login request."));
    isVerified = false;
    setSignInBusy(true);
    signInClient.start(user, password, [this](const SignIn::Result& result) { signInEnded(result); });
}

void LoginController::signInEnded(const SignIn::Result& result)
{
    setSignInBusy(false);
    switch (result.outcome) {
    case SignIn::Result::Outcome::Accepted:
        signInAccepted(result.identity);
        return;
    case SignIn::Result::Outcome::Refused:
        showErrorAlert(tr("Registration failed: %1").arg(result.reason));
        return;
    case SignIn::Result::Outcome::Failed:
        platform.alerts.show(Alerts::Style::Warning, result.error.description, QString(), window);
        return;
    }
}

void LoginController::signInAccepted(const SignIn::Identity& identity)
{
    QPointer<LoginController> alive(this);
    platform.alerts.show(
        Alerts::Style::Informational, tr("Login Success"), tr("You have successfully signed in."), window);
    // The window may have been closed while the alert was up; then nothing is confirmed.
    if (!alive || closed)
        return;
    signInClient.storeIdentity(identity);
    isVerified = true;
    platform.bus.post(QString::fromLatin1(NOTIF_VERIFIED));
    if (alive && !closed)
        window->close();
}

void LoginController::sendRegistration()
{
    const QString title = tr("Registration Error");
    if (!ui->chkTerms->isChecked()) {
        alertInputError(title, tr("You must accept the terms and conditions."));
        return;
    }
    const QString user = ui->txtRegUser->text();
    const QString password = ui->txtRegPass->text();
    const QString email = ui->txtEmail->text();
    Log::warning(QStringLiteral("LoginController: sendRegistration: Sending registration post."));
    if (!isAlphaNumeric(user)) {
        alertInputError(title,
            tr("Your username has an illegal character. Please remove any spaces or punctuation etc."));
        return;
    }
    if (!isAlphaNumeric(password)) {
        alertInputError(title,
            tr("Your password has an illegal character. Please remove any spaces or punctuation etc."));
        return;
    }
    setRegistrationBusy(true);
    registrationClient.send(
        user, password, email, [this](const Registration::Result& result) { registrationEnded(result); });
}

void LoginController::registrationEnded(const Registration::Result& result)
{
    QPointer<LoginController> alive(this);
    switch (result.outcome) {
    case Registration::Result::Outcome::Accepted:
        setRegistrationBusy(false);
        platform.alerts.show(Alerts::Style::Informational, tr("Registration Success"),
            tr("Congratulations you have successfully registered."), window);
        if (!alive)
            return;
        ui->txtUserName->setText(result.user);
        ui->txtPassword->setText(result.password);
        cancel();
        return;
    case Registration::Result::Outcome::Refused:
        setRegistrationBusy(false);
        showErrorAlert(tr("Registration failed: %1").arg(result.reply));
        return;
    case Registration::Result::Outcome::Failed:
        // The buttons stay off while the alert is up.
        platform.alerts.show(Alerts::Style::Warning, result.error.description, QString(), window);
        if (alive)
            setRegistrationBusy(false);
        return;
    }
}
