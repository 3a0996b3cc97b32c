/*
 * Checks NATController through its form, the settings and the bus: filling the controls, running
 * the remote check, showing its outcome, and saving the port, UPnP and stream values. The fixture
 * stores port 8100, records two notifications in the order they arrive, and hands the controller a
 * factory for checks that merely count their starts. Since such a check never reports back, a test
 * posts the outcome itself when it wants the run to end. Most save tests first let the window
 * become key, which loads the stored values into the controls, then change them and save.
 */
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "ui/NATController.h"
#include "ui_NATWindow.h"

#include <QtTest>

using namespace Keys;

namespace {
// Stands in for the real check without any network: starting it adds one to the count and nothing
// more, so the controller stays in its running state until an outcome is posted or the run is
// cancelled.
struct CountingCheck : RemoteCheckApi {
    // Points into the fixture because the controller gets a new check from the factory for a run;
    // a count kept in the check would not add up across runs.
    int* started;
    explicit CountingCheck(int* started)
        : started(started)
    {
    }
    void checkRemoteConn() override { ++*started; }
};
} // namespace

class TestNATController : public QObject {
    Q_OBJECT

    struct Fixture {
        TestPlatform test;
        int checksStarted = 0;
        QStringList posted;
        int observer = 0;
        std::unique_ptr<NATController> controller;
        Fixture()
        {
            test.settings->setValue(SETTS_HTTP_PORT, 8100);
            // One observer address serves both names, and the names land in a single list, so
            // comparing that list checks the order of the posts as well as their number.
            for (const char* name : { NOTIF_HEARTBEAT, NOTIF_CHANGE_SERVER_PORT })
                test.bus.addObserver(&observer, name, [this](const Notification& n) { posted << n.name; });
            controller = std::make_unique<NATController>(
                test.platform(), [this] { return std::make_unique<CountingCheck>(&checksStarted); },
                [] { return QStringLiteral("203.0.113.9"); });
        }
        Ui::NATWindow& ui() { return controller->form(); }
    };

private slots:
    void becomingKeyFillsTheControlsAndStartsOneTest()
    {
        Fixture f;
        // Text that was never saved must give way to the stored port when the window becomes key.
        f.ui().txtPort->setText("unsaved");
        f.controller->windowDidBecomeKey();
        QCOMPARE(f.ui().txtPort->text(), QStringLiteral("8100"));
        QVERIFY(f.ui().chkUPnP->isChecked());
        QCOMPARE(f.checksStarted, 1);
        f.controller->windowDidBecomeKey(); // still running: no second test
        QCOMPARE(f.checksStarted, 1);
        // The outcome ends the run; without it the next windowDidBecomeKey() would again start
        // nothing. The count therefore goes 1, 1, 2, and to 3 after the cancel.
        f.test.bus.post(NOTIF_REMOTE_CHECK2, QString(REMOTE_CHECK_ON));
        QVERIFY(!f.controller->isRunning());
        f.controller->windowDidBecomeKey();
        QCOMPARE(f.checksStarted, 2);
        f.controller->cancel();
        f.controller->windowDidBecomeKey(); // after cancel a new test always starts
        QCOMPARE(f.checksStarted, 3);
    }

