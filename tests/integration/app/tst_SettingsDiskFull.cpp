// The settings file on a disk that fills up, made real: a tiny tmpfs mounted
// in a mount namespace of this test's own (needs root; skipped otherwise).
// A save that fails is logged once, shown in the health's settings row and
// tried again on virtual time until it lands, losing nothing; the row's
// check writes for real, so a full disk is no longer "writable"; and the
// station program says so when its camera save at quit does not land.
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "StationBinary.h"
#include "TinyDisk.h"

#include "app/Defaults.h"
#include "app/HealthProbes.h"
#include "app/SettingsSaving.h"
#include "app/StationHealth.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Keys;
using Area = StationHealth::Area;
using HealthRules::State;

namespace {
// Writes until the disk is full; false when it never filled up.
bool fillUp(const QString& path)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    bool full = false;
    for (int i = 0; i < 100000 && !full; ++i)
        full = ::write(fd, block.constData(), size_t(block.size())) < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int errorsNaming(const LogCapture& log, const QString& text)
{
    int count = 0;
    for (const QString& line : log.lines())
        count += log.flagOf(line) == Log::Flag::Error && line.contains(text) ? 1 : 0;
    return count;
}
} // namespace

class TestSettingsDiskFull : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;
    QString mountPoint;
    QString settingsFile() const { return QDir(mountPoint).filePath(QStringLiteral("Zelvanor.conf")); }
    QString filler() const { return QDir(mountPoint).filePath(QStringLiteral("filler")); }

