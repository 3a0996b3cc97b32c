// The controller's command wiring: the bus notifications of both channels and
// of the XMPP availability reach the station's state and windows.
#include "ControllerHarness.h"

#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QtTest>

namespace {
// The camera ID is stored before the services start. The commands below carry the same "C42" as
// their second field, which marks them as meant for this station.
void startServices(ControllerHarness& h)
{
    h.settings().setValue(Keys::SETTS_CAM_ID, QStringLiteral("C42"));
    h.startServices({ "Front", "Back" });
}
} // namespace

class TestMainControllerCommands : public QObject {
    Q_OBJECT
private slots:
    // Starts over XMPP and stops over HTTP, so both channels must act on the same flag and pass it
    // on to the live image service.
    void broadcastCommandsOverBothRoads()
    {
        ControllerHarness h;
        startServices(h);
        h.post(Keys::NOTIF_XMPP_MSG, QStringLiteral("startbroadcasting|C42"));
        QVERIFY(h.state.broadcasting);
        QVERIFY(h.services.lastLiveImage->status);
        h.post(Keys::NOTIF_HTTP_COMMANDS, QStringLiteral("stopbroadcasting|C42"));
        QVERIFY(!h.state.broadcasting);
        QVERIFY(!h.services.lastLiveImage->status);
    }
    // With no services there is nothing to tell, yet the flag must be kept and the command must
    // not fail.
    void startBeforeTheServicesOnlySetsTheFlag()
    {
        ControllerHarness h;
        h.settings().setValue(Keys::SETTS_CAM_ID, QStringLiteral("C42"));
        h.start();
        h.post(Keys::NOTIF_XMPP_MSG, QStringLiteral("startbroadcasting|C42"));
        QVERIFY(h.state.broadcasting);
    }
    void changeCameraAndSettingsReachTheWindow()
    {
        ControllerHarness h;
        startServices(h);
        QCOMPARE(h.view.selected, 0);
        // The third field is the camera's index: 1 moves the pop-up from "Front" to "Back".
        h.post(Keys::NOTIF_XMPP_MSG, QStringLiteral("changecamera|C42|1"));
        QCOMPARE(h.view.selected, 1);
        // The settings travel in one field, parted by semicolons. The first of them, "Garden",
        // becomes the broadcast name, and afterwards SETTS_SECURE reads true.
        h.post(Keys::NOTIF_XMPP_MSG, QStringLiteral("changesettings|C42|Garden;1;0;YES"));
        QCOMPARE(h.view.broadcastName, QStringLiteral("Garden"));
        QVERIFY(h.settings().boolValue(Keys::SETTS_SECURE));
    }
    void offlineOpensTheStatusPanelBesideTheMainWindow()
    {
        ControllerHarness h;
        startServices(h);
        // Goes online first, so that the false below is a real change from online to offline.
        h.post(Keys::NOTIF_XMPP_STAT, true);
        QVERIFY(h.state.online);
        QVERIFY(h.view.status);
        h.post(Keys::NOTIF_XMPP_STAT, false);
        QVERIFY(!h.state.online);
        QVERIFY(!h.view.status);
        // Going offline does more than switch the lamp off: the status panel opens as well.
        QVERIFY(h.windows.statusVisible);
    }
    // The station tells the user with one critical alert and closes the window exactly once.
    void quitAlertsThenClosesTheWindow()
    {
        ControllerHarness h;
        startServices(h);
        h.post(Keys::NOTIF_HTTP_COMMANDS, QStringLiteral("quitthebroadcasternowplease|C42"));
        QCOMPARE(h.test.alerts.shown.size(), size_t(1));
        QVERIFY(h.test.alerts.shown.front().style == Alerts::Style::Critical);
        QCOMPARE(h.view.closeCount, 1);
    }
};

// Creates a full application object where the other tests here use the GUI-less main.
QTEST_MAIN(TestMainControllerCommands)
#include "tst_MainControllerCommands.moc"
