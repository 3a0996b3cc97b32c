#include "ServiceOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace {
bool readPort(const QString& text, quint16* port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = static_cast<quint16>(value);
    return true;
}

// "ADDR:PORT", "[v6]:PORT" or just "PORT".
bool readListen(const QString& text, QHostAddress* address, quint16* port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return readPort(text, port);
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    QHostAddress parsed;
    if (!parsed.setAddress(host))
        return false;
    *address = parsed;
    return readPort(text.mid(colon + 1), port);
}
} // namespace

std::optional<ServiceOptions> ServiceOptions::parse(
    const QStringList& arguments, QString* message, bool* helpAsked)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in for the hosted webcam service."));
    const QCommandLineOption help(
        QStringList { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help."));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Web host address and port."),
        QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption image(QStringLiteral("image-port"), QStringLiteral("Live-image server port."),
        QStringLiteral("PORT"), QStringLiteral("8081"));
    const QCommandLineOption archive(QStringLiteral("archive-port"), QStringLiteral("Archive server port."),
        QStringLiteral("PORT"), QStringLiteral("8082"));
    const QCommandLineOption xmpp(QStringLiteral("xmpp-port"), QStringLiteral("XMPP client port."),
        QStringLiteral("PORT"), QStringLiteral("5222"));
    const QCommandLineOption domain(QStringLiteral("xmpp-domain"), QStringLiteral("XMPP domain."),
        QStringLiteral("DOMAIN"), QStringLiteral("localhost"));
    const QCommandLineOption cert(QStringLiteral("cert"),
        QStringLiteral("TLS certificate (PEM) of the XMPP server."), QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("key"),
        QStringLiteral("Private key (PEM) of the certificate."), QStringLiteral("FILE"));
    const QCommandLineOption data(QStringLiteral("data"),
        QStringLiteral("Folder for the state and the archive."), QStringLiteral("DIR"));
    const QCommandLineOption demo(QStringLiteral("demo-account"),
        QStringLiteral("Create this account when it is missing."), QStringLiteral("USER:PASS"));
    parser.addOptions({ help, listen, image, archive, xmpp, domain, cert, key, data, demo });
    *helpAsked = false;
    if (!parser.parse(arguments)) {
        *message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return std::nullopt;
    }
    if (parser.isSet(help) || !parser.positionalArguments().isEmpty()) {
        *helpAsked = parser.isSet(help);
        *message = parser.helpText();
        return std::nullopt;
    }
    ServiceOptions options;
    const auto bad = [message](const QString& text) {
        *message = text;
        return std::nullopt;
    };
    if (!readListen(parser.value(listen), &options.listenAddress, &options.webPort))
        return bad(QStringLiteral("--listen wants ADDR:PORT, not \"%1\"").arg(parser.value(listen)));
    if (!readPort(parser.value(image), &options.imagePort)
        || !readPort(parser.value(archive), &options.archivePort)
        || !readPort(parser.value(xmpp), &options.xmppPort))
        return bad(QStringLiteral("a port must be a number from 0 to 65535"));
    options.xmppDomain = parser.value(domain).trimmed().toLower();
    if (options.xmppDomain.isEmpty() || options.xmppDomain.contains(QLatin1Char('@'))
        || options.xmppDomain.contains(QLatin1Char('/')))
        return bad(QStringLiteral("--xmpp-domain wants a domain name"));
    options.certificateFile = parser.value(cert);
    options.keyFile = parser.value(key);
    if (options.certificateFile.isEmpty() != options.keyFile.isEmpty())
        return bad(QStringLiteral("--cert and --key go together"));
    options.dataDirectory = parser.isSet(data)
        ? parser.value(data)
        : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
              .filePath(QStringLiteral("Zelvanor/station-service"));
    if (parser.isSet(demo)) {
        const QString account = parser.value(demo);
        const int colon = account.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            return bad(QStringLiteral("--demo-account wants USER:PASS"));
        options.demoUser = account.left(colon);
        options.demoPassword = account.mid(colon + 1);
    }
    return options;
}
