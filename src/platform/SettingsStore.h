// The two-layer settings store: registered defaults in memory (never written)
// over persistent values in an INI file. Safe to call from any thread.
// Owned by main(); components get a reference.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class SecretStore;

class SettingsStore {
public:
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore();

    QString filePath() const;

    void registerDefaults(const QVariantMap& defaults);
    // The key whose value lives in protected storage instead of the file.
    void setSecretStore(SecretStore* store, const QString& secretKey);

    // The persistent value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    // False when absent; accepts 0/1 and true/false.
    bool boolValue(const QString& key) const;
    // 0 when absent; a boolean reads as 0 or 1.
    int intValue(const QString& key) const;
    // Empty when absent.
    QString text(const QString& key) const;
    QStringList list(const QString& key) const;
    QByteArray data(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    // Booleans are stored as the integers 0 and 1.
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

    // Writes the persistent layer to disk; false when that failed.
    bool flush();

private:
    mutable QMutex mutex;
    std::unique_ptr<QSettings> settings;
    QVariantMap defaults;
    SecretStore* secrets = nullptr;
    QString secretKey;
    // The secret for this run when the secret store could not take it.
    std::optional<QString> runOnlySecret;

    QVariant rawValue(const QString& key) const;
};
