/*
 * Builds a small routed network from three namespaces joined by veth pairs and runs miniupnpd in
 * the middle one. setUp() clears leftovers, makes the namespaces, starts a STUN responder when the
 * router has to learn its address that way, and then the daemon; the first failure ends it with
 * the reason in `error`. What the router did is read back from its log file and its nft chain.
 * tearDown(), called by the destructor, also cleans up after a setUp() that failed half way.
 */
#include "RouterLab.h"

#include "StunResponder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {
constexpr int commandTimeoutMs = 10000;
constexpr int routerStartTimeoutMs = 10000;
// Spent up to twice in tearDown(): once after terminate(), once more after kill().
constexpr int routerStopTimeoutMs = 5000;
// removeStaleNamespaces() finds leftovers by this prefix, so after a change those made under the
// old one are no longer seen.
const QString namePrefix = QStringLiteral("zvlab");
const QString wanPeerAddress = QStringLiteral("10.77.0.2");
constexpr quint16 stunPort = 3478;

// The skeleton miniupnpd fills: it adds rules to these chains but does not
// create them.
const char* nftSkeleton = R"(table inet filter {
  chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
)";
} // namespace

QString RouterLab::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to make network namespaces");
    for (const char* tool : { "ip", "nft", "miniupnpd", "setpriv" }) {
        // The system folders are searched first because sbin is often left out of PATH; PATH
        // itself is the second try.
        const QStringList paths { "/usr/sbin", "/sbin", "/usr/bin", "/bin" };
        if (QStandardPaths::findExecutable(QLatin1String(tool), paths).isEmpty()
            && QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    }
    return {};
}

RouterLab::RouterLab(Options options)
    : options(options)
{
    static int serial = 0;
    // Process 4321 names its first lab "zvlab4321x1". The process number tells
    // removeStaleNamespaces() whose a namespace is, and the serial keeps several labs of one
    // process apart.
    prefix = QStringLiteral("%1%2x%3").arg(namePrefix).arg(QCoreApplication::applicationPid()).arg(++serial);
}

RouterLab::~RouterLab()
{
    tearDown();
}

// Succeeds only when the command ends in time, without a crash and with exit code 0; one that
// cannot be started fails too. `output` is filled even on failure, `error` is written only then.
bool RouterLab::run(const QStringList& command, QString* output, QString* error) const
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    const bool finished = process.waitForFinished(commandTimeoutMs);
    if (!finished)
        process.kill();
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error)
        *error = QStringLiteral("%1 failed: %2")
                     .arg(command.join(' '), QString::fromLocal8Bit(process.readAllStandardError()));
    return ok;
}

// Stops at the first failure and undoes nothing: what the earlier commands made is left to
// tearDown().
bool RouterLab::runAll(const QList<QStringList>& commands, QString* error) const
{
    for (const auto& command : commands) {
        if (!run(command, nullptr, error))
            return false;
    }
    return true;
}

// Namespaces left by a run that died: their creator's process is gone.
void RouterLab::removeStaleNamespaces()
{
    QProcess list;
    list.start(QStringLiteral("ip"), { QStringLiteral("netns"), QStringLiteral("list") });
    list.waitForFinished(commandTimeoutMs);
    // In "zvlab4321x1rtr (id: 0)" this captures 4321; the text before the first space is the name
    // to delete.
    const QRegularExpression stale(QStringLiteral("^%1(\\d+)x\\d+(lan|rtr|wan)\\b").arg(namePrefix));
    for (const QString& line : QString::fromLocal8Bit(list.readAllStandardOutput()).split('\n')) {
        const auto match = stale.match(line);
        // Signal 0 sends nothing and only asks whether the process exists. As root a failure is
        // not a matter of permission, so it means the creator is gone. If its number now belongs
        // to another process, the namespaces stay.
        if (match.hasMatch() && ::kill(match.captured(1).toInt(), 0) != 0)
            QProcess::execute(QStringLiteral("ip"), { "netns", "del", line.section(' ', 0, 0) });
    }
}

bool RouterLab::setUp(QString* error)
{
    removeStaleNamespaces();
    if (!directory.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!makeNamespaces(error))
        return false;
    if (learnsAddressByStun()) {
        // The responder is given the WAN namespace made above, and starts before the router, whose
        // configuration points at it.
        stun = std::make_unique<StunResponder>(
            prefix + "wan", wanPeerAddress, stunPort, options.externalAddress);
        if (!stun->start(error))
            return false;
    }
    return startRouter(error);
}

