// The quit command over the station's own HTTP server from a client that
// gives up at once, offscreen: the alert is dismissed, the station ends with 0.
#include "QuitOverHttp.h"

#include <QtTest>

class TestQuitOverHttp : public QObject {
    Q_OBJECT
private slots:
    void endsCleanlyWhenTheClientHasGone()
    {
        const QuitOverHttpRun run = quitOverHttpWhileTheClientGivesUp();
        QCOMPARE(run.exitStatus, 0);
        QVERIFY(!run.alertShown);
        QVERIFY(run.log.contains(
            QStringLiteral("MainController: receivedHTTPCommand: found the quit broadcasting command.")));
        QVERIFY(
            run.log.contains(QStringLiteral("Alerts: show: \"Zelvanor\" dismissed, there is no display")));
    }
};

QTEST_MAIN(TestQuitOverHttp)
#include "tst_QuitOverHttp.moc"
