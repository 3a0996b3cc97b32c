// The station's address changes under it (a new lease) while it serves behind
// miniupnpd in network namespaces. The test runs itself again inside the LAN
// namespace as the station ("child"): the real port mapper, checking the
// network every second, the real local server and DirectAccess. The child
// reports each finished work cycle and each settings heartbeat on its output.
#include "AwaitLine.h"
#include "FakeServices.h"
#include "RouterLab.h"
#include "TestFrameSource.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "platform/portmap/PortMapperNotifications.h"
#include "platform/portmap/RouterPortMapper.h"
#include "remote/DirectAccess.h"

#include <QSocketNotifier>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// Present only in the child's environment, where it makes main() run the station instead of the
// tests.
constexpr const char* childVariable = "ZELVANOR_ADDRESS_CHANGE_CHILD";
// Applies to each awaited line by itself, not to the whole test.
constexpr int eventTimeoutMs = 30000;
const QString newAddress = QStringLiteral("192.168.77.3");

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // The parent reads through a pipe, where unflushed lines would stay in the buffer.
    std::fflush(stdout);
}

int runChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestPlatform test;
    TestFrameSource frames { test };
    test.settings->setValue(Keys::SETTS_HTTP_PORT, QString::fromLocal8Bit(argv[argc - 1]).toInt());
    FakeServiceFactory services;
    RouterPortMapper::Options options = RouterPortMapper::defaultOptions();
    options.recheckInterval = 1s;
    RouterPortMapper mapper(RouterPortMapper::defaultProtocols(), options);
    PortMapperNotifications::postOnBus(mapper, test.bus);
    DirectAccess access(
        DirectAccess::Environment { test.platform(), [&services] { return services.createRemoteCheck(); },
            mapper, [](bool) {}, [] { say(QStringLiteral("heartbeat")); }, frames.source });
    const void* sender = &static_cast<PortMapper&>(mapper);
    // Hears each finished work cycle after DirectAccess handled it.
    int reporter = 0;
    test.bus.addObserver(
        &reporter, Keys::PORT_MAPPER_DID_FINISH_WORK,
        [&](const Notification&) {
            PortMapping* mapping = access.reachability().serverPortMapping();
            say(QStringLiteral("finish %1 %2 %3")
                    .arg(mapping ? int(mapping->status()) : -1)
                    .arg(mapping ? mapping->externalPort() : -1)
                    .arg(test.settings->text(Keys::SETTS_HTTP_HOST)));
        },
        sender);
    mapper.start();
    access.startHTTPServer();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64] = {};
        if (::read(STDIN_FILENO, buffer, sizeof buffer - 1) <= 0 || QByteArray(buffer).startsWith("stop")) {
            input.setEnabled(false);
            mapper.stopAndWait();
            app.quit();
        }
    });
    const int status = app.exec();
    test.bus.removeObserver(&reporter);
    return status;
}
} // namespace

class TestDirectAccessAddressChange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString reason = RouterLab::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(QStringLiteral("address change test skipped: %1").arg(reason)));
    }

    void newAddressIsStoredMappedAndSent_data()
    {
        QTest::addColumn<bool>("natPmp");
        QTest::addColumn<bool>("upnp");
        QTest::addColumn<int>("port");
        QTest::newRow("NAT-PMP router") << true << false << 18181;
        QTest::newRow("UPnP router") << false << true << 18182;
    }
    void newAddressIsStoredMappedAndSent()
    {
        QFETCH(bool, natPmp);
        QFETCH(bool, upnp);
        QFETCH(int, port);
        RouterLab lab({ natPmp, upnp, true });
        QString error;
        QVERIFY2(lab.setUp(&error), qPrintable(error));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(childVariable, "1");
        child.setProcessEnvironment(environment);
        const QStringList command
            = lab.inLan(QCoreApplication::applicationFilePath(), { QString::number(port) });
        child.start(command.first(), command.mid(1));
        QVERIFY(child.waitForStarted());
        const auto stopChild = qScopeGuard([&child] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished();
            }
        });

        QStringList seen;
        const QString mappedBefore
            = QStringLiteral("finish 2 %1 %2").arg(port).arg(RouterLab::stationAddress());
        QVERIFY2(!awaitLine(child, mappedBefore, eventTimeoutMs, &seen).isEmpty(),
            qPrintable(seen.join('\n') + lab.routerLog()));
        QVERIFY(lab.forwards(port));

        const int before = seen.size();
        QVERIFY2(lab.renumberStation(RouterLab::stationAddress(), newAddress, &error), qPrintable(error));
        // Once the mapper saw the change: the new address stored and mapped.
        const QString line = awaitLine(child, QStringLiteral("finish 2 "), eventTimeoutMs, &seen);
        QString latest = line;
        while (!latest.isEmpty() && !latest.endsWith(newAddress))
            latest = awaitLine(child, QStringLiteral("finish 2 "), eventTimeoutMs, &seen);
        QVERIFY2(latest.endsWith(newAddress), qPrintable(seen.join('\n') + lab.routerLog()));
        const int externalPort = latest.section(' ', 2, 2).toInt();
        QVERIFY2(lab.forwards(externalPort, newAddress), qPrintable(seen.join('\n') + lab.routerLog()));
        // The service hears of it.
        QVERIFY2(seen.mid(before).contains(QStringLiteral("heartbeat")), qPrintable(seen.join('\n')));

        child.write("stop\n");
        QVERIFY(child.waitForFinished(eventTimeoutMs));
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    // The child must branch off before QtTest sees the arguments, as its last one is a port
    // number.
    if (qEnvironmentVariableIsSet(childVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestDirectAccessAddressChange test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_DirectAccessAddressChange.moc"
