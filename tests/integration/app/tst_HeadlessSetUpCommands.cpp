// The README's first commands for a station with no desktop, run as written
// in a home folder that has never seen the program: they make the password
// file, readable by its owner only.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString sourceDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELVANOR_SOURCE_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELVANOR_SOURCE_DIR) : fromEnvironment;
}

// The indented block after "Once, from a terminal:", up to the first call of
// the program itself, comments dropped.
QStringList preparingCommands(const QString& readme)
{
    const int start = readme.indexOf(QStringLiteral("Once, from a terminal:"));
    if (start < 0)
        return {};
    QStringList commands;
    const QStringList lines = readme.mid(start).split('\n').mid(1);
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty() && !commands.isEmpty())
            break;
        if (!line.startsWith(QStringLiteral("    ")))
            continue;
        const QString command = line.section('#', 0, 0).trimmed();
        if (command.startsWith(QStringLiteral("zelvanor ")))
            break;
        commands << command;
    }
    return commands;
}
} // namespace

class TestHeadlessSetUpCommands : public QObject {
    Q_OBJECT
private slots:
    void makeThePasswordFileInAFreshHome()
    {
        QFile readme(sourceDirectory() + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QStringList commands = preparingCommands(QString::fromUtf8(readme.readAll()));
        QVERIFY(!commands.isEmpty());
        QTemporaryDir home;
        for (const QString& command : commands) {
            QProcess shell;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), home.path());
            shell.setProcessEnvironment(environment);
            shell.setProcessChannelMode(QProcess::MergedChannels);
            shell.start(QStringLiteral("sh"), { QStringLiteral("-e"), QStringLiteral("-c"), command });
            QVERIFY(shell.waitForFinished(10000));
            QVERIFY2(
                shell.exitCode() == 0, qPrintable(command + ": " + QString::fromLocal8Bit(shell.readAll())));
        }
        const QFileInfo password(home.filePath(QStringLiteral(".config/Zelvanor/password")));
        QVERIFY(password.isFile());
        QCOMPARE(password.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner);
    }
};

QTEST_GUILESS_MAIN(TestHeadlessSetUpCommands)
#include "tst_HeadlessSetUpCommands.moc"
