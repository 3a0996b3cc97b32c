/*
 * Keeps one password in memory, filled from a secret store and written back to it. attach() reads
 * the store on the caller's thread, while load() queues the read and makes later set() calls queue
 * their writes too. The mutex guards the shared fields and is released before any store call, wait
 * or settings file callback. The generation rises with every set() and remove(), so a slow read
 * cannot overwrite a newer value.
 */
#include "platform/PasswordStorage.h"

#include "platform/Log.h"
#include "platform/SecretJobs.h"
#include "platform/SecretStore.h"

#include <QObject>
#include <QPointer>

// Its log lines begin "SettingsStore: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

PasswordStorage::PasswordStorage(const QString& storeName, File settingsFile)
    : name(storeName)
    , file(std::move(settingsFile))
{
}

PasswordStorage::~PasswordStorage() = default;

SecretJobs& PasswordStorage::jobsLocked()
{
    if (!jobs)
        jobs = std::make_unique<SecretJobs>();
    return *jobs;
}

// A call that waits runs after those already sent off the caller's thread.
void PasswordStorage::waitForJobs()
{
    SecretJobs* pending = nullptr;
    {
        QMutexLocker lock(&mutex);
        pending = jobs.get();
    }
    // Waits with the mutex free, because queued reads and writes lock it themselves and could not
    // finish otherwise.
    if (pending)
        pending->waitForDone();
}

void PasswordStorage::attach(SecretStore* secretStore, const QString& secretKey)
{
    waitForJobs();
    int readGeneration = 0;
    {
        QMutexLocker lock(&mutex);
        store = secretStore;
        key = secretKey;
        secret.reset();
        readGeneration = generation;
    }
    file.changed();
    if (secretStore)
        read(secretStore, secretKey, readGeneration);
}

void PasswordStorage::load(
    SecretStore* secretStore, const QString& secretKey, QObject* context, std::function<void()> loaded)
{
    int readGeneration = 0;
    SecretJobs* queue = nullptr;
    {
        QMutexLocker lock(&mutex);
        store = secretStore;
        key = secretKey;
        secret.reset();
        // What is set from now on is newer than what the read brings.
        readGeneration = generation;
        offThread = true;
        queue = &jobsLocked();
    }
    file.changed();
    // The job carries the store as a plain pointer, so the store must outlive it; with a null
    // store the read is skipped but `loaded` is still posted.
    queue->run([this, secretStore, secretKey, readGeneration, context = QPointer<QObject>(context),
                   loaded = std::move(loaded)] {
        if (secretStore)
            read(secretStore, secretKey, readGeneration);
        if (context && loaded)
            QMetaObject::invokeMethod(context, loaded, Qt::QueuedConnection);
    });
}

bool PasswordStorage::holds(const QString& settingKey) const
{
    QMutexLocker lock(&mutex);
    return store && settingKey == key;
}

std::optional<QString> PasswordStorage::value(const QString& settingKey) const
{
    QMutexLocker lock(&mutex);
    if (!store || settingKey != key)
        return std::nullopt;
    // Empty also when the key is held but no value is known; holds() tells the two cases apart.
    return secret;
}

bool PasswordStorage::unavailable() const
{
    QMutexLocker lock(&mutex);
    return storeUnavailable;
}

bool PasswordStorage::waitForStore(int milliseconds)
{
    SecretJobs* pending = nullptr;
    {
        QMutexLocker lock(&mutex);
        pending = jobs.get();
    }
    return !pending || pending->waitForDone(milliseconds);
}

// Say the generation was 4 when the read began and set() made it 5 meanwhile: the two differ, so
// the stored value is discarded.
void PasswordStorage::read(SecretStore* from, const QString& readKey, int readGeneration)
{
    // The secret store may take a while; nothing is locked meanwhile.
    const SecretStore::ReadResult stored = from->read(name);
    {
        QMutexLocker lock(&mutex);
        storeUnavailable = stored.outcome == SecretStore::Outcome::Unavailable;
        // A value set while the store was being asked is the newer one.
        if (stored.outcome == SecretStore::Outcome::Done && readGeneration == generation)
            secret = stored.value;
    }
    file.changed();
    if (stored.outcome == SecretStore::Outcome::Unavailable) {
        warnNoStore("setSecretStore");
        return;
    }
    const QVariant clearText = file.clearText(readKey);
    // Clear text moves into the store through set(), whose write drops it from the file on
    // success; a store that keeps no writes would lose it.
    if (clearText.isValid() && from->keepsWrites())
        set(clearText.toString());
}

void PasswordStorage::set(const QString& newValue)
{
    SecretStore* to = nullptr;
    SecretJobs* queue = nullptr;
    {
        QMutexLocker lock(&mutex);
        secret = newValue;
        ++generation;
        to = store;
        if (offThread)
            queue = &jobsLocked();
    }
    file.changed();
    // set() can run inside a queued read(), where waiting for the queue would mean waiting for
    // itself; so after load() the write is queued.
    if (queue) {
        queue->run([this, to, newValue] { write(to, newValue); });
        return;
    }
    // remove() queues its job even without load(), and a late removal would delete the value
    // written here.
    waitForJobs();
    write(to, newValue);
}

void PasswordStorage::write(SecretStore* to, const QString& newValue)
{
    const SecretStore::Outcome outcome = to->write(name, newValue);
    if (outcome != SecretStore::Outcome::Done) {
        warnNoStore("setValue");
        return;
    }
    QString writtenKey;
    {
        QMutexLocker lock(&mutex);
        writtenKey = key;
    }
    // Reached only after the store took the value, so a failed write leaves the clear text in
    // place.
    file.dropClearText(writtenKey);
}

void PasswordStorage::remove()
{
    SecretStore* from = nullptr;
    SecretJobs* queue = nullptr;
    {
        QMutexLocker lock(&mutex);
        from = store;
        secret.reset();
        // A read still under way must not bring the value back.
        ++generation;
        if (from)
            queue = &jobsLocked();
    }
    file.changed();
    if (queue)
        queue->run([this, from] { from->remove(name); });
}

void PasswordStorage::warnNoStore(const char* operation)
{
    QString warnedKey;
    {
        QMutexLocker lock(&mutex);
        // One flag serves reads and writes, so only the first failure is logged.
        if (warnedNoStore)
            return;
        warnedNoStore = true;
        warnedKey = key;
    }
    Log::warning(
        QStringLiteral("SettingsStore: %1: no secret store is available; %2 is kept for this run only "
                       "and is not written to the settings file")
            .arg(QLatin1String(operation), warnedKey));
}
