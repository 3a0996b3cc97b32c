// ctest-wrapper: env MALLOC_PERTURB_=165 GLIBC_TUNABLES=glibc.malloc.tcache_count=0 @CMAKE_CURRENT_SOURCE_DIR@/integration/app/with-display
// The quit command over the station's own HTTP server on a display: the quit
// alert runs an event loop of its own, the client disconnects while it is up,
// then "OK" is pressed; the station ends with 0. Freed memory is scribbled over
// (and not kept in per-thread caches), so touching a connection that was freed
// under the alert fails at once.
#include "QuitOverHttp.h"

#include <QtTest>

class TestQuitOverHttpWithDisplay : public QObject {
    Q_OBJECT
private slots:
    void endsCleanlyWhenTheClientGaveUpDuringTheAlert()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QuitOverHttpRun run = quitOverHttpWhileTheClientGivesUp();
        QVERIFY(run.alertShown);
        QVERIFY(run.droppedDuringAlert);
        QCOMPARE(run.exitStatus, 0);
        QVERIFY(run.log.contains(
            QStringLiteral("MainController: receivedHTTPCommand: found the quit broadcasting command.")));
    }
};

QTEST_MAIN(TestQuitOverHttpWithDisplay)
#include "tst_QuitOverHttpWithDisplay.moc"
