/*
 * Turns the state of one settings file's station into a printed health report and an exit status.
 * The station lock decides the path: if another process holds it, that station is asked over its
 * doorbell and its answer is checked by statusOfReport() before it is printed. Otherwise
 * runChecks() assembles the platform here, posts facts on the notification bus, lets the event
 * loop run the remaining checks and prints what StationHealth gathered. Reports go to stdout,
 * while explanations go through complain(), so the two do not mix in this code.
 */
#include "app/DiagnoseCommand.h"

#include "app/Complain.h"
#include "app/Diagnose.h"
#include "app/HealthProbes.h"
#include "app/StationHealth.h"
#include "app/StationPlatform.h"
#include "platform/KeychainSecretStore.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/StationDoorbell.h"
#include "platform/StationLock.h"
#include "platform/portmap/PortMapperNotifications.h"
#include "platform/portmap/RouterPortMapper.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>

namespace {
// The running station holds the XMPP address and the local server's port:
// checks of our own would knock it offline and find its port taken.
int reportOfRunningStation(const QString& settingsFile, qint64 pid)
{
    const StationDoorbell::HealthAnswer answer = StationDoorbell::askHealth(
        settingsFile, static_cast<int>(DiagnoseCommand::stationAnswerTimeout.count()));
    // Empty both when no answer came and when the answer is not a report; the message below looks
    // at answer.report again to tell these apart. Past that branch a status exists, so
    // answer.report can be dereferenced.
    const std::optional<int> status
        = answer.report ? DiagnoseCommand::statusOfReport(*answer.report) : std::nullopt;
    if (!status) {
        complain(QCoreApplication::translate("DiagnoseCommand",
            "the station running with this settings file (pid %1) gave no health report: %2")
                     .arg(pid)
                     .arg(answer.report
                             ? QCoreApplication::translate("DiagnoseCommand", "its answer is not a report")
                             : answer.error));
        return 1;
    }
    complain(QCoreApplication::translate(
        "DiagnoseCommand", "the report of the station running with this settings file (pid %1)")
                 .arg(pid));
    std::fputs(qPrintable(*answer.report), stdout);
    std::fflush(stdout);
    return *status;
}

int runChecks(const CommandLineOptions& options, std::unique_ptr<SecretStore> secrets)
{
    if (!secrets)
        secrets = std::make_unique<KeychainSecretStore>();
    StationPlatform parts(options);
    SettingsStore& settings = parts.settings();
    NotificationBus& bus = parts.bus();
    // The settings store gets a bare pointer. The parameter `secrets` owns the object and is
    // destroyed after the locals, so it outlives `parts`.
    settings.setSecretStore(secrets.get(), QString::fromLatin1(Keys::SETTS_PASSWORD));
    StationHealth health(bus);
    // Alerts are logged and take their default answer: nobody is at a window.
    const Platform& platform = parts.complete(StationPlatform::Choices { true, true });
    HealthProbes::postSettingsStatus(bus, settings);
    HealthProbes::postKeyringStatus(bus, *secrets, settings.filePath());
    // No station runs to be paused: what its switch would start with.
    health.set(StationHealth::Area::Privacy,
        settings.boolValue(Keys::SETTS_PAUSED)
            ? HealthRules::Verdict { HealthRules::State::Warn,
                QCoreApplication::translate("DiagnoseCommand", "the pause switch is on") }
            : HealthRules::Verdict { HealthRules::State::Ok,
                QCoreApplication::translate("DiagnoseCommand", "the pause switch is off") });
    // Declared outside the block below because Diagnose takes a bare pointer to it; it stays null
    // when port mapping is off.
    std::unique_ptr<PortMapper> mapper;
    if (options.portMapping) {
        mapper = std::make_unique<RouterPortMapper>();
        PortMapperNotifications::postOnBus(*mapper, bus);
    }
    {
        Diagnose diagnose(platform, health, mapper.get());
        diagnose.start([] { QCoreApplication::quit(); });
        // Blocks until the callback given to start() quits the loop, so the report is read after
        // the checks.
        QCoreApplication::exec();
    }
    std::fputs(qPrintable(health.report()), stdout);
    std::fflush(stdout);
    return health.anyFailed() ? 1 : 0;
}
} // namespace

int DiagnoseCommand::run(const CommandLineOptions& options, std::unique_ptr<SecretStore> secrets)
{
    const QString settingsFile
        = options.settingsFile.isEmpty() ? CommandLine::defaultSettingsFile() : options.settingsFile;
    // Held while the checks run, so that a station started meanwhile does not
    // sign in beside them.
    StationLock lock(settingsFile);
    // Only HeldByAnother leads to the other station's report; with every other outcome the checks
    // run here.
    if (lock.acquire() == StationLock::Outcome::HeldByAnother)
        return reportOfRunningStation(settingsFile, lock.holder());
    return runChecks(options, std::move(secrets));
}

std::optional<int> DiagnoseCommand::statusOfReport(const QString& report)
{
    static const QRegularExpression line(QStringLiteral("^(ok|warn|fail|unknown) [a-z-]+: .*$"));
    const QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The last line must end in a newline too, so "ok camera: x" cut off before it is refused, as
    // is an empty text.
    if (lines.isEmpty() || !report.endsWith(QLatin1Char('\n')))
        return std::nullopt;
    bool failed = false;
    for (const QString& text : lines) {
        // One malformed line rejects the whole text, even after a "fail" line, which is why the
        // loop does not stop at the first failure.
        if (!line.match(text).hasMatch())
            return std::nullopt;
        failed = failed || text.startsWith(QLatin1String("fail "));
    }
    return failed ? 1 : 0;
}
