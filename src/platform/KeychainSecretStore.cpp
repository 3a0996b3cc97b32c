/*
 * Gives blocking read, write and remove calls over QtKeychain's asynchronous jobs. Each call
 * passes a job maker to run, which posts it to a dedicated thread and waits on a semaphore for the
 * outcome; the caller then maps that outcome to a result. The first job that times out switches
 * the store off for the rest of the process, so later calls return at once as unavailable. A
 * secret found in the plain-text fallback is wiped and reported as a failure.
 */
#include "platform/KeychainSecretStore.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <qt5keychain/keychain.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace {
const QString serviceName = QStringLiteral("Zelvanor");
constexpr std::chrono::milliseconds stopWait { 2000 };

// QtKeychain queues every job of the process on the thread that started the
// first one, so that thread lives until the application ends.
class KeychainThread {
public:
    // Null once the application has ended.
    static KeychainThread* instance()
    {
        // The thread is made once. After stop has emptied the pointer it is not made again, so
        // late callers get null.
        static std::once_flag once;
        std::call_once(once, [] {
            current() = std::make_unique<KeychainThread>();
            qAddPostRoutine(&KeychainThread::stop);
        });
        return current().get();
    }

    KeychainThread()
        : trap(std::make_unique<QSettings>(
            directory.filePath(QStringLiteral("refused.ini")), QSettings::IniFormat))
        , jobContext(std::make_unique<QObject>())
    {
        thread.setObjectName(QStringLiteral("keychain"));
        // Both objects move before the thread starts, so their events and the jobs' handlers run
        // there.
        trap->moveToThread(&thread);
        jobContext->moveToThread(&thread);
        thread.start();
    }

    QObject* context() const { return jobContext.get(); }
    // Handed to every job as its plain-text store: with the fallback off it
    // must stay empty, and anything found in it afterwards is refused.
    QSettings* fallbackTrap() const { return trap.get(); }
    // Set once a job has not answered in time: later jobs would queue behind it.
    std::atomic<bool> gaveUp { false };

private:
    // Member order matters: the settings file lies in this directory, so the directory must be
    // built before the trap and removed after it. The thread, declared last, is destroyed first.
    QTemporaryDir directory;
    std::unique_ptr<QSettings> trap;
    std::unique_ptr<QObject> jobContext;
    QThread thread;

    static std::unique_ptr<KeychainThread>& current()
    {
        static std::unique_ptr<KeychainThread> instance;
        return instance;
    }
    static void stop()
    {
        KeychainThread* self = current().get();
        // Ends the event loop once the current handler returns. A job blocking inside a handler
        // holds this up, hence the limit of 2000 ms on the wait.
        self->thread.quit();
        if (self->thread.wait(QDeadlineTimer(stopWait))) {
            current().reset();
            return;
        }
        // Still inside a job: nothing of it can be deleted safely.
        (void)current().release();
    }
};
} // namespace

// The default value, with answered false, stands for no thread, a store given up on, or a timeout.
struct KeychainSecretStore::JobOutcome {
    bool answered = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString textData;
};

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds jobTimeout)
    : jobTimeout(jobTimeout)
{
}

// Blocks the caller for up to jobTimeout. It must not be called on the keychain thread, which
// would then wait for work that only it can do.
KeychainSecretStore::JobOutcome KeychainSecretStore::run(const char* operation, const JobMaker& makeJob) const
{
    KeychainThread* keychain = KeychainThread::instance();
    if (!keychain || keychain->gaveUp)
        return {};
    struct Shared {
        QSemaphore done;
        JobOutcome outcome;
    };
    // Shared with the handlers, so a job that finishes after the caller has timed out still writes
    // to live memory.
    auto shared = std::make_shared<Shared>();
    QObject* context = keychain->context();
    QSettings* trap = keychain->fallbackTrap();
    // Runs on the keychain thread because context lives there; makeJob is captured by copy and
    // creates the job on that thread.
    QMetaObject::invokeMethod(context, [shared, trap, makeJob, context] {
        QKeychain::Job* job = makeJob();
        // The job deletes itself after finishing, so the handler copies out what is needed.
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setSettings(trap);
        QObject::connect(job, &QKeychain::Job::finished, context, [shared, trap](QKeychain::Job* finished) {
            shared->outcome.answered = true;
            shared->outcome.error = finished->error();
            shared->outcome.errorText = finished->errorString();
            // Write and delete jobs carry no text, so textData stays empty for them.
            if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                shared->outcome.textData = reading->textData();
            trap->sync();
            // Overrides even a reported success: a job that ended in NoError but left a key here
            // becomes NoBackendAvailable, and its text is dropped.
            if (!trap->allKeys().isEmpty()) {
                trap->clear();
                trap->sync();
                shared->outcome.error = QKeychain::NoBackendAvailable;
                shared->outcome.errorText = QStringLiteral("the keychain fell back to a clear-text file");
                shared->outcome.textData.clear();
            }
            // Comes last, since the waiting caller reads the outcome as soon as this lets it
            // through.
            shared->done.release();
        });
        job->start();
    });
    if (!shared->done.tryAcquire(1, static_cast<int>(jobTimeout.count()))) {
        // Not reset anywhere here, so one slow answer affects every later call in the process.
        keychain->gaveUp = true;
        Log::warning(QStringLiteral("KeychainSecretStore: %1: the secret store did not answer within %2 ms")
                         .arg(QLatin1String(operation))
                         .arg(jobTimeout.count()));
        return {};
    }
    return shared->outcome;
}

SecretStore::ReadResult KeychainSecretStore::read(const QString& key)
{
    const JobOutcome outcome = run("read", [key] {
        auto* job = new QKeychain::ReadPasswordJob(serviceName);
        job->setKey(key);
        return job;
    });
    // A missing entry is kept apart from an unavailable store, so the caller can tell "nothing
    // saved" from "cannot know".
    if (outcome.answered && outcome.error == QKeychain::NoError)
        return { Outcome::Done, outcome.textData };
    if (outcome.answered && outcome.error == QKeychain::EntryNotFound)
        return { Outcome::NotFound, {} };
    // An unanswered job is not logged here, as run has already reported the timeout.
    if (outcome.answered)
        Log::warning(QStringLiteral("KeychainSecretStore: read: %1").arg(outcome.errorText));
    return { Outcome::Unavailable, {} };
}

SecretStore::Outcome KeychainSecretStore::write(const QString& key, const QString& value)
{
    const JobOutcome outcome = run("write", [key, value] {
        auto* job = new QKeychain::WritePasswordJob(serviceName);
        job->setKey(key);
        job->setTextData(value);
        return job;
    });
    // There is no NotFound case for a write: whatever is not a clean success becomes Unavailable.
    if (outcome.answered && outcome.error == QKeychain::NoError)
        return Outcome::Done;
    if (outcome.answered)
        Log::warning(QStringLiteral("KeychainSecretStore: write: %1").arg(outcome.errorText));
    return Outcome::Unavailable;
}

SecretStore::Outcome KeychainSecretStore::remove(const QString& key)
{
    const JobOutcome outcome = run("remove", [key] {
        auto* job = new QKeychain::DeletePasswordJob(serviceName);
        job->setKey(key);
        return job;
    });
    // Removing a key that does not exist counts as done, so a repeated removal succeeds.
    if (outcome.answered
        && (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound))
        return Outcome::Done;
    if (outcome.answered)
        Log::warning(QStringLiteral("KeychainSecretStore: remove: %1").arg(outcome.errorText));
    return Outcome::Unavailable;
}
