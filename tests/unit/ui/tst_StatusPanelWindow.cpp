// The status panel as a window: where it opens, that it grows with its rows,
// and what its buttons do in the application's window set.
#include "FakeServices.h"
#include "TestPlatform.h"

#include "app/StationHealth.h"
#include "app/StationState.h"
#include "app/WindowSet.h"
#include "platform/Keys.h"
#include "ui/ApplicationWindows.h"
#include "ui/MainWindow.h"
#include "ui/NATController.h"
#include "ui/StatusPanel.h"
#include "ui_StatusPanel.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// Qt Test runs the private slots in turn. A slot ending in _data fills a table, and the slot with
// the same name without that ending runs once for each row. The tests that open windows build
// their own Windows, so nothing carries over between them.
class tst_StatusPanelWindow : public QObject {
    Q_OBJECT
private slots:
    void placedBesideTheAnchorAndOnScreen_data();
    void placedBesideTheAnchorAndOnScreen();
    void opensWhollyOnScreenBesideTheMainWindow();
    void wrappedRowsAreNeverCutOff();
    void buttonsDoWhatTheMainWindowDoes();
    void logFolderThatNothingOpensIsNamed();

private:
    // Members are built in the order they are declared and destroyed in reverse. health needs the
    // bus of test, and windows needs its platform, so test comes first. windows comes last because
    // attach() hands it references to state, services and health, which must outlive it.
    struct Windows {
        TestPlatform test;
        StationState state;
        FakeServiceFactory services;
        StationHealth health { test.bus };
        ApplicationWindows windows { test.platform() };
        Windows()
        {
            // The settings and the log folder are in place before attach() links the windows up.
            // The folder is the text that the last test looks for in the panel's label.
            test.settings->setBool(Keys::SETTS_VERIFIED, true);
            test.config.logDirectory = QStringLiteral("/var/tmp/zelvanor-logs");
            windows.attach(WindowSetLinks { state, services, nullptr, nullptr, &health });
        }
    };
};

void tst_StatusPanelWindow::placedBesideTheAnchorAndOnScreen_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("expected");
    // The gap between anchor and panel is 8 pixels. An anchor at x 100, 600 wide, ends at 700, so
    // the panel starts at 708.
    const QSize panel(400, 500);
    // Screen 0,0 1920x1080 throughout.
    QTest::newRow("room on the right") << QRect(100, 100, 600, 400) << panel << QPoint(708, 100);
    // On the right the panel would run from 1908 to 2308, past 1920, so it goes left: 1300 - 8 -
    // 400 = 892.
    QTest::newRow("room on the left only") << QRect(1300, 100, 600, 400) << panel << QPoint(892, 100);
    QTest::newRow("no room either side: over it, on screen")
        << QRect(0, 100, 1900, 400) << panel << QPoint(1520, 100);
    // Vertically the panel takes the anchor's top, held within the screen: -50 becomes 0, and 900
    // becomes 1080 - 500 = 580. For a panel 1200 high that limit would be -120, and the top edge
    // wins with 0.
    QTest::newRow("anchor above the screen's top") << QRect(100, -50, 600, 400) << panel << QPoint(708, 0);
    QTest::newRow("anchor low on the screen") << QRect(100, 900, 600, 400) << panel << QPoint(708, 580);
    QTest::newRow("taller than the screen: top visible")
        << QRect(100, 100, 600, 400) << QSize(400, 1200) << QPoint(708, 0);
}

void tst_StatusPanelWindow::placedBesideTheAnchorAndOnScreen()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, frame);
    QFETCH(QPoint, expected);
    // placeBeside() gets the screen as a plain rectangle, so these rows hold whatever display the
    // test runs on.
    QCOMPARE(StatusPanel::placeBeside(anchor, frame, QRect(0, 0, 1920, 1080)), expected);
}

void tst_StatusPanelWindow::opensWhollyOnScreenBesideTheMainWindow()
{
    Windows w;
    QMainWindow* main = w.windows.mainWindowForm().window();
    main->resize(300, 300);
    main->move(20, 20);
    main->show();
    // The panel is placed from the main window's frame, so that window must really be on screen
    // before the panel opens.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    w.windows.showStatusPanel();
    QWidget* panel = w.windows.statusPanel().statusWindow();
    QVERIFY(panel->isVisible());
    const QRect available = main->screen()->availableGeometry();
    // frameGeometry() includes the title bar and borders, so these too must lie within the
    // available area.
    QVERIFY2(available.contains(panel->frameGeometry()),
        qPrintable(QStringLiteral("panel at %1,%2 %3x%4")
                       .arg(panel->frameGeometry().x())
                       .arg(panel->frameGeometry().y())
                       .arg(panel->frameGeometry().width())
                       .arg(panel->frameGeometry().height())));
    // The screen has room to its right: the preview stays uncovered.
    if (main->frameGeometry().right() + panel->frameGeometry().width() + 8 < available.right())
        QVERIFY(!panel->frameGeometry().intersects(main->frameGeometry()));
}

