/*
 * Checks what QtAlerts does when nobody can see a dialog: it answers by itself and leaves a line
 * in the log, which LogCapture collects. The calls go through the Alerts interface, as the
 * program's own would. The constructor's flag selects the headless mode, in which the text of an
 * alert is logged too.
 */
#include "LogCapture.h"

#include "platform/QtAlerts.h"

#include <QApplication>
#include <QtTest>

class TestQtAlerts : public QObject {
    Q_OBJECT
private slots:
    void withoutDisplayAnAlertIsLoggedAndDismissed()
    {
        // The results hold only on the offscreen platform, so a run started on another one stops
        // here before it opens a dialog.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        LogCapture log;
        QtAlerts qtAlerts;
        Alerts& alerts = qtAlerts;
        alerts.show(Alerts::Style::Informational, "Password Admin", "Your password is - s3cret");
        alerts.showErrorSheet("The camera is busy", nullptr);
        QCOMPARE(log.lines(),
            (QStringList { "Alerts: show: \"Password Admin\" dismissed, there is no display",
                "Alerts: showErrorSheet: \"The camera is busy\" dismissed, there is no display" }));
        // Only the title may be logged in this mode, as the text can hold a password.
        QVERIFY(!log.lines().join(' ').contains("s3cret"));
    }

    void aHeadlessStationLogsTheTextAndAnswersOK()
    {
        LogCapture log;
        QtAlerts headless(true);
        Alerts& alerts = headless;
        alerts.show(Alerts::Style::Warning, "Quit", "The service asked the station to quit.");
        QCOMPARE(log.lines(),
            QStringList { "Alerts: show: \"Quit\" (The service asked the station to quit.) answered OK, "
                          "there is no display" });
    }

    // Nobody can answer: the default button, which leaves everything as it was.
    void withoutDisplayAConfirmationIsCancelled_data()
    {
        QTest::addColumn<bool>("headless");
        QTest::newRow("offscreen") << false;
        QTest::newRow("headless") << true;
    }
    void withoutDisplayAConfirmationIsCancelled()
    {
        QFETCH(bool, headless);
        LogCapture log;
        QtAlerts qtAlerts(headless);
        Alerts& alerts = qtAlerts;
        // Cancel comes back as false, so a caller deletes nothing unless somebody really agreed.
        QVERIFY(
            !alerts.confirm("Delete the camera \"Desk\"?", "It leaves the camera list.", "Delete", nullptr));
        QCOMPARE(log.lines(),
            QStringList {
                "Alerts: confirm: \"Delete the camera \"Desk\"?\" answered Cancel, there is no display" });
    }
};

QTEST_MAIN(TestQtAlerts)
#include "tst_QtAlerts.moc"
