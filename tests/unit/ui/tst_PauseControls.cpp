// The pause switch in the windows: the button beside the LIVE mark, Ctrl+P,
// the Station menu and the tray menu flip one switch and always show the same
// state, also when the switch is flipped from elsewhere (--pause arrives as a
// request on the bus). The Schedule page of Preferences stores what it can
// read and refuses a day it cannot, keeping what was typed.
#include "FakeServices.h"
#include "TestFrameSource.h"
#include "TestPlatform.h"

#include "app/PauseSwitch.h"
#include "app/StationPresence.h"
#include "app/StationState.h"
#include "app/WindowSet.h"
#include "platform/Keys.h"
#include "ui/ApplicationWindows.h"
#include "ui/MainWindow.h"
#include "ui/PauseControl.h"
#include "ui/PreferencesController.h"
#include "ui/ScheduleEditor.h"
#include "ui/StationTray.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {
// The order of the members matters: the windows and the frame source are built from the platform
// above them, and the switch, made last from all of these, is destroyed first.
struct Windows {
    TestPlatform test;
    StationState state;
    FakeServiceFactory services;
    StationPresence presence { test.bus };
    ApplicationWindows windows { test.platform() };
    TestFrameSource frames { test };
    std::unique_ptr<PauseSwitch> pause;
    Windows()
    {
        test.settings->setBool(Keys::SETTS_VERIFIED, true);
        // The clock is fixed at Monday, 4 January 2027, 14:02, so whether a schedule pauses the
        // station does not depend on when the test runs.
        pause = std::make_unique<PauseSwitch>(test.platform(),
            PauseSwitch::Links { frames.source, nullptr, windows.mainWindow(), state },
            [] { return QDateTime(QDate(2027, 1, 4), QTime(14, 2)); });
        // Attached after the switch exists, with the same state object the switch was given;
        // showAll() relies on both sides sharing it.
        windows.attach(WindowSetLinks { state, services, nullptr, &presence, nullptr });
    }
    QPushButton* button() const { return windows.mainWindowForm().form().butPause; }
    // Looks for the pause control's own action in the tray menu, by pointer. A separate action
    // with the same text would not be found, and the result would be null.
    QAction* trayItem() const
    {
        const QList<QAction*> items = windows.tray()->menu()->actions();
        const auto found = std::find(items.begin(), items.end(), windows.pauseControl()->action());
        return found == items.end() ? nullptr : *found;
    }
    // Every place shows `paused`.
    bool showAll(bool paused) const
    {
        const QString item
            = paused ? QStringLiteral("&Resume Broadcasting") : QStringLiteral("&Pause Broadcasting");
        // Compares the state, the frame source, the button and the tray item in one go. trayItem()
        // is tested before its text is read, so a missing item gives false instead of a crash.
        return state.paused == paused && frames.source.paused() == paused
            && button()->text() == (paused ? QStringLiteral("Resume") : QStringLiteral("Pause")) && trayItem()
            && trayItem()->text() == item;
    }
};
} // namespace

class tst_PauseControls : public QObject {
    Q_OBJECT
private slots:
    void everyPlaceFlipsTheOneSwitchAndShowsIt()
    {
        Windows w;
        QVERIFY(w.showAll(false));
        // The main window has not been shown yet, so isVisible() would be false; isVisibleTo()
        // tells whether the button would appear along with the window.
        QVERIFY(w.button()->isVisibleTo(w.windows.mainWindowForm().window()));
        QCOMPARE(w.windows.pauseControl()->action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));

        QTest::mouseClick(w.button(), Qt::LeftButton);
        QVERIFY(w.showAll(true));
        // The switch is also stored, as 1 while paused and 0 after resuming.
        QCOMPARE(w.test.settings->value(Keys::SETTS_PAUSED).toInt(), 1);

        w.trayItem()->trigger();
        QVERIFY(w.showAll(false));

        QMainWindow* main = w.windows.mainWindowForm().window();
        main->show();
        main->activateWindow();
        // The shortcut reaches the action only in an active window, so the key press has to wait
        // for that.
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(w.showAll(true));

        // As --resume asks it, from outside the windows.
        w.test.bus.post(QString::fromLatin1(Keys::PAUSE_WAS_ASKED), false);
        QVERIFY(w.showAll(false));
        QCOMPARE(w.test.settings->value(Keys::SETTS_PAUSED).toInt(), 0);
    }

    void theSchedulePageStoresWhatItCanRead()
    {
        Windows w;
        ScheduleEditor& editor = w.windows.preferences()->schedule();
        w.windows.preferences()->switchToSchedule();
        int posted = 0;
        // Keyed by the editor's address, and removed at the end because the callback refers to the
        // local counter.
        w.test.bus.addObserver(
            &editor, QString::fromLatin1(Keys::SCHEDULE_DID_CHANGE), [&](const Notification&) { ++posted; });
        editor.dayField(0)->setText(QStringLiteral("8:00-12:00"));
        // The first range can be read and "soon" cannot, which spoils the whole day. That one day
        // stops the save, so Monday's valid hours and the ticked box are not stored either.
        editor.dayField(1)->setText(QStringLiteral("22:00-06:30, soon"));
        editor.broadcastBox()->setChecked(true);
        editor.saveButton()->click();
        // Field 0 is Monday while QLocale counts Monday as 1, so field 1 goes with dayName(2),
        // Tuesday.
        QVERIFY2(editor.problemLabel()->text().contains(QLocale().dayName(2)),
            qPrintable(editor.problemLabel()->text()));
        QCOMPARE(editor.dayField(1)->text(), QStringLiteral("22:00-06:30, soon"));
        QVERIFY(!w.test.settings->contains(Keys::SETTS_SCHEDULE));
        QCOMPARE(posted, 0);

        editor.dayField(1)->setText(QStringLiteral("22:00-06:30"));
        editor.saveButton()->click();
        QCOMPARE(editor.problemLabel()->text(), QString());
        // Stored in a uniform form: the typed 8:00 becomes 08:00, and days left empty are not
        // listed. Tuesday's range ends earlier than it starts and is accepted as it stands.
        QCOMPARE(
            w.test.settings->text(Keys::SETTS_SCHEDULE), QStringLiteral("Mon 08:00-12:00;Tue 22:00-06:30"));
        QVERIFY(w.test.settings->boolValue(Keys::SETTS_SCHEDULE_BROADCAST));
        QVERIFY(!w.test.settings->boolValue(Keys::SETTS_SCHEDULE_ARCHIVE));
        // One post in total: the refused save sent none, the good one exactly one.
        QCOMPARE(posted, 1);
        // Monday 14:02 is outside the windows: the station is paused by the schedule.
        QVERIFY(w.showAll(true));
        // Monday's window closed at 12:00 and Tuesday's has not begun, so the pause must be marked
        // as the schedule's doing and not as a press of the button.
        QVERIFY(w.pause->state().bySchedule);

        // Cleared so that load() has to bring the text back from the settings, now as 08:00-12:00
        // and not as it was typed.
        editor.dayField(0)->clear();
        editor.load();
        QCOMPARE(editor.dayField(0)->text(), QStringLiteral("08:00-12:00"));
        w.test.bus.removeObserver(&editor);
    }
};

QTEST_MAIN(tst_PauseControls)
#include "tst_PauseControls.moc"
