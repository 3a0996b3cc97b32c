/*
 * Gathers what the settings store and the secret store know and posts it as maps on the
 * notification bus. The settings fact carries paths and problem texts, while the keyring fact is a
 * single word, which must be one that HealthRules::keyring() recognises.
 */
#include "app/HealthProbes.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QVariantMap>

namespace HealthProbes {

void postSettingsStatus(NotificationBus& bus, const SettingsStore& settings, int retrySeconds)
{
    // Permissions alone say nothing of a full disk: a save that failed, or a
    // real write beside the file, does.
    QString problem = settings.saveProblem();
    // The write test is asked for only when no failed save is on record, so the recorded problem
    // wins.
    if (problem.isEmpty())
        problem = settings.writeProblem();
    bus.post(QString::fromLatin1(Keys::NOTIF_SETTINGS_STAT),
        QVariantMap { { QStringLiteral("file"), settings.filePath() },
            { QStringLiteral("writable"), problem.isEmpty() }, { QStringLiteral("problem"), problem },
            { QStringLiteral("setAside"), settings.setAsideFilePath() },
            { QStringLiteral("setAsideReason"), settings.setAsideReason() },
            { QStringLiteral("retrySeconds"), problem.isEmpty() ? 0 : retrySeconds } });
}

namespace {
    void postOutcome(NotificationBus& bus, const QString& outcome)
    {
        bus.post(QString::fromLatin1(Keys::NOTIF_KEYRING_STAT),
            QVariantMap { { QStringLiteral("outcome"), outcome } });
    }
} // namespace

void postKeyringStatus(NotificationBus& bus, SecretStore& secrets, const QString& key)
{
    // A store that does not keep writes is reported as a password file and is not read at all.
    QString outcome = QStringLiteral("file");
    if (secrets.keepsWrites()) {
        const SecretStore::ReadResult read = secrets.read(key);
        // A read that succeeds with an empty value counts as notFound, the same as a missing
        // entry.
        outcome = read.outcome == SecretStore::Outcome::Done && !read.value.isEmpty() ? QStringLiteral("done")
            : read.outcome == SecretStore::Outcome::Unavailable ? QStringLiteral("unavailable")
                                                                : QStringLiteral("notFound");
    }
    postOutcome(bus, outcome);
}

void postLoadedKeyringStatus(NotificationBus& bus, const SettingsStore& settings, const SecretStore& secrets)
{
    if (!secrets.keepsWrites())
        postOutcome(bus, QStringLiteral("file"));
    else if (settings.secretStoreUnavailable())
        postOutcome(bus, QStringLiteral("unavailable"));
    else if (settings.value(QString::fromLatin1(Keys::SETTS_PASSWORD)).toString().isEmpty())
        postOutcome(bus, QStringLiteral("notFound"));
    else
        postOutcome(bus, QStringLiteral("done"));
}

} // namespace HealthProbes
