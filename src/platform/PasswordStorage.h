// The one setting a settings store keeps in a secret store instead of its
// file (the account password): its value for this run, the read from the
// secret store (waiting, or on a thread of its own), writes and removals, and
// the move of a clear-text value found in the file into the secret store.
// The secret store sees its calls in the order they were made. Any thread;
// owned by its settings store, which outlives the jobs it runs.
#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class SecretJobs;
class SecretStore;

class PasswordStorage {
public:
    // The settings file's side. Called without the storage's own lock held,
    // so the file's lock may be held while the storage is asked.
    struct File {
        // The clear-text value the file holds under the key, if any.
        std::function<QVariant(const QString& key)> clearText;
        // The secret store has taken the value: the file's copy goes.
        std::function<void(const QString& key)> dropClearText;
        // The value may have changed.
        std::function<void()> changed;
    };

    // `name` is what the secret store keeps the value under (the settings file's path).
    PasswordStorage(const QString& name, File file);
    // Waits for the secret-store calls under way.
    ~PasswordStorage();
    PasswordStorage(const PasswordStorage&) = delete;
    PasswordStorage& operator=(const PasswordStorage&) = delete;

    // `key` is kept in `store` from now on; its value is read at once, waiting.
    void attach(SecretStore* store, const QString& key);
    // The same without waiting: see SettingsStore::loadSecretStore.
    void load(SecretStore* store, const QString& key, QObject* context, std::function<void()> loaded);
    bool holds(const QString& key) const;
    // The value of `key` for this run when it is the one kept and its value is known.
    std::optional<QString> value(const QString& key) const;
    void set(const QString& value);
    // Never waits for the secret store: the removal runs on the storage's
    // thread, bounded by the store's own time-out; the value is gone at once.
    void remove();
    // Whether the last read found no secret store to ask.
    bool unavailable() const;
    bool waitForStore(int milliseconds);

private:
    const QString name;
    const File file;
    mutable QMutex mutex;
    SecretStore* store = nullptr;
    QString key;
    // As the secret store holds it, or as set for this run only.
    std::optional<QString> secret;
    bool warnedNoStore = false;
    bool storeUnavailable = false;
    // Counts the values set or removed, so that a late read does not undo a newer one.
    int generation = 0;
    // Reads and writes go off the caller's thread once load() was used.
    bool offThread = false;
    // Made by the first call that goes off the caller's thread.
    std::unique_ptr<SecretJobs> jobs;

    // With the lock held: the queue of jobs, made on first use.
    SecretJobs& jobsLocked();
    void waitForJobs();
    void read(SecretStore* from, const QString& readKey, int readGeneration);
    void write(SecretStore* to, const QString& newValue);
    void warnNoStore(const char* operation);
};
