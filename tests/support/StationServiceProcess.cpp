/*
 * Runs the station service as a child process on loopback ports and talks to it over HTTP. start()
 * ends any earlier run, makes certificates if TLS is on, launches the binary and waits for the
 * line that tells which ports were bound. These land in `bound`, from which the host, the base URL
 * and the requests are built, so requests make sense only after start() returned true. The data
 * folder and the certificates are the same for later starts of one object.
 */
#include "StationServiceProcess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {
constexpr int requestTimeoutMs = 10000;
} // namespace

StationServiceProcess::StationServiceProcess() = default;

StationServiceProcess::~StationServiceProcess()
{
    stop();
}

// Returns an empty string on success, otherwise the reason; when the script itself fails, that is
// its merged output, errors included.
QString StationServiceProcess::writeStationFiles(const QString& settingsFile, const QString& passwordFile,
    const QString& user, const QString& password, const QStringList& account) const
{
    QFile secret(passwordFile);
    if (!secret.open(QIODevice::WriteOnly) || secret.write(password.toUtf8() + '\n') < 0)
        return QStringLiteral("cannot write %1").arg(passwordFile);
    secret.close();
    if (!secret.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("cannot restrict %1").arg(passwordFile);
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(ZELVANOR_BINARY_DIR));
    writer.setProcessEnvironment(environment);
    writer.setProcessChannelMode(QProcess::MergedChannels);
    // `account` is laid out as registerAndSignIn() returns it: "OK" first, then user id, folder
    // and camera id. value() gives an empty string for an entry that is not there.
    writer.start(QStringLiteral(ZELVANOR_SOURCE_DIR "/scripts/station-settings"),
        { "--out", settingsFile, "--service-host", serviceHost(), "--user", user, "--password", password,
            "--user-id", account.value(1), "--folder", account.value(2), "--camera-id", account.value(3),
            "--test-camera", "--xmpp-port", QString::number(bound.xmpp), "--xmpp-ca", caFile() });
    if (!writer.waitForFinished(60000))
        return QStringLiteral("scripts/station-settings did not end");
    if (writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0)
        return QString::fromUtf8(writer.readAll());
    return {};
}

QString StationServiceProcess::binaryPath()
{
    QString binaryDirectory = qEnvironmentVariable("ZELVANOR_BINARY_DIR");
    if (binaryDirectory.isEmpty())
        binaryDirectory = QStringLiteral(ZELVANOR_BINARY_DIR);
    return binaryDirectory + QStringLiteral("/tools/station-service/station-service");
}

QString StationServiceProcess::dataDirectory() const
{
    return directory.filePath(QStringLiteral("data"));
}

QString StationServiceProcess::serviceHost() const
{
    return webTls ? QStringLiteral("https://localhost:%1").arg(bound.web)
                  : QStringLiteral("127.0.0.1:%1").arg(bound.web);
}

QString StationServiceProcess::baseUrl() const
{
    return webTls ? serviceHost() : QStringLiteral("http://") + serviceHost();
}

// Given to start() as extra arguments, these bring the service back on the ports of its last run,
// which `bound` keeps after stop(). They follow the zero ports start() passes, so the service has
// to take the last value of a repeated option.
QStringList StationServiceProcess::samePortsArguments() const
{
    return { "--listen", QStringLiteral("127.0.0.1:%1").arg(bound.web), "--image-port",
        QString::number(bound.image), "--archive-port", QString::number(bound.archive), "--xmpp-port",
        QString::number(bound.xmpp) };
}

// Picks four free ports below the range the kernel draws from for outgoing connections and port 0,
// so that no other socket is handed one while the service is down between two runs.
QStringList StationServiceProcess::portsOutsideEphemeralRange()
{
    int ephemeralLow = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const int low
            = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt();
        // A range starting at 15000 gives ports from 10000 to 14999. A start of 12000 or less
        // would leave little or no room above 10000, and text that is no number reads as 0; both
        // keep 32768.
        if (low > 12000)
            ephemeralLow = low;
    }
    std::vector<quint16> ports;
    auto* random = QRandomGenerator::global();
    while (ports.size() < 4) {
        const auto port = static_cast<quint16>(random->bounded(10000, ephemeralLow));
        // The probe of an earlier turn has closed again, so a repeated port would pass as free; it
        // has to be sorted out here.
        if (std::find(ports.begin(), ports.end(), port) != ports.end())
            continue;
        // Closes at the end of the turn, which leaves the port for the service to bind.
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            ports.push_back(port);
    }
    return { "--listen", QStringLiteral("127.0.0.1:%1").arg(ports[0]), "--image-port",
        QString::number(ports[1]), "--archive-port", QString::number(ports[2]), "--xmpp-port",
        QString::number(ports[3]) };
}

bool StationServiceProcess::isRunning() const
{
    return process && process->state() == QProcess::Running;
}