// True only with the WAN up and an external address other than the default; the default one is
// written into the configuration as ext_ip instead.
bool RouterLab::learnsAddressByStun() const
{
    return options.wanUp && options.externalAddress != defaultExternalAddress();
}

bool RouterLab::makeNamespaces(QString* error)
{
    const QString lan = lanNamespace(), router = prefix + "rtr", wan = prefix + "wan";
    // Set before the first command runs, so that tearDown() also removes what a half-done attempt
    // made. Deleting a namespace that was never made just fails, and that result is ignored there.
    namespacesMade = true;
    QList<QStringList> commands;
    for (const QString& name : { lan, router, wan }) {
        commands << QStringList { "ip", "netns", "add", name };
        commands << QStringList { "ip", "-n", name, "link", "set", "lo", "up" };
    }
    // A veth pair acts as a cable: one end is made in this namespace and its peer directly in the
    // other, so lan0 faces lan1 and, below, wan0 faces wan1.
    commands << QStringList { "ip", "-n", lan, "link", "add", "lan0", "type", "veth", "peer", "name", "lan1",
        "netns", router };
    commands << QStringList { "ip", "-n", router, "link", "add", "wan0", "type", "veth", "peer", "name",
        "wan1", "netns", wan };
    commands << QStringList { "ip", "-n", lan, "addr", "add", stationAddress() + "/24", "dev", "lan0" };
    commands << QStringList { "ip", "-n", lan, "link", "set", "lan0", "up" };
    commands << QStringList { "ip", "-n", router, "addr", "add", "192.168.77.1/24", "dev", "lan1" };
    commands << QStringList { "ip", "-n", router, "link", "set", "lan1", "up" };
    // The kernel takes a gateway only when it can be reached, so this has to follow lan0's address
    // and its link coming up.
    commands << QStringList { "ip", "-n", lan, "route", "add", "default", "via", "192.168.77.1" };
    commands << QStringList { "ip", "-n", wan, "addr", "add", wanPeerAddress + "/24", "dev", "wan1" };
    commands << QStringList { "ip", "-n", wan, "link", "set", "wan1", "up" };
    // wan0 exists either way, so the interface named by ext_ifname is there even when the WAN is
    // down.
    if (options.wanUp) {
        commands << QStringList { "ip", "-n", router, "addr", "add", "10.77.0.1/24", "dev", "wan0" };
        commands << QStringList { "ip", "-n", router, "link", "set", "wan0", "up" };
    }
    QFile skeleton(directory.filePath("skeleton.nft"));
    if (!skeleton.open(QIODevice::WriteOnly) || skeleton.write(nftSkeleton) < 0) {
        *error = QStringLiteral("cannot write the nft skeleton");
        return false;
    }
    // Closing flushes the rules to disk before nft, run by runAll() below, reads them.
    skeleton.close();
    commands << QStringList { "ip", "netns", "exec", router, "nft", "-f", skeleton.fileName() };
    return runAll(commands, error);
}

QString RouterLab::routerConfig() const
{
    // The permission lines are tried in order and the first match decides: LAN addresses may map
    // ports from 1024 up to ports from 1024 up, and the last line refuses the rest, so it has to
    // stay last.
    QStringList lines { "ext_ifname=wan0", "listening_ip=lan1", "port=0", "secure_mode=yes",
        "system_uptime=yes", QStringLiteral("enable_natpmp=%1").arg(options.natPmp ? "yes" : "no"),
        QStringLiteral("enable_upnp=%1").arg(options.upnp ? "yes" : "no"),
        "uuid=" + QUuid::createUuid().toString(QUuid::WithoutBraces),
        "lease_file=" + directory.filePath("leases"), "allow 1024-65535 192.168.77.0/24 1024-65535",
        "deny 0-65535 0.0.0.0/0 0-65535" };
    // miniupnpd refuses a reserved address on its WAN side, configured or not:
    // with the WAN up it is told a public-looking one or asks the STUN server
    // on the WAN side (which it trusts with any address); with the WAN down it has none.
    if (learnsAddressByStun())
        lines << "ext_perform_stun=yes"
              << "ext_stun_host=" + wanPeerAddress << QStringLiteral("ext_stun_port=%1").arg(stunPort);
    else if (options.wanUp)
        lines << "ext_ip=" + options.externalAddress;
    return lines.join('\n') + '\n';
}

