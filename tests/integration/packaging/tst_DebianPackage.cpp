// The Debian package as a user gets it: CPack builds it from this build tree,
// it is unpacked into a throwaway root, and the program, desktop entry,
// metainfo, icons, man page and user unit are where the desktop looks for them.
// Debian's own checkers (lintian, appstreamcli, desktop-file-validate) find
// nothing to report in it.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
// The base name of the desktop entry, the metainfo file and the icons, so the tests build those
// paths from it. The Icon key and the id inside the metainfo must be equal to it as well.
const QString appId = QStringLiteral("org.zelvanor.Zelvanor");

// The exit code keeps its -1 unless the program ended normally, so a check against 0 also fails
// for a program that did not start, ran too long or crashed.
struct Run {
    int exitCode = -1;
    QString output; // standard output and error together
};

// Blocks until the program ends and never fails a test itself: callers check the result and can
// print the output as the reason. The default limit is three minutes because building the package
// takes far longer than a call of the program.
Run run(const QString& program, const QStringList& arguments, int timeoutMs = 180000)
{
    QProcess process;
    // Must be set before the start. With both channels in one, a failed check shows what the
    // program wrote to standard error too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        // kill() returns at once, so this waits until the process has really ended before the
        // QProcess is destroyed.
        process.waitForFinished();
        result.output = QStringLiteral("%1 did not run to its end: %2").arg(program, process.errorString());
        return result;
    }
    // After a crash the exit code means nothing, so it is replaced by -1 and cannot be taken for a
    // success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

QString readText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty text, so a missing file shows up as a failed
    // comparison in the test that asked for it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The text of a gzip-compressed file, as man and the changelog readers see it.
QString readGzipText(const QString& path)
{
    const Run unpacked
        = run(QStandardPaths::findExecutable(QStringLiteral("gzip")), { QStringLiteral("-dc"), path });
    return unpacked.exitCode == 0 ? unpacked.output : QString();
}

// The value of `key` in a desktop entry or systemd unit (keys are unique in ours).
QString desktopValue(const QString& entry, const QString& key)
{
    // The multiline option lets ^ and $ match at each line, and the "=" right after the key keeps
    // Exec from matching a line that begins with ExecStart=. The key is escaped because it is put
    // into a pattern. Without a match the captured text is empty.
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
        QRegularExpression::MultilineOption);
    return line.match(entry).captured(1);
}
} // namespace

class TestDebianPackage : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    // Full path of the built .deb, set by initTestCase() and read again for the Depends field.
    QString package;
    // The directory the package is unpacked into. It stands for "/", so no test looks at files of
    // the running system by mistake.
    QString root;

    // Takes a path without a leading slash: "bin/zelvanor" becomes the root followed by
    // "/usr/bin/zelvanor".
    QString installed(const QString& path) const { return root + QStringLiteral("/usr/") + path; }