void tst_StatusPanelWindow::wrappedRowsAreNeverCutOff()
{
    Windows w;
    w.windows.showStatusPanel();
    QWidget* panel = w.windows.statusPanel().statusWindow();
    // Taken before any failure is posted, as the height the panel must not fall below once its
    // rows have wrapped.
    const int before = panel->height();
    auto& bus = w.test.bus;
    // Four long failures at once, as when the service and the router are gone.
    bus.post(QString::fromLatin1(Keys::NOTIF_VERIFIED));
    bus.post(QString::fromLatin1(Keys::NOTIF_SERVERS_FAILED),
        QVariantMap { { "error", QString("Connection refused while asking for the server details again") },
            { "answered", false } });
    bus.post(QString::fromLatin1(Keys::NOTIF_XMPP_ERROR),
        QVariantMap {
            { "error", QString("cannot connect to 127.0.0.1:5222 (connection refused by the peer)") },
            { "retrySeconds", 10 } });
    bus.post(QString::fromLatin1(Keys::NOTIF_LOCAL_SERVER_STAT),
        QVariantMap { { "port", 8080 }, { "error", QString("The bound address is already in use") } });
    bus.post(QString::fromLatin1(Keys::NOTIF_PORT_MAPPING_STAT), QVariantMap { { "off", QString() } });
    bus.post(QString::fromLatin1(Keys::PORT_MAPPER_DID_FINISH_WORK), QString());
    bus.post(QString::fromLatin1(Keys::PORT_MAPPER_DID_START_WORK));
    QCoreApplication::processEvents();
    // Changed texts only mark the layout as out of date. Activating it settles the sizes now, so
    // the loop below measures the new rows and not the old ones.
    panel->layout()->activate();
    // Going through areas() covers an area added later too, provided its label is named "text-"
    // plus the area's name. A missing label fails the test.
    for (StationHealth::Area area : StationHealth::areas()) {
        auto* text = panel->findChild<QLabel*>(QStringLiteral("text-") + StationHealth::areaName(area));
        QVERIFY(text);
        // heightForWidth() gives the height the wrapped lines need at the label's present width. A
        // smaller label would hide its last lines.
        QVERIFY2(
            text->height() >= text->heightForWidth(text->width()), qPrintable(StationHealth::areaName(area)));
    }
    QVERIFY(panel->height() >= before);
    // Every button stays inside the window.
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        QVERIFY2(panel->rect().contains(QRect(button->mapTo(panel, QPoint()), button->size())),
            qPrintable(button->objectName()));
}

void tst_StatusPanelWindow::buttonsDoWhatTheMainWindowDoes()
{
    Windows w;
    w.windows.showStatusPanel();
    Ui::StatusPanel& form = w.windows.statusPanel().form();

    QTest::mouseClick(form.butXMPPStatus, Qt::LeftButton);
    QCOMPARE(w.test.alerts.shown.size(), size_t(1));
    QCOMPARE(w.test.alerts.shown.front().message, QStringLiteral("Instant Messenger Status"));

    // form was taken before this second call and is used again after it, so the test relies on the
    // panel keeping the same form.
    w.windows.showStatusPanel();
    QTest::mouseClick(form.butNAT, Qt::LeftButton);
    QVERIFY(w.windows.directAccess()->natWindow()->isVisible());
    // The direct-access lamp is not touched by the panel's button.
    QVERIFY(!w.windows.mainWindowForm().directStatusLamp());

    QTest::mouseClick(form.butHelp, Qt::LeftButton);
    QCOMPARE(w.test.browser.opened.size(), size_t(1));
    QCOMPARE(w.test.browser.opened.front().toString(), QStringLiteral("http://site.test/support.html"));
}

void tst_StatusPanelWindow::logFolderThatNothingOpensIsNamed()
{
    Windows w;
    w.windows.showStatusPanel();
    Ui::StatusPanel& form = w.windows.statusPanel().form();
    // A child of a hidden window also reports itself as not visible, so this check says something
    // only because the panel is already shown.
    QVERIFY(!form.lblLogFolder->isVisible());
    w.test.browser.opens = false;
    QTest::mouseClick(form.butOpenLogs, Qt::LeftButton);
    QVERIFY(form.lblLogFolder->isVisible());
    QVERIFY(form.lblLogFolder->text().contains(w.test.config.logDirectory));
    // Once the folder can be opened, the next click must hide the label that the failed one
    // brought up.
    w.test.browser.opens = true;
    QTest::mouseClick(form.butOpenLogs, Qt::LeftButton);
    QVERIFY(!form.lblLogFolder->isVisible());
}

QTEST_MAIN(tst_StatusPanelWindow)
#include "tst_StatusPanelWindow.moc"
