/*
 * Checks the way from a notification on the bus through StationHealth to the rows, the report and
 * the buttons of the status panel. Each test builds a StationHealth on the shared bus, joins it to
 * a panel with attachHealth(), and then posts notifications or clicks a button. Rows are found by
 * object name, made of a prefix and the area's name, so those names have to stay in step with the
 * panel.
 */
#include "FakeAlerts.h"

#include "app/StationHealth.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "ui/HealthRows.h"
#include "ui/StatusPanel.h"
#include "ui_StatusPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class tst_StatusPanelHealth : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowTheHealthLive();
    void copyReportPutsTheTerminalReportOnTheClipboard();
    void openLogFolderOpensTheLogDirectory();
    void everyRowIsTitledByItsArea();

private:
    NotificationBus bus;
    // Shared by the whole run, so a test that opens something would upset the later check for
    // exactly one opened address.
    FakeBrowser browser;
};

void tst_StatusPanelHealth::rowsFollowTheHealthLive()
{
    // Built before the panel and so destroyed after it, which keeps it alive for as long as the
    // panel is attached.
    StationHealth health(bus);
    StatusPanel panel;
    panel.attachHealth(health, browser, QStringLiteral("/logs"));
    auto* text = panel.statusWindow()->findChild<QLabel*>(QStringLiteral("text-xmpp"));
    auto* mark = panel.statusWindow()->findChild<QLabel*>(QStringLiteral("mark-xmpp"));
    // Stops the test here if a row wasn't found, before the pointers are used.
    QVERIFY(text && mark);
    QCOMPARE(text->text(), QStringLiteral("not checked yet"));
    bus.post(QString::fromLatin1(Keys::NOTIF_XMPP_ERROR),
        QVariantMap { { QStringLiteral("error"),
            QStringLiteral("cannot connect to 127.0.0.1:5222 (connection refused)") } });
    // The error's text reaches the row unchanged and at once, without a turn of the event loop.
    QCOMPARE(text->text(), QStringLiteral("cannot connect to 127.0.0.1:5222 (connection refused)"));
    QVERIFY(mark->styleSheet().contains(HealthRows::markColour(StationHealth::State::Fail).name()));
    // Coming online replaces the failure: the mark changes from the Fail colour to the Ok colour.
    bus.post(QString::fromLatin1(Keys::NOTIF_XMPP_STAT), true);
    QVERIFY(mark->styleSheet().contains(HealthRows::markColour(StationHealth::State::Ok).name()));
    // Every area has its row, the explanations stay below.
    for (StationHealth::Area area : StationHealth::areas())
        QVERIFY(panel.statusWindow()->findChild<QLabel*>(
            QStringLiteral("text-") + StationHealth::areaName(area)));
    QVERIFY(panel.form().lblXMPPHelp);
}

void tst_StatusPanelHealth::copyReportPutsTheTerminalReportOnTheClipboard()
{
    StationHealth health(bus);
    StatusPanel panel;
    panel.attachHealth(health, browser, QStringLiteral("/logs"));
    bus.post(
        QString::fromLatin1(Keys::NOTIF_LOCAL_SERVER_STAT), QVariantMap { { QStringLiteral("port"), 8080 } });
    QTest::mouseClick(panel.form().butCopyReport, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), health.report());
    // Looks at the content too, since two empty texts would also be equal. Port 8080 from the
    // notification has to appear in the local server's line.
    QVERIFY(health.report().contains(QStringLiteral("ok local-server: listening on port 8080\n")));
}

void tst_StatusPanelHealth::openLogFolderOpensTheLogDirectory()
{
    StationHealth health(bus);
    StatusPanel panel;
    panel.attachHealth(health, browser, QStringLiteral("/var/tmp/zlogs"));
    QTest::mouseClick(panel.form().butOpenLogs, Qt::LeftButton);
    QCOMPARE(browser.opened.size(), size_t(1));
    // The path handed to attachHealth() is opened as a file URL, not as plain text.
    QCOMPARE(browser.opened.front(), QUrl::fromLocalFile(QStringLiteral("/var/tmp/zlogs")));
}

// Untranslated, each row's title is the area's name of the terminal report.
void tst_StatusPanelHealth::everyRowIsTitledByItsArea()
{
    StationHealth health(bus);
    StatusPanel panel;
    panel.attachHealth(health, browser, QStringLiteral("/logs"));
    // Walks over areas(), so an area added later is checked without a change here and needs a
    // titled row of its own.
    for (StationHealth::Area area : StationHealth::areas()) {
        const QString name = StationHealth::areaName(area);
        auto* title = panel.statusWindow()->findChild<QLabel*>(QStringLiteral("title-") + name);
        // Puts the area's name into the failure message, as the loop would otherwise not tell
        // which row is missing.
        QVERIFY2(title, qPrintable(name));
        QCOMPARE(title->text(), name);
    }
}

QTEST_MAIN(tst_StatusPanelHealth)
#include "tst_StatusPanelHealth.moc"