private slots:
    void initTestCase()
    {
        const QString cpack = QStandardPaths::findExecutable(QStringLiteral("cpack"));
        const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
        if (cpack.isEmpty() || dpkgDeb.isEmpty())
            QSKIP("needs cpack and dpkg-deb");
        QVERIFY(work.isValid());
        const QString out = work.filePath(QStringLiteral("out"));
        const Run built = run(cpack,
            { QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                QStringLiteral(ZELVANOR_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out });
        QVERIFY2(built.exitCode == 0, qPrintable(built.output));
        const QStringList debs = QDir(out).entryList({ QStringLiteral("*.deb") }, QDir::Files);
        QCOMPARE(debs.size(), 1);
        package = QDir(out).filePath(debs.first());
        // The program's version and the package's own revision of it.
        QVERIFY2(debs.first().startsWith(QLatin1String("zelvanor_" ZELVANOR_VERSION "-")),
            qPrintable(debs.first()));
        root = work.filePath(QStringLiteral("root"));
        const Run unpacked = run(dpkgDeb, { QStringLiteral("-x"), package, root });
        QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.output));
    }

    void filesAreInPlace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("iconSize"); // 0: not a PNG icon
        QTest::newRow("program") << QStringLiteral("bin/zelvanor") << 0;
        QTest::newRow("desktop entry") << QStringLiteral("share/applications/%1.desktop").arg(appId) << 0;
        QTest::newRow("metainfo") << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId) << 0;
        QTest::newRow("scalable icon")
            << QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(appId) << 0;
        QTest::newRow("man page") << QStringLiteral("share/man/man1/zelvanor.1.gz") << 0;
        QTest::newRow("changelog") << QStringLiteral("share/doc/zelvanor/changelog.Debian.gz") << 0;
        QTest::newRow("copyright") << QStringLiteral("share/doc/zelvanor/copyright") << 0;
        QTest::newRow("user unit") << QStringLiteral("lib/systemd/user/zelvanor.service") << 0;
        QTest::newRow("German translation")
            << QStringLiteral("share/zelvanor/translations/zelvanor_de.qm") << 0;
        for (int size : { 16, 32, 48, 64, 128, 256 })
            QTest::addRow("icon %d", size)
                << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appId) << size;
    }

    void filesAreInPlace()
    {
        QFETCH(QString, path);
        QFETCH(int, iconSize);
        const QFileInfo file(installed(path));
        QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path));
        // Root owns the files once the package is installed, so the permissions for others decide
        // whether a normal user can read them, and below whether he can start the program.
        QVERIFY((file.permissions() & QFileDevice::ReadOther) != 0);
        if (path.startsWith(QLatin1String("bin/")))
            QVERIFY((file.permissions() & QFileDevice::ExeOther) != 0);
        // The picture is decoded, not just found. A damaged PNG gives a null image of size 0 x 0,
        // which fails the size check.
        if (iconSize > 0) {
            const QImage icon(file.filePath());
            QCOMPARE(icon.size(), QSize(iconSize, iconSize));
            QVERIFY(icon.hasAlphaChannel());
        }
    }

    // Each item is cut at its first space, so "libc6 (>= 2.31)" counts as "libc6" and the test
    // does not depend on the versions of the build machine.
    void dependsNameTheLibrariesAndWhatIsLoadedAtRunTime()
    {
        const Run fields = run(QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")),
            { QStringLiteral("-f"), package, QStringLiteral("Depends") });
        QCOMPARE(fields.exitCode, 0);
        QStringList depends;
        for (const QString& item : fields.output.trimmed().split(QLatin1Char(',')))
            depends << item.trimmed().section(QLatin1Char(' '), 0, 0);
        // From the program's shared libraries...
        for (const char* library :
            { "libc6", "libqt5core5a", "libqt5widgets5", "libgstreamer1.0-0", "libqxmpp3" })
            QVERIFY2(depends.contains(QLatin1String(library)), library);
        // ...and the GStreamer elements and fonts, which nothing links.
        for (const char* runtime : { "gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good",
                 "fonts-urw-base35", "fonts-dejavu-core" })
            QVERIFY2(depends.contains(QLatin1String(runtime)), runtime);
    }

    void theInstalledProgramRuns()
    {
        const Run version = run(installed(QStringLiteral("bin/zelvanor")), { QStringLiteral("--version") });
        QCOMPARE(version.exitCode, 0);
        // The whole output is compared, and run() merges standard error into it, so a single
        // warning at the start fails this too.
        QCOMPARE(version.output, QStringLiteral("Zelvanor " ZELVANOR_VERSION "\n"));
    }

    // The unit is written for the package's prefix, not the build's.
    void theUserUnitStartsTheInstalledProgram()
    {
        const QString unit = readText(installed(QStringLiteral("lib/systemd/user/zelvanor.service")));
        // Only the first word is compared, so the unit may pass options to the program.
        QCOMPARE(desktopValue(unit, QStringLiteral("ExecStart")).section(QLatin1Char(' '), 0, 0),
            QStringLiteral("/usr/bin/zelvanor"));
    }

    // The man page is made from --help: every option the program knows is in it.
    void theManPageHasEveryOptionOfTheHelp()
    {
        const Run help = run(installed(QStringLiteral("bin/zelvanor")), { QStringLiteral("--help") });
        QCOMPARE(help.exitCode, 0);
        const QString page = readGzipText(installed(QStringLiteral("share/man/man1/zelvanor.1.gz")));
        QVERIFY(page.contains(QStringLiteral(".TH ZELVANOR \"1\"")));
        QVERIFY(page.contains(QStringLiteral("\"Zelvanor " ZELVANOR_VERSION "\"")));
        QVERIFY(page.contains(QStringLiteral(".SH NAME\nzelvanor \\-")));
        QVERIFY(page.contains(QStringLiteral(".SH DESCRIPTION")));
        QStringList options;
        auto found
            = QRegularExpression(QStringLiteral("^\\s+(--[a-z-]+)"), QRegularExpression::MultilineOption)
                  .globalMatch(help.output);
        while (found.hasNext())
            options << found.next().captured(1);
        QVERIFY(options.size() >= 5);
        for (QString option : options)
            QVERIFY2(
                page.contains(option.replace(QLatin1Char('-'), QLatin1String("\\-"))), qPrintable(option));
    }

    // The desktop entry starts the installed program with the installed icon,
    // and the metainfo describes this entry and this version.
    void desktopEntryAndMetainfoFitThePackage()
    {
        const QString entry = readText(installed(QStringLiteral("share/applications/%1.desktop").arg(appId)));
        QCOMPARE(desktopValue(entry, QStringLiteral("Type")), QStringLiteral("Application"));
        QVERIFY(QFileInfo(installed(QStringLiteral("bin/") + desktopValue(entry, QStringLiteral("Exec"))))
                    .isFile());
        QCOMPARE(desktopValue(entry, QStringLiteral("Icon")), appId);
        const QStringList categories
            = desktopValue(entry, QStringLiteral("Categories")).split(QLatin1Char(';'));
        QVERIFY(categories.contains(QStringLiteral("AudioVideo")));
        QVERIFY(categories.contains(QStringLiteral("Video")));

        QFile metainfo(installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId)));
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&metainfo);
        QString id, launchable, newestRelease;
        int screenshots = 0;
        bool description = false;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("id"))
                id = xml.readElementText();
            else if (xml.name() == QLatin1String("launchable"))
                launchable = xml.readElementText();
            else if (xml.name() == QLatin1String("screenshot"))
                ++screenshots;
            else if (xml.name() == QLatin1String("description"))
                description = true;
            else if (xml.name() == QLatin1String("release") && newestRelease.isEmpty())
                newestRelease = xml.attributes().value(QStringLiteral("version")).toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, appId);
        QCOMPARE(launchable, appId + QStringLiteral(".desktop"));
        QVERIFY(screenshots >= 1);
        QVERIFY(description);
        QCOMPARE(newestRelease, QStringLiteral(ZELVANOR_VERSION));
    }

    // The newest entry of the changelog is this package's version, the one
    // its control file names.
    void theChangelogNamesThePackagesVersion()
    {
        const Run version = run(QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")),
            { QStringLiteral("-f"), package, QStringLiteral("Version") });
        QCOMPARE(version.exitCode, 0);
        const QString changelog
            = readGzipText(installed(QStringLiteral("share/doc/zelvanor/changelog.Debian.gz")));
        QVERIFY2(changelog.startsWith(QStringLiteral("zelvanor (%1) ").arg(version.output.trimmed())),
            qPrintable(changelog.section(QLatin1Char('\n'), 0, 0)));
    }

    // Each validator ends with status 0 and says nothing beyond the lines allowed.
    void validatorsAcceptTheDesktopEntryAndMetainfo_data()
    {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("allowedLines");
        QTest::newRow("desktop-file-validate")
            << QStringLiteral("desktop-file-validate")
            << QStringList { QStringLiteral("applications/%1.desktop").arg(appId) } << QStringList();
        // The application id has capitals, as the desktop entry's and the
        // icons' names do; the pedantic note about them is the only one allowed.
        QTest::newRow("appstreamcli")
            << QStringLiteral("appstreamcli")
            << QStringList { QStringLiteral("validate"), QStringLiteral("--pedantic"),
                   QStringLiteral("--no-net"), QStringLiteral("metainfo/%1.metainfo.xml").arg(appId) }
            << QStringList { QStringLiteral("P: %1:3: cid-contains-uppercase-letter %1").arg(appId),
                   QStringLiteral("✔ Validation was successful: pedantic: 1") };
    }

    void validatorsAcceptTheDesktopEntryAndMetainfo()
    {
        QFETCH(QString, validator);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, allowedLines);
        const QString program = QStandardPaths::findExecutable(validator);
        if (program.isEmpty())
            QSKIP("the validator is not installed");
        // The file is the last argument, relative to share/.
        arguments.last() = installed(QStringLiteral("share/") + arguments.last());
        const Run checked = run(program, arguments);
        QVERIFY2(checked.exitCode == 0, qPrintable(checked.output));
        for (const QString& line : checked.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(allowedLines.contains(line.trimmed()), qPrintable(checked.output));
    }

    // Debian's package checker: no error, no warning, and the program built
    // with Debian's hardening (whose absence lintian tells only as info).
    // Other info tags (hints of what could be nicer) do not fail the package.
    void lintianFindsNoErrorOrWarning()
    {
        const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
        if (lintian.isEmpty())
            QSKIP("lintian is not installed");
        const Run checked = run(lintian,
            { QStringLiteral("--display-info"), QStringLiteral("--tag-display-limit"), QStringLiteral("0"),
                package });
        QStringList problems;
        for (const QString& line : checked.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: "))
                || line.startsWith(QLatin1String("I: zelvanor: hardening-")))
                problems << line;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // Not 0 also when lintian itself could not check the package.
        QVERIFY2(checked.exitCode == 0, qPrintable(checked.output));
    }
};

// No display is needed: the tests run on a QCoreApplication, and QImage can decode the icons
// without a GUI.
QTEST_GUILESS_MAIN(TestDebianPackage)
#include "tst_DebianPackage.moc"
