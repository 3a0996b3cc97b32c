// A headless station's window set: no widget, but a main window that keeps
// what the controller tells it and ends the station when it is closed.
#include "app/HeadlessWindows.h"

#include <QGuiApplication>
#include <QTimer>
#include <QtTest>

namespace {
class Events : public MainWindowEvents {
public:
    int closes = 0;
    void windowWillClose() override { ++closes; }
    void cameraSelectionChanged(int) override { }
};
} // namespace

class tst_HeadlessWindows : public QObject {
    Q_OBJECT
private slots:
    void theCameraChoiceFollowsThePopUpItStandsFor()
    {
        HeadlessWindows windows;
        MainWindowView& view = windows.mainWindow();
        QCOMPARE(view.selectedCameraIndex(), -1);
        view.setCameraNames({ "Front", "Back" });
        QCOMPARE(view.selectedCameraIndex(), 0);
        view.selectCamera(1);
        QCOMPARE(view.selectedCameraIndex(), 1);
        view.selectCamera(5);
        QCOMPARE(view.selectedCameraIndex(), -1);
        view.setCameraNames({});
        QCOMPARE(view.selectedCameraIndex(), -1);
        // The stamps are laid out for the picture, as in a window's preview.
        QVERIFY(!view.captureViewFrame().isNull());
    }

    void closingSavesOnceAndEndsTheStation()
    {
        HeadlessWindows windows;
        Events events;
        windows.mainWindow().setEvents(&events);
        QTimer::singleShot(0, [&windows] {
            windows.mainWindow().closeWindow();
            // A signal's quit after a remote command's: saved once only.
            windows.mainWindow().closeWindow();
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(events.closes, 1);
    }
};

QTEST_GUILESS_MAIN(tst_HeadlessWindows)
#include "tst_HeadlessWindows.moc"