    void outcomeSetsTheIndicator_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("title");
        QTest::newRow("on") << "REMOTE_CHECK_ON" << true << "Direct access available";
        QTest::newRow("off") << "REMOTE_CHECK_OFF" << false << "Direct access unavailable";
        // The payload is compared with its case: the lower-case spelling is not the "on" answer
        // and shows as unavailable.
        QTest::newRow("other case") << "remote_check_on" << false << "Direct access unavailable";
    }
    void outcomeSetsTheIndicator()
    {
        QFETCH(QString, payload);
        QFETCH(bool, on);
        QFETCH(QString, title);
        Fixture f;
        // No run was started here, so the indicator follows the notification itself, not a check
        // the controller knows to be running.
        f.test.bus.post(NOTIF_REMOTE_CHECK2, payload);
        QCOMPARE(f.ui().lblStatus->property("on").toBool(), on);
        QCOMPARE(f.ui().lblStatus->text(), title);
    }

    void save_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("upnp");
        QTest::addColumn<int>("storedPort");
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<bool>("refused");
        const QStringList both { NOTIF_HEARTBEAT, NOTIF_CHANGE_SERVER_PORT };
        // UPnP is stored although the port stays the same, and neither of the two observed
        // notifications goes out for it.
        QTest::newRow("same port, UPnP off") << "8100" << false << 8100 << QStringList() << false;
        QTest::newRow("another port") << "8200" << true << 8200 << both << false;
        // Stored as 8100, the same number as before, yet both notifications go out: a blank in the
        // typed text is enough to count as a change.
        QTest::newRow("same port with a blank") << " 8100" << true << 8100 << both << false;
        QTest::newRow("zero lets the system choose") << "0" << true << 0 << both << false;
        // A refused port leaves 8100 in the settings, posts nothing, shows one alert and keeps the
        // window open so the text can be corrected.
        QTest::newRow("not a number") << "abc" << true << 8100 << QStringList() << true;
        QTest::newRow("out of range") << "70000" << true << 8100 << QStringList() << true;
        QTest::newRow("negative") << "-5" << true << 8100 << QStringList() << true;
    }
    void save()
    {
        QFETCH(QString, typed);
        QFETCH(bool, upnp);
        QFETCH(int, storedPort);
        QFETCH(QStringList, posts);
        QFETCH(bool, refused);
        Fixture f;
        f.controller->natWindow()->show();
        // Must come before the typing, because becoming key refills the controls and would wipe
        // out what the test entered.
        f.controller->windowDidBecomeKey();
        f.ui().txtPort->setText(typed);
        f.ui().chkUPnP->setChecked(upnp);
        f.controller->save();
        QCOMPARE(f.test.settings->intValue(SETTS_HTTP_PORT), storedPort);
        QCOMPARE(f.posted, posts);
        QCOMPARE(f.test.alerts.shown.size(), std::size_t(refused ? 1 : 0));
        QCOMPARE(f.controller->natWindow()->isVisible(), refused);
        QCOMPARE(f.test.settings->boolValue(SETTS_UPNP), refused ? true : upnp);
    }

    void streamBoxesShowTheStoredValues_data()
    {
        QTest::addColumn<int>("storedRate");
        QTest::addColumn<int>("storedViewers");
        QTest::addColumn<int>("shownRate");
        QTest::addColumn<int>("shownViewers");
        QTest::newRow("defaults") << 10 << 20 << 10 << 20;
        QTest::newRow("edges") << 1 << 0 << 1 << 0;
        // Values outside a box's range are shown at its nearest end: 99 pictures become 30 and -4
        // viewers become 0.
        QTest::newRow("out of range") << 99 << -4 << 30 << 0;
    }
    void streamBoxesShowTheStoredValues()
    {
        QFETCH(int, storedRate);
        QFETCH(int, storedViewers);
        QFETCH(int, shownRate);
        QFETCH(int, shownViewers);
        Fixture f;
        f.test.settings->setValue(SETTS_STREAM_RATE, storedRate);
        f.test.settings->setValue(SETTS_STREAM_VIEWERS, storedViewers);
        f.controller->windowDidBecomeKey();
        QCOMPARE(f.ui().spinStreamRate->value(), shownRate);
        QCOMPARE(f.ui().spinStreamViewers->value(), shownViewers);
    }

    void savingStoresTheStreamSettings_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("viewers");
        QTest::addColumn<int>("storedRate");
        QTest::addColumn<int>("storedViewers");
        QTest::newRow("within range") << 25 << 3 << 25 << 3;
        QTest::newRow("none may watch") << 1 << 0 << 1 << 0;
        // The boxes hold the limits, so saving stores 30 for 45; in the next row 0 pictures become
        // 1 and -3 viewers become 0.
        QTest::newRow("too many pictures") << 45 << 20 << 30 << 20;
        QTest::newRow("no pictures, fewer than none") << 0 << -3 << 1 << 0;
    }
    void savingStoresTheStreamSettings()
    {
        QFETCH(int, rate);
        QFETCH(int, viewers);
        QFETCH(int, storedRate);
        QFETCH(int, storedViewers);
        Fixture f;
        f.test.settings->setValue(SETTS_STREAM_RATE, 10);
        f.test.settings->setValue(SETTS_STREAM_VIEWERS, 20);
        f.controller->natWindow()->show();
        f.controller->windowDidBecomeKey();
        f.ui().spinStreamRate->setValue(rate);
        f.ui().spinStreamViewers->setValue(viewers);
        f.controller->save();
        QCOMPARE(f.test.settings->intValue(SETTS_STREAM_RATE), storedRate);
        QCOMPARE(f.test.settings->intValue(SETTS_STREAM_VIEWERS), storedViewers);
        // The port was not touched, so changing the stream values posts neither the heartbeat nor
        // the port change.
        QCOMPARE(f.posted, QStringList());
        QVERIFY(!f.controller->natWindow()->isVisible());
    }

    void typedDigitsAreStored()
    {
        Fixture f;
        f.controller->natWindow()->show();
        f.controller->windowDidBecomeKey();
        QSpinBox* box = f.ui().spinStreamViewers;
        // Selecting the text first makes the typed 7 replace the old number; otherwise the digit
        // would be added to it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("7"));
        // Saved right after the key press, with no Enter and no change of focus, so the typed
        // digit has to count already.
        f.controller->save();
        QCOMPARE(f.test.settings->intValue(SETTS_STREAM_VIEWERS), 7);
    }

    void anUntouchedBoxLeavesAnOutOfRangeValueAlone()
    {
        Fixture f;
        // A box that cannot show 5000 holds a different number. Saving must not write that number
        // back when nobody changed the box, or merely opening and saving the window would lose the
        // stored value.
        f.test.settings->setValue(SETTS_STREAM_VIEWERS, 5000);
        f.controller->windowDidBecomeKey();
        f.controller->save();
        QCOMPARE(f.test.settings->intValue(SETTS_STREAM_VIEWERS), 5000);
    }
};

QTEST_MAIN(TestNATController)
#include "tst_NATController.moc"
