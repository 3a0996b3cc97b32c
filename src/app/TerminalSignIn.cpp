#include "app/TerminalSignIn.h"

#include "app/Complain.h"
#include "app/StationPlatform.h"
#include "platform/KeychainSecretStore.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/PasswordFile.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "service/GetServers.h"
#include "service/ServerDetails.h"
#include "service/SignIn.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
// A line from the terminal with its echo off; a line of standard input when
// that is no terminal (a pipe from a script).
std::optional<QString> askPassword(const QString& user)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved {};
    if (terminal) {
        std::fputs(
            qPrintable(QCoreApplication::translate("TerminalSignIn", "Password for %1: ").arg(user)), stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputc('\n', stderr);
    }
    if (!read || line.empty())
        return std::nullopt;
    return QString::fromStdString(line);
}

// The discovery a sign-in is followed by, keeping what the station keeps of it.
bool discoverServers(const Platform& platform)
{
    bool found = false;
    QEventLoop loop;
    GetServers discovery(platform);
    // The loop's address is the observer key, and it is removed before the function returns
    // because the lambda refers to locals of this call.
    platform.bus.addObserver(&loop, QString::fromLatin1(Keys::NOTIF_GOT_SERVERS), [&](const Notification& n) {
        if (n.object.canConvert<ServerDetails>()) {
            const ServerDetails details = n.object.value<ServerDetails>();
            platform.settings.setValue(Keys::SETTS_ARCHIVE_SERVER, details.archiveDomain);
            platform.settings.setValue(Keys::SETTS_ARCHIVE_PORT, details.archivePort);
            found = true;
        }
        // The wait ends on a payload of another type as well; found then stays false and no
        // setting is touched.
        loop.quit();
    });
    discovery.getServers();
    // GetServers answers on the bus or gives up with its alert after its time-out.
    QTimer::singleShot(GetServers::requestTimeout + std::chrono::seconds(1), &loop, &QEventLoop::quit);
    loop.exec();
    platform.bus.removeObserver(&loop);
    return found;
}
} // namespace

int TerminalSignIn::run(const CommandLineOptions& options, const std::optional<QString>& filePassword)
{
    const QString user = options.signInUser.trimmed();
    std::unique_ptr<SecretStore> secrets;
    if (filePassword)
        secrets = std::make_unique<FileSecretStore>(*filePassword);
    else
        secrets = std::make_unique<KeychainSecretStore>();
    StationPlatform parts(options);
    SettingsStore& settings = parts.settings();
    settings.setSecretStore(secrets.get(), QString::fromLatin1(Keys::SETTS_PASSWORD));
    // A password kept for this run only would be gone at the next start, which
    // would then sign in with none: refused before anything is asked or stored.
    if (settings.secretStoreUnavailable()) {
        complain(QCoreApplication::translate("TerminalSignIn",
            "no keyring is available to keep the password: put it in a file readable by "
            "you only and use --password-file FILE, here and at every start"));
        return 1;
    }
    const std::optional<QString> password = filePassword ? filePassword : askPassword(user);
    if (!password) {
        complain(QCoreApplication::translate("TerminalSignIn", "--sign-in needs the account's password"));
        return 2;
    }
    const Platform& platform = parts.complete(StationPlatform::Choices { true, false });

    SignIn signIn(platform.http, settings, platform.config);
    SignIn::Result result;
    QEventLoop loop;
    signIn.start(user, *password, [&](const SignIn::Result& answer) {
        result = answer;
        loop.quit();
    });
    loop.exec();
    switch (result.outcome) {
    case SignIn::Result::Outcome::Refused:
        complain(QCoreApplication::translate("TerminalSignIn", "the service refused the sign-in: %1")
                     .arg(result.reason));
        return 1;
    case SignIn::Result::Outcome::Failed:
        complain(QCoreApplication::translate("TerminalSignIn", "the service could not be reached: %1")
                     .arg(result.error.description));
        return 1;
    case SignIn::Result::Outcome::Accepted:
        break;
    }
    if (!signIn.storeIdentity(result.identity)) {
        complain(QCoreApplication::translate("TerminalSignIn", "the settings file %1 could not be written")
                     .arg(settings.filePath()));
        return 1;
    }
    if (!discoverServers(platform))
        complain(QCoreApplication::translate("TerminalSignIn",
            "signed in, but the server details could not be fetched yet; "
            "the station asks again when it starts"));
    settings.flush();
    std::fputs(qPrintable(QCoreApplication::translate("TerminalSignIn", "signed in as %1 (camera id %2)\n")
                              .arg(user, result.identity.camId)),
        stdout);
    return 0;
}
