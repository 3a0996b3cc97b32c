/*
 * Keeps settings in an INI file, with registered defaults behind them and one secret held apart by
 * the password storage. A lookup tries the secret, then the file, then the defaults, and the typed
 * readers convert what comes back. One mutex guards the QSettings object and its bookkeeping, also
 * when QSettings saves itself from the event loop, and a counter goes up as settings change so
 * that cached reads can notice. An unusable file is moved aside on opening; a failing save is
 * logged when the trouble starts and again when it ends.
 */
#include "platform/SettingsStore.h"

#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>

// QSettings saves itself from an event on the thread that created it; that
// save must not run while another thread is inside the store.
class LockedSettings : public QSettings {
public:
    LockedSettings(
        const QString& filePath, QMutex& mutex, std::atomic<quint64>& changes, std::function<void()> saved)
        : QSettings(filePath, QSettings::IniFormat)
        , mutex(mutex)
        , changes(changes)
        , saved(std::move(saved))
    {
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QSettings::event(event);
        QMutexLocker lock(&mutex);
        const bool handled = QSettings::event(event);
        // The save reads back what other writers left in the file.
        ++changes;
        // Called with the mutex still held, so the callback must not lock it again.
        saved();
        return handled;
    }

private:
    QMutex& mutex;
    std::atomic<quint64>& changes;
    const std::function<void()> saved;
};

namespace {
// Accepts what intValue() can read: " 12 " and "TRUE" pass; "1.5", "12 s" and numbers too large
// for an int do not.
bool isNumberText(const QVariant& stored)
{
    const QString textValue = stored.toString().trimmed().toLower();
    bool ok = false;
    textValue.toInt(&ok);
    return ok || textValue == QLatin1String("true") || textValue == QLatin1String("false");
}
} // namespace

SettingsStore::SettingsStore(const QString& filePath)
    : path(filePath)
    , passwords(filePath, passwordFile())
{
    QMutexLocker lock(&mutex);
    open();
}

// rawValue() asks the password storage while holding the mutex, and two of these callbacks take
// that mutex. They must therefore be called with the storage's own lock free, or two threads could
// each wait for the other.
PasswordStorage::File SettingsStore::passwordFile()
{
    PasswordStorage::File file;
    file.clearText = [this](const QString& key) {
        QMutexLocker lock(&mutex);
        return settings->value(key);
    };
    file.dropClearText = [this](const QString& key) {
        QMutexLocker lock(&mutex);
        if (!settings->contains(key))
            return;
        settings->remove(key);
        // Asks for the write now, since the clear text stays on disk until the file is saved.
        settings->sync();
        ++changes;
        Log::info(
            QStringLiteral("SettingsStore: setSecret: moved %1 from the settings file into the secret store")
                .arg(key));
    };
    file.changed = [this] { ++changes; };
    return file;
}

SettingsStore::~SettingsStore()
{
    QMutexLocker lock(&mutex);
    settings->sync();
}

std::unique_ptr<LockedSettings> SettingsStore::makeSettings()
{
    // Replacements in setAside() and flush() come from here too; a plain QSettings would save
    // itself without the mutex, and its outcome would go unnoticed.
    return std::make_unique<LockedSettings>(path, mutex, changes, [this] { noteSave("save"); });
}

void SettingsStore::open()
{
    settings = makeSettings();
    const QString reason = unusableReason();
    if (!reason.isEmpty())
        setAside(reason);
}

// Returns an empty text when the file can be used. Needs the settings object already made, as the
// last check relies on the status its first load left.
QString SettingsStore::unusableReason() const
{
    const QFileInfo info(path);
    // No file yet is an ordinary first start, not a fault.
    if (!info.exists())
        return {};
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read");
    // A NUL byte rules the file out whatever status QSettings reports.
    if (file.readAll().contains('\0'))
        return QStringLiteral("it is not a text file");
    switch (settings->status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return QStringLiteral("it cannot be read");
    case QSettings::FormatError:
        break;
    }
    return QStringLiteral("it cannot be parsed");
}

