// The station's direct access against miniupnpd acting as a home router
// between network namespaces. The test runs itself again inside the LAN
// namespace as the station ("child"): the real port mapper, the real local
// server and DirectAccess, reporting on its output and stopping when told.
#include "AwaitLine.h"
#include "FakeServices.h"
#include "RouterLab.h"
#include "TestFrameSource.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/portmap/PortMapperNotifications.h"
#include "platform/portmap/RouterPortMapper.h"
#include "remote/DirectAccess.h"

#include <QSocketNotifier>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {
// Only the presence of this variable counts: main() takes the child's path when it is set,
// whatever the value.
constexpr const char* childVariable = "ZELVANOR_DIRECT_ACCESS_CHILD";
constexpr int eventTimeoutMs = 20000;

// Flushes after each line because stdout is a pipe in the child and would otherwise be buffered in
// blocks, leaving the parent waiting for lines already printed.
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// The station's side: serves and maps the port given as the last argument.
int runChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Log::setTestSink(
        [](Log::Flag, const QString& line, void*) {
            if (line.startsWith(QLatin1String("MainController: portMappingDid")))
                say(QStringLiteral("log ") + line);
        },
        nullptr);
    TestPlatform test;
    TestFrameSource frames { test };
    test.settings->setValue(Keys::SETTS_HTTP_PORT, QString::fromLocal8Bit(argv[argc - 1]).toInt());
    FakeServiceFactory services;
    RouterPortMapper mapper;
    PortMapperNotifications::postOnBus(mapper, test.bus);
    auto createCheck = [&services] {
        say(QStringLiteral("check"));
        return services.createRemoteCheck();
    };
    // Hears the mapper's events itself, before the report below.
    DirectAccess access(DirectAccess::Environment {
        test.platform(), createCheck, mapper, [](bool) {}, [] {}, frames.source });
    const void* sender = &static_cast<PortMapper&>(mapper);
    int reporter = 0;
    test.bus.addObserver(
        &reporter, Keys::PORT_MAPPER_DID_FINISH_WORK,
        [&](const Notification&) {
            PortMapping* mapping = access.reachability().serverPortMapping();
            say(QStringLiteral("finish %1 %2 %3")
                    .arg(orDash(mapper.externalIPAddress()), orDash(mapper.localIPAddress()))
                    .arg(mapping ? int(mapping->status()) : -1));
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
            say(QStringLiteral("stopped %1").arg(int(access.reachability().serverPortMapping()->status())));
            app.quit();
        }
    });
    const int status = app.exec();
    test.bus.removeObserver(&reporter);
    Log::setTestSink(nullptr, nullptr);
    return status;
}
} // namespace

class TestDirectAccessRouter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a machine that cannot build the lab
        // reports no failure.
        const QString reason = RouterLab::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(QStringLiteral("router test skipped: %1").arg(reason)));
    }

    void mapsReportsAndWithdraws_data()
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
    void mapsReportsAndWithdraws()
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

        // The first work cycle may end before the mapping was asked for.
        const QString expected = wanUp
            ? QStringLiteral("finish %1 %2 2")
                  .arg(RouterLab::defaultExternalAddress(), RouterLab::stationAddress())
            : QStringLiteral("finish - - 0");
        QStringList seen;
        QString finish;
        do
            finish = awaitLine(child, "finish", eventTimeoutMs, &seen);
        while (!finish.isEmpty() && finish != expected);
        QVERIFY2(finish == expected, qPrintable(seen.join('\n') + lab.routerLog()));
        const QString report = wanUp
            ? QStringLiteral("log MainController: portMappingDidFinish: Mapping success = see://%1:%2")
                  .arg(RouterLab::defaultExternalAddress())
                  .arg(port)
            : QStringLiteral("log MainController: portMappingDidFinish: Failed to map port for .");
        QVERIFY2(seen.contains(report), qPrintable(seen.join('\n')));
        // The finish handler starts a reachability check.
        QCOMPARE(seen.at(seen.indexOf(report) + 1), QStringLiteral("check"));
        QCOMPARE(lab.forwards(port), wanUp);

        child.write("stop\n");
        QCOMPARE(awaitLine(child, "stopped", eventTimeoutMs), QStringLiteral("stopped 0"));
        QVERIFY(child.waitForFinished(eventTimeoutMs));
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(!lab.forwards(port), qPrintable(lab.routerLog()));
    }
};

int main(int argc, char** argv)
{
    // Decided before any application object exists, because runChild creates its own and QTest
    // would take the port argument for the name of a test function.
    if (qEnvironmentVariableIsSet(childVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestDirectAccessRouter test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_DirectAccessRouter.moc"
