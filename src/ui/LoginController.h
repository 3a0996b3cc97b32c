// The sign-in and registration window: checks what the user typed, signs in
// to the service account or registers a new one through the service clients,
// has the identity stored and posts NOTIF_VERIFIED or NOTIF_NOT_VERIFIED.
// Main thread; a child of its window, released with it on close.
#pragma once

#include "platform/Platform.h"
#include "service/Registration.h"
#include "service/SignIn.h"

#include <QObject>

#include <memory>

namespace Ui {
class Login;
}
class QWidget;

class LoginController : public QObject {
    Q_OBJECT
public:
    // Creates the window with its controller and shows it; both release
    // themselves when the window closes. The pointer is for observing only.
    static LoginController* open(const Platform& platform);

    // `window` becomes the parent and owner of the controller.
    LoginController(const Platform& platform, QWidget* window);
    ~LoginController() override;

    QWidget* loginWindow() const { return window; }
    Ui::Login& form() const { return *ui; }
    bool verified() const { return isVerified; }

    void windowDidLoad();
    void signIn();
    void showRegistration();
    void cancel();
    void sendRegistration();
    void openForgetURL();
    void openTermsURL();
    void showErrorAlert(const QString& text);
    // Unicode letters, marks and digits only; the empty text qualifies.
    static bool isAlphaNumeric(const QString& text);

private:
    Platform platform;
    QWidget* window;
    std::unique_ptr<Ui::Login> ui;
    // Cancelled when the window closes, so no reply reaches a closed window.
    // Apart, so a registration sent meanwhile does not cancel a sign-in.
    SignIn signInClient;
    Registration registrationClient;
    bool isVerified = false;
    bool closed = false;
    // Set when the application closes every window to quit: that close is not the user's.
    bool quitting = false;

    void signInEnded(const SignIn::Result& result);
    void signInAccepted(const SignIn::Identity& identity);
    void registrationEnded(const Registration::Result& result);
    void setSignInBusy(bool busy);
    void setRegistrationBusy(bool busy);
    void alertInputError(const QString& title, const QString& text);
    void windowWillClose();
    bool eventFilter(QObject* watched, QEvent* event) override;
};