private slots:
    void initTestCase()
    {
        mountPoint = scratch.filePath(QStringLiteral("config"));
        const TinyDisk::Outcome disk = TinyDisk::mount(mountPoint, "size=256k");
        if (!disk.skip.isEmpty())
            QSKIP(qPrintable(QStringLiteral("settings disk test skipped: ") + disk.skip));
        QVERIFY2(disk.error.isEmpty(), qPrintable(disk.error));
    }

    void init()
    {
        for (const QString& name : QDir(mountPoint).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(mountPoint).filePath(name));
    }

    void aFailedSaveIsShownAndTriedAgainUntilItLands()
    {
        LogCapture log;
        NotificationBus bus;
        StationHealth health(bus);
        ManualScheduler scheduler;
        SettingsStore settings(settingsFile());
        settings.registerDefaults(Defaults::registered());
        SettingsSaving saving(settings, bus, scheduler);
        settings.setValue(SETTS_CAM_NAME, QStringLiteral("Before"));
        QVERIFY(settings.flush());
        HealthProbes::postSettingsStatus(bus, settings);
        QCOMPARE(health.entry(Area::Settings).state, State::Ok);

        QVERIFY(fillUp(filler()));
        // Both ways a change is saved: asked for (the camera list), and the
        // store's own save after a command changed a setting.
        settings.setValue(SETTS_CAM_NAME, QStringLiteral("Harbour"));
        QVERIFY(!settings.flush());
        settings.setBool(SETTS_LIVE_LIST, false);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!settings.saveProblem().isEmpty());
        QCOMPARE(errorsNaming(log, settingsFile()), 1);
        const StationHealth::Entry failed = health.entry(Area::Settings);
        QCOMPARE(failed.state, State::Fail);
        QVERIFY2(failed.text.contains(settingsFile()) && failed.text.contains(QStringLiteral("every 30 s")),
            qPrintable(failed.text));

        // Still full: tried again, quietly.
        scheduler.advance(SettingsSaving::retryInterval);
        QCOMPARE(errorsNaming(log, settingsFile()), 1);
        QCOMPARE(health.entry(Area::Settings).state, State::Fail);

        QVERIFY(QFile::remove(filler()));
        scheduler.advance(SettingsSaving::retryInterval);
        QCoreApplication::processEvents();
        QVERIFY(settings.saveProblem().isEmpty());
        QCOMPARE(health.entry(Area::Settings).state, State::Ok);
        const QByteArray saved = contentsOf(settingsFile());
        QVERIFY2(saved.contains("SETTS_CAM_NAME=Harbour") && saved.contains("SETTS_LIVE_LIST=0"), saved);
        // Nothing more to try.
        settings.setValue(SETTS_CAM_NAME, QStringLiteral("Later"));
        scheduler.advance(SettingsSaving::retryInterval);
        QVERIFY(!contentsOf(settingsFile()).contains("Later"));
    }

    // At quit there is no later: the save is tried again at once, and a
    // disk that stays full is said to lose the changes.
    void aFailedSaveAtQuitIsLoggedAndTriedAgain_data()
    {
        QTest::addColumn<int>("freedAtWait");
        QTest::addColumn<bool>("saved");
        QTest::newRow("space comes back") << 2 << true;
        QTest::newRow("the disk stays full") << 0 << false;
    }
    void aFailedSaveAtQuitIsLoggedAndTriedAgain()
    {
        QFETCH(int, freedAtWait);
        QFETCH(bool, saved);
        LogCapture log;
        NotificationBus bus;
        ManualScheduler scheduler;
        SettingsStore settings(settingsFile());
        settings.registerDefaults(Defaults::registered());
        SettingsSaving saving(settings, bus, scheduler);
        settings.setValue(SETTS_DEVICES, QStringList { QStringLiteral("Front") });
        QVERIFY(settings.flush());
        QVERIFY(fillUp(filler()));
        // The camera list as the closing window saves it.
        settings.setValue(SETTS_DEVICES, QStringList { QStringLiteral("Front"), QStringLiteral("Harbour") });
        QVERIFY(!settings.flush());
        int waits = 0;
        const bool landed = saving.saveAtQuit([&](std::chrono::milliseconds wait) {
            QCOMPARE(wait, SettingsSaving::quitRetryWait);
            if (++waits == freedAtWait)
                QFile::remove(filler());
        });
        QCOMPARE(landed, saved);
        QCOMPARE(waits, saved ? freedAtWait : SettingsSaving::quitRetries);
        const QString tryingAgain
            = QStringLiteral("SettingsSaving: saveAtQuit: could not save %1 at quit (").arg(settingsFile());
        QCOMPARE(log.lines().filter(tryingAgain).size(), 1);
        QCOMPARE(log.flagOf(log.lines().filter(tryingAgain).value(0)), Log::Flag::Error);
        const QByteArray contents = contentsOf(settingsFile());
        QCOMPARE(contents.contains("Harbour"), saved);
        if (saved) {
            QVERIFY(log.contains(QStringLiteral("SettingsSaving: saveAtQuit: saved %1 at quit, on try 3")
                                     .arg(settingsFile())));
        } else {
            QCOMPARE(errorsNaming(log, QStringLiteral("the changes since its last save are lost")), 1);
            QFile::remove(filler());
        }
    }

    void theSettingsRowTriesARealWrite()
    {
        {
            SettingsStore settings(settingsFile());
            settings.setValue(SETTS_CAM_NAME, QStringLiteral("Before"));
            QVERIFY(settings.flush());
        }
        QVERIFY(fillUp(filler()));
        // The file itself may be written to, as far as its permissions go.
        QVERIFY(QFileInfo(settingsFile()).isWritable());
        NotificationBus bus;
        StationHealth health(bus);
        SettingsStore settings(settingsFile());
        HealthProbes::postSettingsStatus(bus, settings);
        const StationHealth::Entry entry = health.entry(Area::Settings);
        QCOMPARE(entry.state, State::Fail);
        QVERIFY2(entry.text.contains(settingsFile()), qPrintable(entry.text));
        // The check leaves nothing behind.
        QStringList left = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList { QStringLiteral("Zelvanor.conf"), QStringLiteral("filler") }));

        QVERIFY(QFile::remove(filler()));
        HealthProbes::postSettingsStatus(bus, settings);
        QCOMPARE(health.entry(Area::Settings).state, State::Ok);
    }

    void theStationSaysWhenItsSaveAtQuitDoesNotLand()
    {
        QFile empty(settingsFile());
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        StationBinary station(settingsFile(), scratch.filePath(QStringLiteral("logs")));
        QVERIFY(station.start());
        QVERIFY2(station.waitForLine(QStringLiteral("applicationDidFinishLaunching: App Launched.")),
            qPrintable(station.output()));
        QVERIFY(fillUp(filler()));
        station.signal(SIGTERM);
        QVERIFY2(station.waitForFinished(), qPrintable(station.output()));
        QVERIFY2(station.exitedNormally(), qPrintable(station.output()));
        QCOMPARE(station.exitCode(), 0);
        QVERIFY2(station.output().contains(QStringLiteral("could not save %1").arg(settingsFile())),
            qPrintable(station.output()));
        QVERIFY2(station.output().contains(QStringLiteral("the changes since its last save are lost")),
            qPrintable(station.output()));
    }

    void cleanupTestCase()
    {
        if (!mountPoint.isEmpty())
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }
};

QTEST_GUILESS_MAIN(TestSettingsDiskFull)
#include "tst_SettingsDiskFull.moc"
