// The whole program in-process, offscreen, on an empty settings file: the
// main window shows with the application icon, launch completes, and SIGTERM
// closes the windows the normal way so the camera list is saved.
#include "LogCapture.h"
#include "LoopbackHttpServer.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/SettingsStore.h"
#include "ui/ApplicationWindows.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {
const QString launched
    = QStringLiteral("MainController: appFinishedLoading: If verified get the reflector servers.");

QWidget* shownMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The sizes at which the window's icon has a picture of its own.
QList<QSize> drawnIconSizes(const QWidget* window)
{
    QList<QSize> sizes;
    for (const QSize& size : window->windowIcon().availableSizes()) {
        if (window->windowIcon().pixmap(size).size() == size)
            sizes << size;
    }
    return sizes;
}
} // namespace

class TestApplicationStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No desktop keyring either: a session bus address that leads nowhere.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zelvanor-test-bus");
    }

    void startsShowsTheWindowAndSavesOnSigterm()
    {
        QTemporaryDir directory;
        const QString settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
        QFile empty(settingsFile);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        // The service is a peer of the test's own that never answers, so no
        // answer (nor whatever listens on this machine's ports) lands among
        // the lines checked below.
        LoopbackHttpServer silentService;
        QVERIFY(silentService.listen());
        silentService.setResponder([](const LoopbackHttpServer::Received&) { return QByteArray(); });

        LogCapture log;
        CommandLineOptions options;
        options.settingsFile = settingsFile;
        options.logDirectory = directory.filePath(QStringLiteral("logs"));
        options.configuration.insert(
            QStringLiteral("serviceHost"), QStringLiteral("127.0.0.1:%1").arg(silentService.port()));
        // This machine's real router is never asked: the mapper knows no router.
        options.portMapping = false;
        Application application(options, ApplicationWindows::factory());

        bool shownAtLaunch = false;
        QList<QSize> iconSizes;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (!log.contains(launched))
                return;
            poll.stop();
            QWidget* window = shownMainWindow();
            shownAtLaunch = window != nullptr;
            if (window)
                iconSizes = drawnIconSizes(window);
            std::raise(SIGTERM);
        });
        poll.start();
        QCOMPARE(application.run(), 0);

        QVERIFY(shownAtLaunch);
        // The window carries the application icon, and the desktop can match
        // it to the desktop entry.
        const QList<QSize> sizes { { 16, 16 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 128, 128 },
            { 256, 256 } };
        QCOMPARE(iconSizes, sizes);
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.zelvanor.Zelvanor"));
        // The port mapper's first work cycle and the reachability check it
        // starts run on their own time; their lines aside.
        QStringList lines = log.lines();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                        [](const QString& line) {
                            return line.startsWith("MainController: portMapping")
                                || line.startsWith("RemoteCheck: ");
                        }),
            lines.end());
        const int starting = lines.indexOf(QStringLiteral("MainController: awakeFromNib: Starting"));
        const int complete = lines.indexOf(QStringLiteral("MainController: awakeFromNib: Complete"));
        const int finishedLaunching = lines.indexOf(launched);
        const int saving
            = lines.indexOf(QStringLiteral("MainController: windowWillClose: saving camera data."));
        QVERIFY(starting >= 0);
        QVERIFY(starting < complete);
        QVERIFY(complete < lines.indexOf(QRegularExpression(QStringLiteral(".*App Launched\\.$"))));
        QVERIFY(complete < finishedLaunching);
        // Nothing of the launch follows NOTIF_LAUNCHED's handler: the close
        // releases the camera, then saves.
        QCOMPARE(lines.value(finishedLaunching + 1),
            QStringLiteral("MainController: setSelectedVideoDevice: Opening (null)"));
        QCOMPARE(saving, finishedLaunching + 2);

        SettingsStore reread(settingsFile);
        QVERIFY(reread.contains(QStringLiteral("SETTS_DEVICE_MONIKERS")));
        QVERIFY(!reread.boolValue(QStringLiteral("SETTS_STAMP")));
    }
};

QTEST_MAIN(TestApplicationStart)
#include "tst_ApplicationStart.moc"