bool StationServiceProcess::start(const QStringList& extraArguments)
{
    stop();
    // Made once and used again by later starts, so a client that trusts the CA of the first run
    // can still connect after a restart.
    if (tls && certificates.certificate.isEmpty()) {
        certificates = TestCertificates::make(directory.path(), { xmppDomain() }, &lastError);
        if (certificates.certificate.isEmpty())
            return false;
    }
    // Port 0 lets the system choose a free port; readReadyLine() learns which. The extra arguments
    // are added after these.
    QStringList arguments { "--data", dataDirectory(), "--listen", "127.0.0.1:0", "--image-port", "0",
        "--archive-port", "0", "--xmpp-port", "0", "--xmpp-domain", xmppDomain() };
    if (tls)
        arguments << "--cert" << certificates.certificate << "--key" << certificates.key;
    if (tls && webTls)
        arguments << "--web-tls";
    arguments << extraArguments;
    outputText.clear();
    process = std::make_unique<QProcess>();
    // Kept apart because standard output is searched for the ready line, while standard error is
    // saved for the failure message.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(binaryPath(), arguments);
    if (!process->waitForStarted(5000)) {
        lastError = QStringLiteral("cannot run %1: %2").arg(binaryPath(), process->errorString());
        return false;
    }
    return readReadyLine();
}

bool StationServiceProcess::readReadyLine()
{
    static const QRegularExpression ready(
        QStringLiteral("station-service: ready web=(\\d+) image=(\\d+) archive=(\\d+) xmpp=(\\d+)"));
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // Waits in short steps so that a service that exits early ends the loop long before the 20
        // seconds are over.
        process->waitForReadyRead(100);
        outputText += QString::fromUtf8(process->readAllStandardOutput());
        const auto match = ready.match(outputText);
        if (match.hasMatch()) {
            bound = Ports { match.captured(1).toUShort(), match.captured(2).toUShort(),
                match.captured(3).toUShort(), match.captured(4).toUShort() };
            return true;
        }
        if (process->state() != QProcess::Running)
            break;
    }
    // Has to be read before stop(), which destroys the process. The last 2000 characters are kept,
    // since the final error stands at the end.
    lastError = QStringLiteral("the service did not get ready: %1")
                    .arg(QString::fromUtf8(process->readAllStandardError()).right(2000));
    stop();
    return false;
}

// Asks the service to end and kills it only after 10 seconds. Does nothing when no process is
// there, so start(), the destructor and a test may all call it.
void StationServiceProcess::stop()
{
    if (!process)
        return;
    if (process->state() == QProcess::Running) {
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // The last output has to be taken before reset() destroys the process and its buffers.
    outputText += QString::fromUtf8(process->readAllStandardOutput());
    process.reset();
}

// Blocks the caller by running a local event loop until the reply is finished. A status of 0 means
// that no HTTP answer came.
StationServiceProcess::Reply StationServiceProcess::request(const QUrl& url, const QByteArray* formBody) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(requestTimeoutMs);
    if (webTls) {
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        // Replaces the system's CA list for this request, so only certificates issued under the
        // test CA are accepted.
        trust.setCaCertificates(QSslCertificate::fromPath(certificates.caCertificate));
        request.setSslConfiguration(trust);
    }
    // Declared after `network` so that it is destroyed first: the manager is the parent of its
    // replies and would otherwise delete this one a second time.
    std::unique_ptr<QNetworkReply> reply;
    if (formBody) {
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply.reset(network.post(request, *formBody));
    } else {
        reply.reset(network.get(request));
    }
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A second way out at 11 seconds, after the transfer timeout of 10 has had its chance to
    // finish the reply.
    QTimer::singleShot(requestTimeoutMs + 1000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return Reply { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
}

StationServiceProcess::Reply StationServiceProcess::get(const QString& pathAndQuery) const
{
    return request(QUrl(baseUrl() + pathAndQuery), nullptr);
}

StationServiceProcess::Reply StationServiceProcess::postForm(
    const QString& path, const QByteArray& body) const
{
    return request(QUrl(baseUrl() + path), &body);
}

// A failed request or a body that is not a JSON object gives an empty object.
QJsonObject StationServiceProcess::state() const
{
    return QJsonDocument::fromJson(get(QStringLiteral("/api/state")).body).object();
}

// Returns the four fields of the sign-in answer, or an empty list when either step fails.
QStringList StationServiceProcess::registerAndSignIn(const QString& user, const QString& password) const
{
    const QByteArray form = "email=" + user.toUtf8() + "%40example.org&pass="
        + QUrl::toPercentEncoding(password) + "&user=" + QUrl::toPercentEncoding(user);
    if (postForm(QStringLiteral("/register.php"), form).body != "<result>ok</result>")
        return {};
    // Both values go into one arg() call, which fills them in a single pass. In chained calls the
    // user "a+b", encoded as "a%2Bb", would have its "%2" taken for the password's place.
    const Reply login = get(QStringLiteral("/login.php?user=%1&pass=%2&key=NEW_INSTALL")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(user)),
                                    QString::fromLatin1(QUrl::toPercentEncoding(password))));
    const QStringList fields = QString::fromUtf8(login.body).split(QLatin1Char(';'));
    return fields.value(0) == QLatin1String("OK") && fields.size() == 4 ? fields : QStringList();
}
