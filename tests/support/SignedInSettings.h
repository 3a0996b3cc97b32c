// An in-process station's settings and configuration signed in to the real
// station service, as a user leaves them after the wizard: verified, past the
// first run, without port mapping. For integration tests; main thread.
#pragma once

#include "StationServiceProcess.h"

#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QStringList>

namespace SignedInSettings {
// `account` is what registerAndSignIn() gave for `user` and `password`.
inline void write(SettingsStore& settings, Configuration& config, const StationServiceProcess& service,
    const QString& user, const QString& password, const QStringList& account)
{
    config.serviceHost = service.serviceHost();
    config.xmppPort = service.ports().xmpp;
    config.xmppCaFile = service.caFile();
    using namespace Keys;
    settings.setBool(SETTS_VERIFIED, true);
    settings.setBool(SETTS_FIRST_RUN, false);
    settings.setBool(SETTS_UPNP, false);
    settings.setValue(SETTS_USERNAME, user);
    settings.setValue(SETTS_PASSWORD, password);
    settings.setValue(SETTS_USER_ID, account.value(1));
    settings.setValue(SETTS_FOLDER, account.value(2));
    settings.setValue(SETTS_CAM_ID, account.value(3));
}
} // namespace SignedInSettings
