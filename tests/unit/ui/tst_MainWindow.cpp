// The main window form as the controller's view, offscreen.
#include "ControllerHarness.h"

#include "TestPlatform.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"
#include "ui/AboutController.h"
#include "ui/MainWindow.h"
#include "ui/StatusPanel.h"
#include "ui/WindowLook.h"
#include "ui_AboutWindow.h"
#include "ui_MainWindow.h"

#include <QMainWindow>
#include <QtTest>

namespace {
// Counts the closes and keeps each reported index in order, so a test can tell no report from a
// repeated one.
struct RecordingEvents : MainWindowEvents {
    int closes = 0;
    QList<int> picks;
    void windowWillClose() override { ++closes; }
    void cameraSelectionChanged(int index) override { picks << index; }
};

bool isBackground(const QColor& c)
{
    return c.red() == 30 && c.green() == 32 && c.blue() == 36;
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void opensWithTheDarkLookThroughTheController()
    {
        ControllerHarness h;
        MainWindow window;
        h.settings().setValue(Keys::SETTS_CAM_NAME, QStringLiteral("Garden"));
        MainController controller(
            MainController::Environment { h.test.platform(), h.state, window, h.services, h.portMapper });
        controller.awakeFromNib();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));

        const QImage shot = window.window()->grab().toImage();
        QVERIFY2(
            isBackground(shot.pixelColor(3, shot.height() - 3)), "bottom-left corner is not the background");
        QVERIFY(isBackground(shot.pixelColor(shot.width() / 2, 4)));
        QCOMPARE(window.form().lblBroadcastName->text(), QStringLiteral("Garden"));
        QCOMPARE(*WindowLook::textColor(window.form().butStatus), QColor(Qt::white));
        QVERIFY(!window.form().chkStatus->isChecked());
        QVERIFY(!window.form().chkDirectStatus->isChecked());
        // Stamping is off at every start, so the clock has worded nothing.
        QVERIFY(controller.timestamp().isNull());
    }

    void resizesWithThePreview()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));
        const QSize before = window.form().captureView->size();
        window.window()->resize(window.window()->width() + 200, window.window()->height() + 150);
        // The layout may follow the resize only after events have run, so the width is polled
        // instead of read once.
        QTRY_VERIFY(window.form().captureView->width() > before.width());
        QVERIFY(window.form().captureView->height() > before.height());
        QCOMPARE(window.captureViewFrame(), window.form().captureView->geometry());
    }

    void lampsAndPopUp()
    {
        MainWindow window;
        window.setStatusLamp(true);
        window.setDirectStatusLamp(true);
        QVERIFY(window.statusLamp() && window.form().chkStatus->isChecked());
        QVERIFY(window.directStatusLamp() && window.form().chkDirectStatus->isChecked());
        QVERIFY(!window.liveMark());
        QCOMPARE(window.form().lblLive->text(), QStringLiteral("LIVE"));
        // The text is LIVE in both states, so only the style sheet tells them apart. The unlit one
        // is kept here to prove that switching off restores it exactly.
        const QString dim = window.form().lblLive->styleSheet();
        window.setLiveMark(true);
        QVERIFY(window.liveMark());
        QVERIFY(window.form().lblLive->styleSheet() != dim);
        window.setLiveMark(false);
        QCOMPARE(window.form().lblLive->styleSheet(), dim);
        window.setCameraNames({ "Front", "Back" });
        window.selectCamera(1);
        QCOMPARE(window.selectedCameraIndex(), 1);
        QCOMPARE(window.form().cboCameras->currentText(), QStringLiteral("Back"));
    }

    void reportsCloseAndTheUsersPick()
    {
        MainWindow window;
        RecordingEvents events;
        window.setEvents(&events);
        window.setCameraNames({ "Front", "Back" });
        window.selectCamera(0);
        // Selecting a camera from code must not be reported, or the controller would take its own
        // change for a pick by the user.
        QCOMPARE(events.picks, QList<int> {});
        // QComboBox emits activated for a choice made by the user, even if the index stays the
        // same. Emitting it here stands in for that choice.
        emit window.form().cboCameras->activated(1);
        QCOMPARE(events.picks, QList<int> { 1 });
        window.show();
        window.closeWindow();
        // One close must give exactly one report.
        QCOMPARE(events.closes, 1);
        QVERIFY(!window.window()->isVisible());
    }

    void previewShowsTheLatestPicture()
    {
        MainWindow window;
        QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
        // The colour is opaque, so the premultiplied format stores it unchanged and the pixel can
        // be compared directly.
        picture.fill(QColor(200, 10, 10));
        window.setPreviewImage(picture);
        QCOMPARE(window.form().captureView->image().pixelColor(5, 5), QColor(200, 10, 10));
    }

    void statusPanelAndAboutWindowHaveTheDarkBackground()
    {
        StatusPanel panel;
        QVERIFY(isBackground(panel.statusWindow()->palette().color(QPalette::Window)));
        MainWindow window;
        panel.showBeside(*window.window());
        QVERIFY(panel.isVisible());
        panel.close();
        QVERIFY(!panel.isVisible());

        TestPlatform test;
        test.settings->setValue(QStringLiteral("SETTS_APP_VERSION"), QStringLiteral("2.2-test"));
        AboutController about(test.platform());
        QVERIFY(isBackground(about.aboutWindow()->palette().color(QPalette::Window)));
        QVERIFY(about.form().lblSupport->text().contains(QLatin1String("help@site.test")));
        QVERIFY(about.form().lblVersion->text().contains(QLatin1String("2.2-test")));
        QVERIFY(about.form().lblSupport->text().contains(QLatin1String("service.test")));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
