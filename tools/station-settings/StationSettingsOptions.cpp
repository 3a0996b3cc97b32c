/*
 * Declares the options, parses the arguments and copies the values into the struct. The required
 * options live in one table that is walked twice, to declare them and to read them, so a new
 * required text option takes one row and its field. The checks run in order (syntax, help, stray
 * arguments, missing options, port), and the first that applies ends the parse with its message.
 */
#include "StationSettingsOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {
struct Required {
    const char* name;
    const char* valueName;
    const char* description;
    // A pointer to a member, so the reading loop can fill the matching field of its options object
    // without a branch per option.
    QString StationSettingsOptions::*field;
};

const Required requiredOptions[] = {
    { "out", "FILE", "the settings file to write", &StationSettingsOptions::out },
    { "service-host", "HOST:PORT", "the service's web host", &StationSettingsOptions::serviceHost },
    { "user", "USER", "the account's user name", &StationSettingsOptions::user },
    { "password", "PASS", "the account's password", &StationSettingsOptions::password },
    { "user-id", "ID", "the user id the service handed out", &StationSettingsOptions::userId },
    { "folder", "FOLDER", "the folder the service handed out", &StationSettingsOptions::folder },
    { "camera-id", "ID", "the camera id the service handed out", &StationSettingsOptions::cameraId },
};
} // namespace

std::optional<StationSettingsOptions> StationSettingsOptions::parse(
    const QStringList& arguments, QString* message, bool* helpAsked)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a station settings file that is already signed in to an account of the station service."));
    const QCommandLineOption help = parser.addHelpOption();
    for (const Required& option : requiredOptions)
        parser.addOption({ QString::fromLatin1(option.name), QString::fromLatin1(option.description),
            QString::fromLatin1(option.valueName) });
    const QCommandLineOption testCamera(QStringLiteral("test-camera"),
        QStringLiteral("list the built-in test pattern camera as the one saved camera"));
    const QCommandLineOption archive(QStringLiteral("archive"),
        QStringLiteral("switch the archive on at its smallest interval (a frame every 5 minutes)"));
    const QCommandLineOption xmppPort(
        QStringLiteral("xmpp-port"), QStringLiteral("the service's XMPP port"), QStringLiteral("PORT"));
    const QCommandLineOption xmppCa(QStringLiteral("xmpp-ca"),
        QStringLiteral("a CA certificate to trust for XMPP"), QStringLiteral("FILE"));
    parser.addOptions({ testCamera, archive, xmppPort, xmppCa });
    *helpAsked = false;
    // parse reports an error, where process would print it and end the program; the caller thus
    // picks the stream and the exit status.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return std::nullopt;
    }
    // Asked before the check for required options, so "--help" works alone. An unknown option
    // beside it is still reported as an error first.
    if (parser.isSet(help)) {
        *helpAsked = true;
        *message = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unrecognized arguments: %1").arg(parser.positionalArguments().join(' '));
        return std::nullopt;
    }
    StationSettingsOptions options;
    QStringList missing;
    // Collects every missing name before reporting, so one run shows them all. An option given
    // with an empty value counts as set.
    for (const Required& option : requiredOptions) {
        const QString name = QString::fromLatin1(option.name);
        if (parser.isSet(name))
            options.*option.field = parser.value(name);
        else
            missing << QStringLiteral("--") + name;
    }
    if (!missing.isEmpty()) {
        *message = QStringLiteral("the following arguments are required: %1").arg(missing.join(", "));
        return std::nullopt;
    }
    options.testCamera = parser.isSet(testCamera);
    options.archive = parser.isSet(archive);
    if (parser.isSet(xmppPort)) {
        bool isNumber = false;
        const int port = parser.value(xmppPort).toInt(&isNumber);
        // The flag catches text such as "abc"; the range catches numbers such as 0 or 70000.
        // Without the option, xmppPort stays empty and no port is written to the settings file.
        if (!isNumber || port <= 0 || port >= 65536) {
            *message = QStringLiteral("--xmpp-port needs a port number from 1 to 65535");
            return std::nullopt;
        }
        options.xmppPort = port;
    }
    // A relative path would depend on the folder the station is started in, so it is resolved now:
    // from /home/demo, "../ca.pem" becomes "/home/ca.pem". An empty value counts as not given.
    if (parser.isSet(xmppCa) && !parser.value(xmppCa).isEmpty())
        options.xmppCa = QDir::cleanPath(QFileInfo(parser.value(xmppCa)).absoluteFilePath());
    return options;
}
