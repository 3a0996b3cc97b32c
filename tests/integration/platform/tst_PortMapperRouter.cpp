// The real port mapper against miniupnpd acting as a home router between
// network namespaces. The test runs itself again inside the LAN namespace as
// the mapper's process ("child"), which reports the mapper's events on its
// output and stops when told on its input.
#include "RouterLab.h"
#include "platform/RouterPortMapper.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {
// Set only in the child's environment; main() looks at it to choose between mapper process and
// test.
constexpr const char* childVariable = "ZELVANOR_PORT_MAPPER_CHILD";
// Limits the wait for one expected line, and separately the wait for the child's exit.
constexpr int eventTimeoutMs = 20000;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // Output to a pipe is buffered in blocks, so without the flush the parent could wait in vain
    // for a line already printed.
    std::fflush(stdout);
}

// Maps the port given as the first argument; "stop" on the input stops the mapper.
int runChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The port is read from the end of the arguments, where the parent puts it.
    const int port = QString::fromLocal8Bit(argv[argc - 1]).toInt();
    RouterPortMapper mapper;
    PortMapper::Events events;
    events.didFinishWork = [&mapper] {
        // With the WAN down both addresses are empty, which leaves "finish" and two spaces; the
        // parent trims the line to plain "finish".
        say(QStringLiteral("finish %1 %2").arg(mapper.externalIPAddress(), mapper.localIPAddress()));
    };
    events.mappingDidChange = [](PortMapping& mapping) {
        say(QStringLiteral("change %1 %2").arg(int(mapping.status())).arg(mapping.externalPort()));
    };
    // The events are set before start(), so that none of the mapper's reports is missed.
    mapper.setEvents(events);
    mapper.start();
    PortMapping* mapping = mapper.addTcpMapping(port, port);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        // A result of zero means the parent closed its end, which stops the child just as "stop"
        // does.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0 || QByteArray(buffer).startsWith("stop")) {
            // Input at its end stays readable, so the notifier would otherwise fire again.
            input.setEnabled(false);
            mapper.stopAndWait();
            // Reported after stopAndWait() has returned, so the line shows the mapping's final
            // status.
            say(QStringLiteral("stopped %1").arg(int(mapping->status())));
            app.quit();
        }
    });
    return app.exec();
}
} // namespace

class TestPortMapperRouter : public QObject {
    Q_OBJECT

    // Reads the child's lines until one starts with `start`; bounded in time.
    static QString awaitLine(QProcess& child, const QString& start)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < eventTimeoutMs) {
            // Lines that do not match are dropped, so callers must wait for lines in the order the
            // child prints them.
            while (child.canReadLine()) {
                const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
                if (line.startsWith(start))
                    return line;
            }
            // Waits in short slices to look at the clock again. A quiet child is no reason to give
            // up, but one that has exited with nothing more to read is.
            if (!child.waitForReadyRead(200) && child.state() == QProcess::NotRunning)
                break;
        }
        // A null string never equals an expected line, so a timeout fails the caller's comparison.
        return {};
    }

private slots:
    void initTestCase()
    {
        const QString reason = RouterLab::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(QStringLiteral("router test skipped: %1").arg(reason)));
    }

    void mapsAndWithdraws_data()
    {
        QTest::addColumn<bool>("natPmp");
        QTest::addColumn<bool>("upnp");
        QTest::addColumn<bool>("wanUp");
        QTest::addColumn<int>("port");
        QTest::newRow("NAT-PMP router") << true << false << true << 18081;
        QTest::newRow("UPnP router") << false << true << true << 18082;
        QTest::newRow("router with both") << true << true << true << 18083;
        QTest::newRow("router whose WAN is down") << true << true << false << 18084;
    }
    void mapsAndWithdraws()
    {
        QFETCH(bool, natPmp);
        QFETCH(bool, upnp);
        QFETCH(bool, wanUp);
        QFETCH(int, port);
        RouterLab lab({ natPmp, upnp, wanUp });
        QString error;
        QVERIFY2(lab.setUp(&error), qPrintable(error));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(childVariable, "1");
        child.setProcessEnvironment(environment);
        const QStringList command = lab.inLan(QCoreApplication::applicationFilePath(), { QString::number(port) });
        child.start(command.first(), command.mid(1));
        QVERIFY(child.waitForStarted());
        // A failed check returns from the test early, and the guard then ends the child. It is
        // declared after the lab, so the child is gone before the lab is destroyed.
        const auto stopChild = qScopeGuard([&child] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished();
            }
        });

        // The change line comes before the finish line; waiting the other way round would swallow
        // it.
        const QString change = awaitLine(child, "change");
        const QString finish = awaitLine(child, "finish");
        if (wanUp) {
            // For the first row this is "change 2 18081": status 2 goes with a port the router
            // really forwards, as checked below.
            QCOMPARE(change, QStringLiteral("change 2 %1").arg(port));
            QCOMPARE(finish, QStringLiteral("finish %1 %2").arg(RouterLab::externalAddress(), RouterLab::stationAddress()));
            QVERIFY2(lab.forwards(port), qPrintable(lab.routerLog()));
        } else {
            // The mapping keeps the wanted port number but has status 0, and the router forwards
            // nothing.
            QCOMPARE(change, QStringLiteral("change 0 %1").arg(port));
            QCOMPARE(finish, QStringLiteral("finish"));
            QVERIFY(!lab.forwards(port));
        }

        child.write("stop\n");
        QCOMPARE(awaitLine(child, "stopped"), QStringLiteral("stopped 0"));
        QVERIFY(child.waitForFinished(eventTimeoutMs));
        QCOMPARE(child.exitCode(), 0);
        // The child has exited by now, so a forward still present would be one the mapper left
        // behind on the router.
        QVERIFY2(!lab.forwards(port), qPrintable(lab.routerLog()));
    }
};

int main(int argc, char** argv)
{
    // Decided before any QtTest code runs, since the child's last argument is a port and not a
    // test name.
    if (qEnvironmentVariableIsSet(childVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestPortMapperRouter test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PortMapperRouter.moc"
