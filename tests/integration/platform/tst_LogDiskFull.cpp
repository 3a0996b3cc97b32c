// The log file on a disk that fills up, made real: a tiny tmpfs mounted in a
// mount namespace of this test's own (needs root; skipped otherwise). Lines
// that cannot be written are counted, the first failed write is reported once
// on standard error, and once writing works again one line in the file says
// how many were lost. No line is left cut off in the file.
#include "TinyDisk.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
// Far more than the few that fit in the last, partly used page of the file.
constexpr int linesWhileFull = 200;
const QString report = QStringLiteral("lines are lost until it can be written again");

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

// Standard error goes into a file while it lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const QString& path)
        : saved(::dup(STDERR_FILENO))
    {
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardErrorCapture()
    {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }

private:
    int saved;
};
} // namespace

class TestLogDiskFull : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;
    QString mountPoint;

private slots:
    void initTestCase()
    {
        mountPoint = scratch.filePath(QStringLiteral("logs"));
        // Before the logging thread starts, so that it sees the same mounts.
        const TinyDisk::Outcome disk = TinyDisk::mount(mountPoint, "size=128k");
        if (!disk.skip.isEmpty())
            QSKIP(qPrintable(QStringLiteral("log disk test skipped: ") + disk.skip));
        QVERIFY2(disk.error.isEmpty(), qPrintable(disk.error));
    }

    void linesLostOnAFullDiskAreReportedAndCounted()
    {
        Log::setUp(mountPoint);
        const QString file = Log::currentFile();
        QVERIFY(!file.isEmpty());
        Log::error(QStringLiteral("TestLogDiskFull: before: room on the disk"));
        const QString filler = QDir(mountPoint).filePath(QStringLiteral("filler"));
        const QString errors = scratch.filePath(QStringLiteral("stderr"));
        {
            StandardErrorCapture capture(errors);
            QVERIFY(fillUp(filler));
            for (int i = 0; i < linesWhileFull; ++i)
                Log::error(
                    QStringLiteral("TestLogDiskFull: full: line %1 of a station that keeps logging").arg(i));
            QVERIFY(QFile::remove(filler));
            Log::error(QStringLiteral("TestLogDiskFull: freed: room again"));
        }
        const QString written = QString::fromUtf8(contentsOf(file));
        const QStringList lines = written.split(QLatin1Char('\n'));
        QVERIFY2(lines.last().isEmpty(), "the file ends inside a line");
        // Every line whole, as the logger formats it.
        for (const QString& line : lines.mid(0, lines.size() - 1))
            QVERIFY2(line.contains(QStringLiteral("] [zelvanor] [")), qPrintable(line));

        const QRegularExpression note(
            QStringLiteral("Log: write: (\\d+) lines? could not be written to this file"));
        const QStringList notes = lines.filter(note);
        QCOMPARE(notes.size(), 1);
        const int lost = note.match(notes.first()).captured(1).toInt();
        const int kept = lines.filter(QStringLiteral("TestLogDiskFull: full: line ")).size();
        QVERIFY2(lost > 0, qPrintable(notes.first()));
        QCOMPARE(lost + kept, linesWhileFull);
        QVERIFY(written.indexOf(notes.first())
            < written.indexOf(QStringLiteral("TestLogDiskFull: freed: room again")));
        QVERIFY(written.contains(QStringLiteral("TestLogDiskFull: before: room on the disk")));

        QCOMPARE(QString::fromUtf8(contentsOf(errors)).count(report), 1);
        Log::setUp(QString());
    }

    void cleanupTestCase()
    {
        if (!mountPoint.isEmpty())
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }
};

QTEST_GUILESS_MAIN(TestLogDiskFull)
#include "tst_LogDiskFull.moc"
