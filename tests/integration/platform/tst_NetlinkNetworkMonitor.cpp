// The kernel's network events reach the monitor: the test moves itself into a
// network namespace of its own (so nothing of the machine's network is
// touched) and changes links and addresses there. Needs root.
#include "platform/NetlinkNetworkMonitor.h"
#include "platform/QtScheduler.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <sched.h>
#include <unistd.h>

namespace {
// Runs `ip` with a batch of commands on its input, in this thread's namespace.
bool ipBatch(const QByteArray& commands)
{
    if (commands.isEmpty())
        return true;
    QProcess ip;
    ip.start(QStringLiteral("ip"), { QStringLiteral("-batch"), QStringLiteral("-") });
    if (!ip.waitForStarted(5000))
        return false;
    ip.write(commands);
    ip.closeWriteChannel();
    return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}
} // namespace

class TestNetlinkNetworkMonitor : public QObject {
    Q_OBJECT
    QtScheduler scheduler;

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("network monitor test skipped: needs root to make a network namespace");
        // Only this (the main) thread moves; the programs it starts follow it.
        QVERIFY2(::unshare(CLONE_NEWNET) == 0, "unshare(CLONE_NEWNET) failed");
    }

    void quietNetworkSaysNothing()
    {
        NetlinkNetworkMonitor monitor(scheduler);
        QVERIFY(monitor.isWatching());
        QSignalSpy changed(&monitor, &NetworkMonitor::changed);
        QVERIFY(!changed.wait(1500));
    }

    // `setup` runs before the monitor exists, `change` while it watches.
    void aBurstOfChangesIsReportedOnce_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<QByteArray>("cleanup");
        QTest::newRow("link up") << QByteArray("link add zvd1 type veth peer name zvd1p\n")
                                 << QByteArray("link set zvd1 up\n") << QByteArray("link del zvd1\n");
        QTest::newRow("addresses and a route")
            << QByteArray("link add zvd2 type veth peer name zvd2p\nlink set zvd2 up\n")
            << QByteArray("addr add 10.98.2.2/24 dev zvd2\naddr add 10.98.2.3/24 dev zvd2\n"
                          "route add 10.99.0.0/16 via 10.98.2.1\n")
            << QByteArray("link del zvd2\n");
        QTest::newRow("address gone") << QByteArray(
            "link add zvd3 type veth peer name zvd3p\nlink set zvd3 up\naddr add 10.98.3.2/24 dev zvd3\n")
                                      << QByteArray("addr del 10.98.3.2/24 dev zvd3\n")
                                      << QByteArray("link del zvd3\n");
        QTest::newRow("link gone") << QByteArray("link add zvd4 type veth peer name zvd4p\n")
                                   << QByteArray("link del zvd4\n") << QByteArray();
    }
    void aBurstOfChangesIsReportedOnce()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, change);
        QFETCH(QByteArray, cleanup);
        QVERIFY(ipBatch(setup));
        const auto undo = qScopeGuard([&cleanup] { ipBatch(cleanup); });
        NetlinkNetworkMonitor monitor(scheduler);
        QSignalSpy changed(&monitor, &NetworkMonitor::changed);
        QVERIFY(ipBatch(change));
        QVERIFY(changed.wait(5000));
        // Nothing more once the burst is over.
        QVERIFY(!changed.wait(int(NetlinkNetworkMonitor::quietTime.count()) + 500));
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNetlinkNetworkMonitor)
#include "tst_NetlinkNetworkMonitor.moc"
