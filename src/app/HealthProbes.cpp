#include "app/HealthProbes.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>
#include <QVariantMap>

namespace HealthProbes {

void postSettingsStatus(NotificationBus& bus, const SettingsStore& settings)
{
    const QFileInfo file(settings.filePath());
    // A file not written yet is fine when its folder can take it.
    const bool writable = file.exists()
        ? file.isWritable() && file.isReadable()
        : QFileInfo(file.path()).isWritable() || !QFileInfo::exists(file.path());
    bus.post(QString::fromLatin1(Keys::NOTIF_SETTINGS_STAT),
        QVariantMap {
            { QStringLiteral("file"), settings.filePath() }, { QStringLiteral("writable"), writable } });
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
    QString outcome = QStringLiteral("file");
    if (secrets.keepsWrites()) {
        const SecretStore::ReadResult read = secrets.read(key);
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
