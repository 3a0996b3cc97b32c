#include "platform/SettingsStore.h"

#include "platform/SecretStore.h"

SettingsStore::SettingsStore(const QString& filePath)
    : settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::filePath() const
{
    QMutexLocker lock(&mutex);
    return settings->fileName();
}

void SettingsStore::registerDefaults(const QVariantMap& newDefaults)
{
    QMutexLocker lock(&mutex);
    for (auto it = newDefaults.begin(); it != newDefaults.end(); ++it)
        defaults.insert(it.key(), it.value());
}

void SettingsStore::setSecretStore(SecretStore* store, const QString& key)
{
    QMutexLocker lock(&mutex);
    secrets = store;
    secretKey = key;
}

QVariant SettingsStore::rawValue(const QString& key) const
{
    if (secrets && key == secretKey) {
        if (runOnlySecret)
            return *runOnlySecret;
        if (auto secret = secrets->read(settings->fileName()))
            return *secret;
    }
    QVariant stored = settings->value(key);
    if (stored.isValid())
        return stored;
    return defaults.value(key);
}

QVariant SettingsStore::value(const QString& key) const
{
    QMutexLocker lock(&mutex);
    QVariant result = rawValue(key);
    // INI files give texts back; restore the type the default has.
    const QVariant fallback = defaults.value(key);
    if (result.isValid() && fallback.isValid() && result.userType() != fallback.userType()) {
        if (fallback.userType() == QMetaType::QStringList)
            return result.toStringList();
        QVariant converted = result;
        if (converted.convert(fallback.userType()))
            return converted;
    }
    return result;
}

bool SettingsStore::contains(const QString& key) const
{
    return value(key).isValid();
}

bool SettingsStore::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return false;
    const QString textValue = v.toString().trimmed().toLower();
    if (textValue == QLatin1String("true"))
        return true;
    if (textValue == QLatin1String("false"))
        return false;
    return v.toInt() != 0;
}

int SettingsStore::intValue(const QString& key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return 0;
    const QString textValue = v.toString().trimmed().toLower();
    if (textValue == QLatin1String("true"))
        return 1;
    return v.toInt();
}

QString SettingsStore::text(const QString& key) const
{
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : QString();
}

QStringList SettingsStore::list(const QString& key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return {};
    if (v.userType() == QMetaType::QString)
        return QStringList { v.toString() }; // INI writes a one-item list as a plain text
    return v.toStringList();
}

QByteArray SettingsStore::data(const QString& key) const
{
    return value(key).toByteArray();
}

void SettingsStore::setValue(const QString& key, const QVariant& newValue)
{
    QMutexLocker lock(&mutex);
    if (secrets && key == secretKey) {
        if (secrets->write(settings->fileName(), newValue.toString())) {
            runOnlySecret.reset();
        } else {
            runOnlySecret = newValue.toString();
        }
        return;
    }
    settings->setValue(key, newValue);
}

void SettingsStore::setBool(const QString& key, bool newValue)
{
    setValue(key, newValue ? 1 : 0);
}

void SettingsStore::remove(const QString& key)
{
    QMutexLocker lock(&mutex);
    if (secrets && key == secretKey) {
        secrets->remove(settings->fileName());
        runOnlySecret.reset();
    }
    settings->remove(key);
}

bool SettingsStore::flush()
{
    QMutexLocker lock(&mutex);
    settings->sync();
    return settings->status() == QSettings::NoError;
}