void SettingsStore::setAside(const QString& reason)
{
    // The old object goes before the file is moved, so that it cannot write to the path
    // afterwards. Until the end of this method there is no settings object, which is why the mutex
    // must be held.
    settings.reset();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".broken-") + stamp;
    // A name already taken within the same second gets "-2", the next one "-3", so no earlier
    // broken file is overwritten.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    // Path and reason are recorded only after a successful move; otherwise the file is still in
    // place and there is nothing to point to.
    if (QFile::rename(path, target)) {
        setAsidePath = target;
        setAsideWhy = reason;
        Log::error(QStringLiteral(
            "SettingsStore: open: %1 is unusable (%2); moved it to %3 and started on the defaults")
                       .arg(path, reason, target));
    } else {
        Log::error(QStringLiteral("SettingsStore: open: %1 is unusable (%2) and could not be moved aside; "
                                  "settings will not be saved")
                       .arg(path, reason));
    }
    settings = makeSettings();
}

QString SettingsStore::filePath() const
{
    return path;
}

QString SettingsStore::setAsideFilePath() const
{
    QMutexLocker lock(&mutex);
    return setAsidePath;
}

QString SettingsStore::setAsideReason() const
{
    QMutexLocker lock(&mutex);
    return setAsideWhy;
}

void SettingsStore::registerDefaults(const QVariantMap& newDefaults)
{
    QMutexLocker lock(&mutex);
    skipMisfits(newDefaults);
    for (auto it = newDefaults.begin(); it != newDefaults.end(); ++it)
        defaults.insert(it.key(), it.value());
    ++changes;
}

// One hand-edited word must not cost the account and the cameras beside it.
void SettingsStore::skipMisfits(const QVariantMap& newDefaults)
{
    for (auto it = newDefaults.begin(); it != newDefaults.end(); ++it) {
        // Only defaults of type int are checked, and a key already marked is not logged again.
        if (it.value().userType() != QMetaType::Int || misfits.contains(it.key()))
            continue;
        const QVariant stored = settings->value(it.key());
        if (!stored.isValid() || isNumberText(stored))
            continue;
        // The mark makes reads skip the stored text, which itself stays in the file until the key
        // is set or removed.
        misfits.insert(it.key());
        Log::warning(QStringLiteral("SettingsStore: registerDefaults: %1 in %2 is not a number; using its "
                                    "default, %3")
                         .arg(it.key(), path, it.value().toString()));
    }
}

void SettingsStore::setSecretStore(SecretStore* store, const QString& key)
{
    passwords.attach(store, key);
}

void SettingsStore::loadSecretStore(
    SecretStore* store, const QString& key, QObject* context, std::function<void()> loaded)
{
    passwords.load(store, key, context, std::move(loaded));
}

bool SettingsStore::secretStoreUnavailable() const
{
    return passwords.unavailable();
}

bool SettingsStore::waitForSecretStore(int milliseconds)
{
    return passwords.waitForStore(milliseconds);
}

// The caller holds the mutex. A key marked as a misfit goes straight to its default.
QVariant SettingsStore::rawValue(const QString& key) const
{
    if (const std::optional<QString> secret = passwords.value(key))
        return *secret;
    if (!misfits.contains(key)) {
        QVariant stored = settings->value(key);
        if (stored.isValid())
            return stored;
    }
    return defaults.value(key);
}

