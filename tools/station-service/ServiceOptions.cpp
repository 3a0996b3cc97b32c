/*
 * Turns the command line into a complete set of options or a message saying why not. The parser is
 * first given the known options and their defaults, then splits the arguments, and readOptions()
 * converts and cross-checks the values. Processing stops at the first problem, and options filled
 * in so far are dropped. Nothing here prints or exits; that is left to the caller.
 */
#include "ServiceOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace {
// The port is written only on success. Empty, negative and non-numeric text fails, as does 65536,
// while 0 is accepted.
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
    // The last colon is the separator because an IPv6 address has colons of its own: "[::1]:8080"
    // splits into "[::1]" and "8080", and the brackets are then removed.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    // With a port alone, the address keeps the value the caller put there, which is the loopback
    // default of ServiceOptions.
    if (colon < 0)
        return readPort(text, port);
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // QHostAddress reads numeric addresses only and looks up no names, so this one name is
    // translated by hand.
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    QHostAddress parsed;
    if (!parsed.setAddress(host))
        return false;
    *address = parsed;
    // The address is already stored when the port turns out bad, so a caller must discard both on
    // false, as readOptions() does.
    return readPort(text.mid(colon + 1), port);
}
void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("A local stand-in for the hosted webcam service."));
    const auto option
        = [&parser](const char* name, const char* description, const char* valueName, const char* fallback) {
              QCommandLineOption added { QLatin1String(name), QLatin1String(description),
                  QLatin1String(valueName) };
              // An option without a fallback reads as an empty string when it is absent, which the
              // checks in readOptions() rely on.
              if (fallback)
                  added.setDefaultValue(QLatin1String(fallback));
              parser.addOption(added);
          };
    parser.addOption({ { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help.") });
    // These defaults replace the port initialisers in ServiceOptions, because readOptions()
    // assigns the parsed values every time. A changed default therefore has to be changed here,
    // and in the struct to keep the two alike.
    option("listen", "Web host address and port.", "ADDR:PORT", "127.0.0.1:8080");
    option("image-port", "Live-image server port.", "PORT", "8081");
    option("archive-port", "Archive server port.", "PORT", "8082");
    option("xmpp-port", "XMPP client port.", "PORT", "5222");
    option("xmpp-domain", "XMPP domain.", "DOMAIN", "localhost");
    option("cert", "TLS certificate (PEM) of the XMPP server.", "FILE", nullptr);
    option("key", "Private key (PEM) of the certificate.", "FILE", nullptr);
    parser.addOption({ QStringLiteral("web-tls"), QStringLiteral("The web host speaks TLS too (https).") });
    option("data", "Folder for the state and the archive.", "DIR", nullptr);
    option("demo-account", "Create this account when it is missing.", "USER:PASS", nullptr);
}

// The options from a parsed command line; the first problem in `message`.
std::optional<ServiceOptions> readOptions(const QCommandLineParser& parser, QString* message)
{
    ServiceOptions options;
    // Stores the message and yields the empty result, so each check can report and leave in one
    // return statement.
    const auto bad = [message](const QString& text) {
        *message = text;
        return std::nullopt;
    };
    const auto value = [&parser](const char* name) { return parser.value(QLatin1String(name)); };
    if (!readListen(value("listen"), &options.listenAddress, &options.webPort))
        return bad(QStringLiteral("--listen wants ADDR:PORT, not \"%1\"").arg(value("listen")));
    if (!readPort(value("image-port"), &options.imagePort)
        || !readPort(value("archive-port"), &options.archivePort)
        || !readPort(value("xmpp-port"), &options.xmppPort))
        return bad(QStringLiteral("a port must be a number from 0 to 65535"));
    // Lower case gives the domain one spelling for later comparisons. "@" and "/" separate the
    // parts of an XMPP address and so cannot be in its domain.
    options.xmppDomain = value("xmpp-domain").trimmed().toLower();
    if (options.xmppDomain.isEmpty() || options.xmppDomain.contains(QLatin1Char('@'))
        || options.xmppDomain.contains(QLatin1Char('/')))
        return bad(QStringLiteral("--xmpp-domain wants a domain name"));
    options.certificateFile = value("cert");
    options.keyFile = value("key");
    // The two tests differ exactly when one file is given without the other; both or neither
    // passes.
    if (options.certificateFile.isEmpty() != options.keyFile.isEmpty())
        return bad(QStringLiteral("--cert and --key go together"));
    options.webTls = parser.isSet(QStringLiteral("web-tls"));
    // Testing the certificate is enough, as the check above has made sure that the key comes with
    // it.
    if (options.webTls && options.certificateFile.isEmpty())
        return bad(QStringLiteral("--web-tls needs --cert and --key"));
    // An explicitly empty --data also falls back to the default folder.
    options.dataDirectory = !value("data").isEmpty()
        ? value("data")
        : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
              .filePath(QStringLiteral("Zelvanor/station-service"));
    if (parser.isSet(QStringLiteral("demo-account"))) {
        const QString account = value("demo-account");
        const int colon = account.indexOf(QLatin1Char(':'));
        // This refuses both a missing colon (-1) and an empty user name (0). The split is at the
        // first colon, so "demo:a:b" means user "demo" with password "a:b", and "demo:" gives an
        // empty password.
        if (colon <= 0)
            return bad(QStringLiteral("--demo-account wants USER:PASS"));
        options.demoUser = account.left(colon);
        options.demoPassword = account.mid(colon + 1);
    }
    return options;
}
} // namespace

std::optional<ServiceOptions> ServiceOptions::parse(
    const QStringList& arguments, QString* message, bool* helpAsked)
{
    QCommandLineParser parser;
    addOptions(parser);
    *helpAsked = false;
    // parse() returns false on an unknown option, whereas process() would print the error and end
    // the program.
    if (!parser.parse(arguments)) {
        *message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return std::nullopt;
    }
    // Stray positional arguments get the same usage text as --help, but helpAsked stays false, so
    // the caller can treat them as an error.
    if (parser.isSet(QStringLiteral("help")) || !parser.positionalArguments().isEmpty()) {
        *helpAsked = parser.isSet(QStringLiteral("help"));
        *message = parser.helpText();
        return std::nullopt;
    }
    return readOptions(parser, message);
}
