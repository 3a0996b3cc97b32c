// A keyring that keeps the station waiting (a password prompt nobody has
// answered yet): the main window is on screen at once, and the launch, which
// needs the password, goes on as soon as the keyring answers.
#include "LogCapture.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/SecretStore.h"
#include "ui/ApplicationWindows.h"

#include <QApplication>
#include <QMainWindow>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <csignal>

namespace {
class WaitingKeyring : public SecretStore {
public:
    QSemaphore answer;
    // Set when nobody let it answer: the station was stuck waiting for it.
    std::atomic<bool> gaveUp { false };
    ReadResult read(const QString&) override
    {
        gaveUp = !answer.tryAcquire(1, 5000);
        return { Outcome::NotFound, {} };
    }
    Outcome write(const QString&, const QString&) override { return Outcome::Done; }
    Outcome remove(const QString&) override { return Outcome::Done; }
};

bool mainWindowShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return true;
    }
    return false;
}
} // namespace

class TestSlowKeyring : public QObject {
    Q_OBJECT
private slots:
    void theWindowDoesNotWaitForTheKeyring()
    {
        QTemporaryDir directory;
        CommandLineOptions options;
        options.settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
        options.logDirectory = directory.filePath(QStringLiteral("logs"));
        options.portMapping = false;
        LogCapture log;
        auto keyring = std::make_unique<WaitingKeyring>();
        WaitingKeyring* waiting = keyring.get();
        Application application(options, ApplicationWindows::factory(), std::move(keyring));

        bool shownWhileWaiting = false;
        bool launchedWhileWaiting = false;
        QTimer::singleShot(0, [&] {
            shownWhileWaiting = mainWindowShown();
            launchedWhileWaiting
                = (log.lines().indexOf(QRegularExpression(QStringLiteral(".*App Launched\\.$"))) >= 0);
            waiting->answer.release();
        });
        QTimer poll;
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if ((log.lines().indexOf(QRegularExpression(QStringLiteral(".*App Launched\\.$"))) >= 0)) {
                poll.stop();
                std::raise(SIGTERM);
            }
        });
        poll.start(10);
        QCOMPARE(application.run(), 0);
        QVERIFY(!waiting->gaveUp);
        QVERIFY(shownWhileWaiting);
        QVERIFY(!launchedWhileWaiting);
    }
};

QTEST_MAIN(TestSlowKeyring)
#include "tst_SlowKeyring.moc"
