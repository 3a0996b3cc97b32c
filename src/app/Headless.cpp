/*
 * Picks windowed or headless running from the request and the environment, and words the advice
 * for a station that lacks its sign-in, camera or password. The functions only return their text;
 * showing it is left to the caller.
 */
#include "app/Headless.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

Headless::Choice Headless::choose(bool requested, const QProcessEnvironment& environment)
{
    if (requested)
        return { true, {} };
    // An unset variable and one set to nothing both read as empty here, so DISPLAY= counts as no
    // display.
    const bool display = !environment.value(QStringLiteral("DISPLAY")).isEmpty()
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (display || !environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    return { true,
        QStringLiteral(
            "Zelvanor: neither DISPLAY nor WAYLAND_DISPLAY is set: running headless, with no windows") };
}

std::optional<QString> Headless::missingSetUp(const SettingsStore& settings)
{
    // Sign-in is tested first, so a station lacking both is told of the camera only once it is
    // verified.
    if (!settings.boolValue(Keys::SETTS_VERIFIED))
        return QStringLiteral("not signed in: run zelvanor --sign-in USER");
    if (settings.list(Keys::SETTS_DEVICES).isEmpty())
        return QStringLiteral(
            "no camera saved: run zelvanor --list-cameras, then zelvanor --use-camera CAMERA");
    return std::nullopt;
}

QString Headless::missingPassword(bool keyringUnavailable)
{
    if (keyringUnavailable)
        return QStringLiteral(
            "no password: no keyring is available; put the password in a file readable by you only "
            "and run zelvanor --headless --password-file FILE");
    return QStringLiteral(
        "no password: the keyring holds none for this settings file; run zelvanor --sign-in USER, "
        "or start with --password-file FILE");
}
