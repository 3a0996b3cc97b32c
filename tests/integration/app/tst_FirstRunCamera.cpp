// The whole program in-process, offscreen, with the built-in test camera: on
// a first run the wizard names the broadcast and adds "Test Pattern", the main
// window shows both, and the next run opens the same camera again without asking.
#include "LogCapture.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"
#include "platform/capture/GstCaptureDevices.h"
#include "ui/ApplicationWindows.h"
#include "ui/PreviewView.h"
#include "ui/WizardController.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
template <typename T> T* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<T*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

QString shownBroadcastName()
{
    auto* window = shownWindow<QMainWindow>();
    auto* label = window ? window->findChild<QLabel*>(QStringLiteral("lblBroadcastName")) : nullptr;
    return label ? label->text() : QString();
}

// Non-null once the main window's preview has shown a camera picture.
bool previewShowsACamera()
{
    auto* window = shownWindow<QMainWindow>();
    auto* preview = window ? window->findChild<PreviewView*>() : nullptr;
    return preview && !preview->image().isNull();
}
} // namespace

class TestFirstRunCamera : public QObject {
    Q_OBJECT

    QTemporaryDir directory;
    QStringList alerts;

    CommandLineOptions options() const
    {
        CommandLineOptions result;
        result.settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
        result.logDirectory = directory.filePath(QStringLiteral("logs"));
        result.testCamera = true;
        result.portMapping = false;
        // Nobody listens there: discovery fails quietly and nothing starts.
        result.configuration.insert(QStringLiteral("serviceHost"), QStringLiteral("127.0.0.1:1"));
        return result;
    }

    // Runs the program; `step` is polled until it returns true, then every
    // window closes, which ends the run. An alert fails the test instead of
    // waiting for a click.
    void runUntil(const std::function<bool()>& step)
    {
        Application application(options(), ApplicationWindows::factory());
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                alerts << box->text() + QLatin1Char(' ') + box->informativeText();
                box->done(QMessageBox::Ok);
                return;
            }
            if (!step())
                return;
            poll.stop();
            QApplication::closeAllWindows();
        });
        poll.start();
        QCOMPARE(application.run(), 0);
    }

private slots:
    void initTestCase()
    {
        // No desktop keyring: a session bus address that leads nowhere.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zelvanor-test-bus");
    }

    void firstRunAddsTheTestPatternAndTheNextRunOpensIt()
    {
        {
            SettingsStore fresh(options().settingsFile);
            // Signed in before; the sign-in window is another test's business.
            fresh.setBool(Keys::SETTS_VERIFIED, true);
            QVERIFY(fresh.flush());
        }
        bool finished = false;
        QString nameShown;
        runUntil([&] {
            if (!finished) {
                auto* wizard = shownWindow<WizardController>();
                if (!wizard)
                    return false;
                auto* cameras = wizard->findChild<QComboBox*>(QStringLiteral("cboCameras"));
                const int pattern = cameras->findText(QStringLiteral("Test Pattern"));
                if (pattern < 0)
                    return false;
                wizard->findChild<QLineEdit*>(QStringLiteral("txtName"))
                    ->setText(QStringLiteral("Harbour View"));
                cameras->setCurrentIndex(pattern);
                wizard->finish();
                finished = true;
            }
            nameShown = shownBroadcastName();
            return previewShowsACamera();
        });
        QVERIFY2(alerts.isEmpty(), qPrintable(alerts.join('\n')));
        // The main window shows the name the wizard saved.
        QCOMPARE(nameShown, QStringLiteral("Harbour View"));

        SettingsStore stored(options().settingsFile);
        QCOMPARE(stored.text(Keys::SETTS_CAM_NAME), QStringLiteral("Harbour View"));
        QCOMPARE(stored.list(Keys::SETTS_DEVICES), QStringList { QStringLiteral("My Cam") });
        QVERIFY(!stored.boolValue(Keys::SETTS_FIRST_RUN));
        const auto monikers = CameraData::decodeMonikers(stored.data(Keys::SETTS_DEVICE_MONIKERS));
        QVERIFY(monikers && monikers->size() == 1);
        QCOMPARE(monikers->front(), GstCaptureDevices::testPattern());

        LogCapture log;
        runUntil([] { return previewShowsACamera(); });
        QVERIFY2(alerts.isEmpty(), qPrintable(alerts.join('\n')));
        QVERIFY(log.contains(QStringLiteral("MainController: setSelectedDevice: Opening Test Pattern")));
        QVERIFY(
            !log.contains(QStringLiteral("applicationDidFinishLaunching: Launching the first run wizard.")));
        QCOMPARE(SettingsStore(options().settingsFile).list(Keys::SETTS_DEVICES), QStringList { "My Cam" });
    }
};

QTEST_MAIN(TestFirstRunCamera)
#include "tst_FirstRunCamera.moc"