bool RouterLab::startRouter(QString* error)
{
    QFile config(directory.filePath("miniupnpd.conf"));
    if (!config.open(QIODevice::WriteOnly) || config.write(routerConfig().toUtf8()) < 0) {
        *error = QStringLiteral("cannot write the router configuration");
        return false;
    }
    config.close();
    daemon = std::make_unique<QProcess>();
    daemon->setProcessChannelMode(QProcess::MergedChannels);
    // Sent to a file, the output can be read from its start by each routerLog() call, without
    // draining the process.
    daemon->setStandardOutputFile(directory.filePath("miniupnpd.log"));
    // The router goes with the test process, even when that dies.
    daemon->start("ip",
        { "netns", "exec", prefix + "rtr", "setpriv", "--pdeathsig", "TERM", "miniupnpd", "-d", "-f",
            config.fileName(), "-P", directory.filePath("miniupnpd.pid") });
    // With UPnP on its line is the one awaited, even if NAT-PMP is on too; only without UPnP does
    // the NAT-PMP line count.
    const QString ready = options.upnp ? QStringLiteral("HTTP listening on port")
                                       : QStringLiteral("Listening for NAT-PMP/PCP traffic");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < routerStartTimeoutMs) {
        if (routerLog().contains(ready))
            return true;
        if (daemon->state() == QProcess::NotRunning)
            break;
        // Serves as a pause of 50 ms that ends early when the daemon exits, so a router that fails
        // at once is reported without waiting out the whole limit.
        daemon->waitForFinished(50);
    }
    *error = QStringLiteral("miniupnpd did not start: %1").arg(routerLog());
    return false;
}

QStringList RouterLab::inLan(const QString& program, const QStringList& arguments) const
{
    return QStringList { "ip", "netns", "exec", lanNamespace(), program } + arguments;
}

bool RouterLab::renumberStation(const QString& from, const QString& to, QString* error)
{
    // The new address is added before the old one goes, so lan0 is not left without any. The route
    // comes last: "replace" adds it if it went with the old address and overwrites it if it is
    // still there.
    const QString lan = lanNamespace();
    // Without promotion the old address would take the new one with it.
    return runAll(
        { { "ip", "netns", "exec", lan, "sysctl", "-qw", "net.ipv4.conf.lan0.promote_secondaries=1" },
            { "ip", "-n", lan, "addr", "add", to + "/24", "dev", "lan0" },
            { "ip", "-n", lan, "addr", "del", from + "/24", "dev", "lan0" },
            { "ip", "-n", lan, "route", "replace", "default", "via", "192.168.77.1" } },
        error);
}

// Asks the router's live nft chain, not its log. A failed nft command counts as no forward.
bool RouterLab::forwards(int port, const QString& address) const
{
    QString rules;
    if (!run({ "ip", "netns", "exec", prefix + "rtr", "nft", "list", "chain", "inet", "filter",
                 "prerouting_miniupnpd" },
            &rules))
        return false;
    // One rule, one line: the port and the address of the same forward.
    const auto lines = rules.split('\n');
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.contains(QStringLiteral("dport %1 ").arg(port))
            && line.contains(QStringLiteral("dnat ip to %1:").arg(address));
    });
}

QString RouterLab::routerLog() const
{
    // Gives an empty text while the log does not exist yet, which startRouter() takes as not
    // ready.
    QFile log(directory.filePath("miniupnpd.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll());
}

void RouterLab::tearDown()
{
    // The daemon and the responder go before the namespaces, because a namespace whose name is
    // deleted lives on while a process is still inside it.
    if (daemon && daemon->state() != QProcess::NotRunning) {
        // ip and setpriv each replace themselves with the next program, so this signal reaches
        // miniupnpd itself.
        daemon->terminate();
        if (!daemon->waitForFinished(routerStopTimeoutMs)) {
            daemon->kill();
            daemon->waitForFinished(routerStopTimeoutMs);
        }
    }
    daemon.reset();
    stun.reset();
    if (!namespacesMade)
        return;
    for (const QString& name : { prefix + "lan", prefix + "rtr", prefix + "wan" })
        run({ "ip", "netns", "del", name });
    namespacesMade = false;
}
