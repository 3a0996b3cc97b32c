// The windows, alerts and sheets share one dark look, and the small things
// that made windows behave unlike each other are gone: alerts wide enough
// for their titles, Preferences closing with Escape, About closing with a
// button and naming the licence, Direct Access reporting its state in a
// label, the sign-in window's links looking like links.
#include "TestPlatform.h"

#include "platform/AlertBoxWidth.h"
#include "platform/QtAlerts.h"
#include "ui/AboutController.h"
#include "ui/LoginController.h"
#include "ui/NATController.h"
#include "ui/PreferencesController.h"
#include "ui/TextSheet.h"
#include "ui/WindowLook.h"
#include "ui_AboutWindow.h"
#include "ui_Login.h"
#include "ui_NATWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Does nothing when started, so no outcome ever arrives and the window keeps its initial state.
struct NoCheck : RemoteCheckApi {
    void checkRemoteConn() override { }
};

// Lightness runs from 0 to 255. A grey of 40 in each channel gives 40 and is dark, white gives 255
// and is not; 80 itself already counts as light.
bool isDark(const QColor& colour)
{
    return colour.lightness() < 80;
}
} // namespace

class TestOneLook : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. The look belongs to the application, so widgets made afterwards
    // pick it up without being styled one by one.
    void initTestCase() { WindowLook::applyApplicationLook(); }

    void alertsAreDarkLikeTheWindows()
    {
        // Built directly, not through QtAlerts, so the colours can only come from the
        // application's look.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Password Admin"), QStringLiteral("Text"));
        QCOMPARE(box.palette().color(QPalette::Window), WindowLook::backgroundColor());
        QVERIFY(!isDark(box.palette().color(QPalette::WindowText)));
        QVERIFY(isDark(box.palette().color(QPalette::Button)));
        QVERIFY(!isDark(box.palette().color(QPalette::ButtonText)));
    }

    void alertsAreWideEnoughForTheirTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("short") << "Password Admin";
        // The box gets this title and an empty text, so the body has no long line that could widen
        // it by accident.
        QTest::newRow("long") << "Start at login could not be changed";
    }
    void alertsAreWideEnoughForTheirTitles()
    {
        QFETCH(QString, title);
        // The box the alerts show.
        const std::unique_ptr<QMessageBox> box
            = QtAlerts::box(Alerts::Style::Informational, title, {}, nullptr);
        // A message box settles its size when it is shown, so the width is read only after the
        // window is exposed.
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        // Beside the title, the frame's buttons.
        QVERIFY(AlertBoxWidth::forTitle(*box) >= box->fontMetrics().horizontalAdvance(title) + 120);
        QVERIFY2(box->width() >= AlertBoxWidth::forTitle(*box),
            qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(AlertBoxWidth::forTitle(*box))));
    }

    void sheetsAreWideEnoughForTheirTitles()
    {
        TextSheet sheet(QStringLiteral("New name for the camera"), false, nullptr);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The sheet is measured by the same rule as the alerts, so both have to follow
        // AlertBoxWidth if that rule changes.
        QVERIFY(sheet.width() >= AlertBoxWidth::forTitle(sheet));
        QCOMPARE(sheet.palette().color(QPalette::Window), WindowLook::backgroundColor());
    }

    void preferencesCloseWithEscape()
    {
        TestPlatform test;
        PreferencesController controller(test.platform(), [] {});
        QWidget* window = controller.preferencesWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A key bound as a shortcut fires only in the active window, so the window is made active
        // before Escape is sent.
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void aboutNamesTheLicenceAndCloses()
    {
        TestPlatform test;
        AboutController about(test.platform());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(about.aboutWindow()));
        // Found by object name, so renaming the label in the form breaks this test. The check that
        // follows stops the test before a null pointer is used.
        auto* licence = about.aboutWindow()->findChild<QLabel*>(QStringLiteral("lblLicence"));
        QVERIFY(licence);
        QVERIFY(licence->isVisible());
        QVERIFY(licence->text().contains(QStringLiteral("All rights reserved")));
        auto* close = about.aboutWindow()->findChild<QPushButton*>(QStringLiteral("butClose"));
        QVERIFY(close);
        // click() runs the connected slots before it returns, so the window must be hidden by the
        // next line without waiting for events.
        close->click();
        QVERIFY(!about.aboutWindow()->isVisible());
    }

    void directAccessReportsItsStateInALabel()
    {
        TestPlatform test;
        NATController controller(
            test.platform(), [] { return std::make_unique<NoCheck>(); }, [] { return QString(); });
        QWidget* window = controller.natWindow();
        // A second check box would mean the state is again shown by a control that looks as if it
        // could be switched.
        QVERIFY(window->findChildren<QCheckBox*>().size() == 1); // only the UPnP choice
        auto* status = window->findChild<QLabel*>(QStringLiteral("lblStatus"));
        QVERIFY(status);
        // A label that takes no focus is skipped by Tab, so the state reads as a report and not as
        // something to operate.
        QCOMPARE(status->focusPolicy(), Qt::NoFocus);
        // No outcome has been posted yet, so the state must not claim that direct access is on.
        QCOMPARE(status->property("on").toBool(), false);
    }

    void signInLinksLookLikeLinks()
    {
        TestPlatform test;
        QWidget window;
        // The window is declared after the platform and so destroyed first, taking its child
        // controller with it while the platform still exists. Deleting the controller here as well
        // would not be needed.
        auto* controller = new LoginController(test.platform(), &window); // owned by the window
        Q_UNUSED(controller);
        for (const char* name : { "butForgot", "butTerms" }) {
            auto* link = window.findChild<QPushButton*>(QLatin1String(name));
            QVERIFY(link);
            // The cursor and the underline are checked because these are push buttons, which show
            // neither by default.
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(link->styleSheet().contains(QStringLiteral("underline")));
        }
    }
};

QTEST_MAIN(TestOneLook)
#include "tst_OneLook.moc"
