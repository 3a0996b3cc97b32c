// The two-layer settings store: registered defaults in memory (never written)
// over persistent values in an INI file; one key may live in a secret store
// instead of the file, through its PasswordStorage. Safe to call from any
// thread. Owned by the composition root (or a test); components get a reference.
#pragma once

#include "platform/PasswordStorage.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class LockedSettings;
class QObject;
class SecretStore;

class SettingsStore {
public:
    // A file that cannot be read or parsed is moved aside and the store
    // starts empty, on the registered defaults.
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore();

    QString filePath() const;
    // Where the unusable file of this run was moved; empty when none was.
    QString setAsideFilePath() const;
    // Why it was unusable ("it cannot be parsed"); empty when none was.
    QString setAsideReason() const;

    // A stored value that does not fit its number default (a hand-edited
    // word) reads as that default, with one warning naming the key, until
    // the key is written; the rest of the file is kept.
    void registerDefaults(const QVariantMap& defaults);
    // `secretKey` is kept in `store` (under the settings file's path) instead
    // of the file; a clear-text value found in the file is moved there.
    void setSecretStore(SecretStore* store, const QString& secretKey);
    // The same without waiting for the store: the read runs on a thread of its
    // own and `loaded` runs once it is done, on the thread of `context` (the
    // caller's event loop); from then on writes of the secret do not wait either.
    // Until then the secret reads as the file or the default has it.
    void loadSecretStore(
        SecretStore* store, const QString& secretKey, QObject* context, std::function<void()> loaded);
    // Whether the last read of the secret found no store to ask.
    bool secretStoreUnavailable() const;
    // Waits for the secret-store calls under way (tests, the way out).
    bool waitForSecretStore(int milliseconds = -1);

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
    // The secret reads as absent at once; the secret store is told off the
    // caller's thread, never waited for.
    void remove(const QString& key);

    // Writes the persistent layer to disk; false when that failed. A failed
    // save (a full disk, a folder made read-only) keeps the changes for the
    // next one and is logged once, as is the first save that works again.
    bool flush();
    // Why the last save, asked for or automatic, did not land; empty when it did.
    QString saveProblem() const;
    // Runs `changed` on the thread of `context` whenever the last save's
    // outcome turns from working to failed or back.
    void onSaveOutcome(QObject* context, std::function<void()> changed);
    // Writes a file as large as the settings file beside it and removes it
    // again: empty when that worked, else why not (the disk is full, say).
    QString writeProblem() const;

    // Moves on whenever a value may have changed (a write, a removal, new
    // defaults, a reload of the file), after the change: a reader that sees
    // the same revision as before may keep what it read then.
    quint64 revision() const { return changes.load(std::memory_order_acquire); }

private:
    mutable QMutex mutex;
    std::atomic<quint64> changes { 0 };
    const QString path;
    std::unique_ptr<LockedSettings> settings;
    QString setAsidePath;
    QString setAsideWhy;
    QVariantMap defaults;
    // Stored values that do not fit their default's type; unread until written.
    QSet<QString> misfits;
    QString lastSaveProblem;
    QObject* saveContext = nullptr;
    std::function<void()> saveOutcomeChanged;
    // Last: its jobs use the file, so it goes first and waits for them.
    PasswordStorage passwords;

    void open();
    void setAside(const QString& reason);
    std::unique_ptr<LockedSettings> makeSettings();
    // With the lock held, after every save.
    void noteSave(const char* operation);
    QString unusableReason() const;
    void skipMisfits(const QVariantMap& newDefaults);
    QVariant rawValue(const QString& key) const;
    PasswordStorage::File passwordFile();
};
