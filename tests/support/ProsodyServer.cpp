/*
 * Writes a Prosody configuration into a temporary folder and runs the server from it as a child
 * process. prepare() has to come first: it picks the port, makes the certificates when TLS is on
 * and writes the file that addUser() and start() hand to the tools. After kill(), another start()
 * uses the same folder, port and accounts, so a test can play a crash and a restart.
 */
#include "ProsodyServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace {
constexpr int toolTimeoutMs = 30000;
constexpr int startTimeoutMs = 10000;

// Port 0 lets the kernel choose. The probe closes on return, which frees the port for prosody; 0
// as the result means failure.
int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Backslashes are doubled first: in the other order, the backslash put before a quote would be
// doubled as well and the quote would end the string.
QString luaString(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

ProsodyServer::ProsodyServer(Options options)
    : options(std::move(options))
{
}

ProsodyServer::~ProsodyServer()
{
    kill();
}

bool ProsodyServer::run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // Also false when the program is not installed; errorString() then says so.
    if (!tool.waitForFinished(toolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        lastError = program + QStringLiteral(" did not finish: ") + tool.errorString();
        return false;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        lastError = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAll());
        return false;
    }
    return true;
}

bool ProsodyServer::prepare()
{
    if (!directory.isValid()) {
        lastError = QStringLiteral("no temporary folder");
        return false;
    }
    portNumber = freeLoopbackPort();
    if (portNumber == 0) {
        lastError = QStringLiteral("no free port");
        return false;
    }
    // The certificates come first because writeConfig() puts their paths into the ssl line.
    // Without TLS only the config is written.
    return (!options.tls || makeCertificates()) && writeConfig();
}

bool ProsodyServer::makeCertificates()
{
    certificates = TestCertificates::make(directory.path(), options.domains, &lastError);
    return !certificates.certificate.isEmpty();
}

bool ProsodyServer::writeConfig()
{
    QStringList lines;
    // Prosody refuses to run as root unless told otherwise, and tests in a container often do.
    if (geteuid() == 0)
        lines << QStringLiteral("run_as_root = true");
    // The TLS option turns several settings together: without it, encryption is not required,
    // plain passwords are allowed on the open stream, and the tls module moves from the enabled to
    // the disabled list.
    lines
        << QStringLiteral("pidfile = %1").arg(luaString(path("prosody.pid")))
        << QStringLiteral("data_path = %1").arg(luaString(directory.path()))
        << QStringLiteral("certificates = %1").arg(luaString(directory.path()))
        << QStringLiteral("interfaces = { \"127.0.0.1\" }")
        << QStringLiteral("c2s_ports = { %1 }").arg(portNumber)
        << QStringLiteral("c2s_require_encryption = %1").arg(options.tls ? "true" : "false")
        << QStringLiteral("allow_unencrypted_plain_auth = %1").arg(options.tls ? "false" : "true")
        << QStringLiteral("modules_enabled = { \"roster\"; \"saslauth\"; %1\"disco\"; \"ping\" }")
               .arg(options.tls ? "\"tls\"; " : "")
        << QStringLiteral("modules_disabled = { \"s2s\"; \"offline\"%1 }").arg(options.tls ? "" : "; \"tls\"")
        << QStringLiteral("authentication = \"internal_hashed\"")
        << QStringLiteral("log = { { levels = { min = \"info\" }, to = \"file\", filename = %1 } }")
               .arg(luaString(path("prosody.log")));
    if (options.stanzaSizeLimit > 0)
        lines << QStringLiteral("c2s_stanza_size_limit = %1").arg(options.stanzaSizeLimit);
    if (options.tls)
        lines << QStringLiteral("ssl = { certificate = %1; key = %2 }")
                     .arg(luaString(certificates.certificate), luaString(certificates.key));
    // The hosts come last: in a Prosody config, settings after a VirtualHost line belong to that
    // host, so a global one added below would reach just the last domain.
    for (const QString& domain : options.domains)
        lines << QStringLiteral("VirtualHost %1").arg(luaString(domain));
    QFile config(path(QStringLiteral("prosody.cfg.lua")));
    if (!config.open(QIODevice::WriteOnly)) {
        lastError = QStringLiteral("cannot write the config");
        return false;
    }
    config.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return true;
}

bool ProsodyServer::addUser(const QString& user, const QString& domain, const QString& password)
{
    // prosodyctl writes the account into the data folder itself, so the server need not be
    // running, but the config must exist.
    return run(QStringLiteral("prosodyctl"),
        { "--config", path("prosody.cfg.lua"), "register", user, domain, password });
}

bool ProsodyServer::start()
{
    // A server still running from an earlier start would hold the port.
    kill();
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output from before a restart in logText().
    process->setStandardOutputFile(path(QStringLiteral("prosody.out")), QIODevice::Append);
    process->start(QStringLiteral("prosody"), { "--config", path("prosody.cfg.lua"), "-F" });
    if (!process->waitForStarted(startTimeoutMs)) {
        lastError = QStringLiteral("prosody did not start: ") + process->errorString();
        return false;
    }
    // Listening gets its own 10 s, on top of those for the launch. The probe connection closes
    // when its socket goes out of scope.
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(portNumber));
        if (probe.waitForConnected(200))
            return true;
        if (process->state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    lastError = QStringLiteral("prosody is not listening: ") + logText();
    return false;
}

void ProsodyServer::kill()
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        // Waits for the real end, so that the port is free when start() launches the next server.
        process->waitForFinished(startTimeoutMs);
    }
    process.reset();
}

QString ProsodyServer::logText() const
{
    QString text;
    for (const char* name : { "prosody.out", "prosody.log" }) {
        QFile file(path(QString::fromLatin1(name)));
        // A missing file is passed over, so a server that failed before opening its log still
        // gives its console output.
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

bool ProsodyServer::remakeCertificate(const TestCertificates::Validity& validity)
{
    const TestCertificates::Files made
        = TestCertificates::remakeServer(directory.path(), options.domains, validity, &lastError);
    return !made.certificate.isEmpty();
}
