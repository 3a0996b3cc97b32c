#include "service/ServiceUrls.h"

#include "platform/Configuration.h"
#include "service/QueryText.h"

namespace {
QString withScheme(const QString& host)
{
    if (host.startsWith(QLatin1String("https://")) || host.startsWith(QLatin1String("http://")))
        return host;
    return QStringLiteral("http://") + host;
}

// Puts the scheme in front itself, so `host` must come without one.
QString imageServer(const QString& host, const QString& port, const QString& path)
{
    return QStringLiteral("http://%1:%2%3").arg(host, port, path);
}
} // namespace

namespace ServiceUrls {
using QueryText::encodeValue;

QString serviceBase(const Configuration& config)
{
    return withScheme(config.serviceHost);
}

QString siteBase(const Configuration& config)
{
    return withScheme(config.siteHost);
}

// The field name "pass" is also the one SignIn masks in its log line; renaming it here alone would
// let the password into the log.
QString login(
    const Configuration& config, const QString& user, const QString& password, const QString& folder)
{
    return serviceBase(config) + QStringLiteral("/login.php?user=") + encodeValue(user)
        + QStringLiteral("&pass=") + encodeValue(password) + QStringLiteral("&key=") + encodeValue(folder);
}

QString registration(const Configuration& config)
{
    return serviceBase(config) + QStringLiteral("/register.php");
}

QString servers(const Configuration& config, const QString& camId)
{
    return serviceBase(config) + QStringLiteral("/getServers.php?id=") + encodeValue(camId);
}

// Encoding `query` again would turn "%20" into "%2520" and escape its "&" and "=".
QString heartbeat(const Configuration& config, const QString& query)
{
    return serviceBase(config) + QStringLiteral("/hb.php?") + query;
}

QString remoteCheck(const Configuration& config, const QString& camId)
{
    return serviceBase(config) + QStringLiteral("/testconn.php?id=") + encodeValue(camId);
}

QString reminderPage(const Configuration& config)
{
    return serviceBase(config) + QStringLiteral("/reminder.htm");
}

QString termsPage(const Configuration& config)
{
    return siteBase(config) + QStringLiteral("/terms.htm");
}

QString supportPage(const Configuration& config)
{
    return siteBase(config) + QStringLiteral("/support.html");
}

QString archiveAdminPage(const Configuration& config, const QString& folder, const QString& camId)
{
    // Both values go into one arg() call, which fills the markers in a single pass. A folder "a/b"
    // is encoded as "a%2Fb", and a second, chained arg() would also replace the "%2" in it.
    return serviceBase(config)
        + QStringLiteral("/arcAdmin.php?id=%1&path=webcams&camID=%2")
              .arg(encodeValue(folder), encodeValue(camId));
}

QString liveImageUpload(const QString& host, const QString& port)
{
    return imageServer(host, port, QStringLiteral("/webcams2/Reflector"));
}

QString archiveUpload(const QString& host, const QString& port)
{
    return imageServer(host, port, QStringLiteral("/webcams2/Archive"));
}

QString archiveStats(const QString& host, const QString& port, const QString& folder, const QString& command)
{
    return QStringLiteral("http://%1:%2/webcams2/ArchiveStats?id=%3&path=webcams&cmd=%4")
        .arg(host, port, encodeValue(folder), command);
}
} // namespace ServiceUrls