QVariant SettingsStore::value(const QString& key) const
{
    QMutexLocker lock(&mutex);
    QVariant result = rawValue(key);
    // INI files give texts back; restore the type the default has.
    const QVariant fallback = defaults.value(key);
    // A port stored as 8080 comes back as the text "8080" and, with an int default, leaves here as
    // the number. Without a registered default the text is returned as it is.
    if (result.isValid() && fallback.isValid() && result.userType() != fallback.userType()) {
        if (fallback.userType() == QMetaType::QStringList)
            return result.toStringList();
        QVariant converted = result;
        // A failed convert() spoils the variant it works on, hence the copy; the caller then gets
        // the stored value unconverted.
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
    // Other text counts by its number: "2" is true, while "yes" has none, gives 0 and so reads as
    // false.
    return v.toInt() != 0;
}

int SettingsStore::intValue(const QString& key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return 0;
    const QString textValue = v.toString().trimmed().toLower();
    // toInt() would give 0 for this word. "false" needs no case of its own, since 0 is right for
    // it.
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
    // The secret goes to the password storage instead of the file. The mutex is not held here,
    // because the storage's callbacks may take it.
    if (passwords.holds(key)) {
        passwords.set(newValue.toString());
        return;
    }
    QMutexLocker lock(&mutex);
    // The new value replaces the unusable text, so reads may go to the file again.
    misfits.remove(key);
    // Booleans go to the file as 0 and 1, which every reader accepts.
    settings->setValue(
        key, newValue.userType() == QMetaType::Bool ? QVariant(newValue.toBool() ? 1 : 0) : newValue);
    ++changes;
}

void SettingsStore::setBool(const QString& key, bool newValue)
{
    setValue(key, newValue ? 1 : 0);
}

void SettingsStore::remove(const QString& key)
{
    {
        QMutexLocker lock(&mutex);
        misfits.remove(key);
        // Done for the secret's key as well: a clear-text copy left in the file could otherwise be
        // moved into the secret store later.
        settings->remove(key);
        ++changes;
    }
    // The block above has released the mutex, which the storage's callbacks may need.
    if (passwords.holds(key))
        passwords.remove();
}

bool SettingsStore::flush()
{
    QMutexLocker lock(&mutex);
    // QSettings keeps the first error for good, though it still holds what it
    // could not write and writes it at the next sync. A fresh one on the same
    // file shares those unsaved values, and its first read is such a sync,
    // with a status of its own.
    if (settings->status() != QSettings::NoError)
        settings = makeSettings();
    else
        settings->sync();
    // Counted even when nothing was written here, since a sync also takes in what others wrote to
    // the file.
    ++changes;
    noteSave("flush");
    return lastSaveProblem.isEmpty();
}

// Called with the mutex held, after a save. An empty lastSaveProblem means that saving works.
void SettingsStore::noteSave(const char* operation)
{
    const bool failed = settings->status() != QSettings::NoError;
    // Goes on only when the outcome differs from the last one: ten failed saves in a row give one
    // log line and one notification.
    if (failed == !lastSaveProblem.isEmpty())
        return;
    if (failed) {
        lastSaveProblem = writeProblem();
        // The trial write may find nothing wrong; without some text the failure would count as a
        // working save.
        if (lastSaveProblem.isEmpty())
            lastSaveProblem = QStringLiteral("it cannot be written");
        Log::error(QStringLiteral("SettingsStore: %1: could not save %2 (%3); the changes are kept until a "
                                  "save works")
                       .arg(QLatin1String(operation), path, lastSaveProblem));
    } else {
        lastSaveProblem.clear();
        Log::info(QStringLiteral("SettingsStore: %1: saved %2 again").arg(QLatin1String(operation), path));
    }
    // Queued, so the listener runs later from its own thread's event loop, not under this lock,
    // and can call saveProblem() without blocking itself.
    if (saveContext && saveOutcomeChanged)
        QMetaObject::invokeMethod(saveContext, saveOutcomeChanged, Qt::QueuedConnection);
}

QString SettingsStore::saveProblem() const
{
    QMutexLocker lock(&mutex);
    return lastSaveProblem;
}

void SettingsStore::onSaveOutcome(QObject* context, std::function<void()> changed)
{
    QMutexLocker lock(&mutex);
    // There is one listener: a later call replaces the earlier one.
    saveContext = context;
    saveOutcomeChanged = std::move(changed);
}

// QSettings reports only that access failed, so the reason is found by a trial write in the same
// folder.
QString SettingsStore::writeProblem() const
{
    const QFileInfo info(path);
    // A folder not made yet is made by the first save, inside the nearest one there is.
    QString folder = info.absolutePath();
    // For /a/b/c where only /a exists this stops at /a. The second condition ends the climb at the
    // root, whose parent is itself.
    while (!QFileInfo::exists(folder) && QFileInfo(folder).path() != folder)
        folder = QFileInfo(folder).path();
    QTemporaryFile probe(QDir(folder).filePath(info.fileName() + QStringLiteral(".write-test-XXXXXX")));
    if (!probe.open())
        return probe.errorString();
    // A save writes the whole file anew beside the old one.
    constexpr qint64 smallestProbeBytes = 512;
    // A 200-byte or missing file is tried with 512 bytes, a 3000-byte one with 3000, so that a
    // nearly full disk shows up.
    const QByteArray block(int(std::max(info.exists() ? info.size() : 0, smallestProbeBytes)), ' ');
    // The write alone may only fill a buffer; a full disk can first show at the flush. The
    // temporary file is deleted on return.
    if (probe.write(block) != block.size() || !probe.flush())
        return probe.errorString();
    return {};
}
