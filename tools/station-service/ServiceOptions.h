// The station service's command line: where it listens, its XMPP domain and
// certificate, its data folder and an optional demo account. A plain value.
#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

struct ServiceOptions {
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    // Port 0 lets the system choose; the ready line reports what was bound.
    quint16 webPort = 8080;
    quint16 imagePort = 8081;
    quint16 archivePort = 8082;
    quint16 xmppPort = 5222;
    QString xmppDomain = QStringLiteral("localhost");
    QString certificateFile;
    QString keyFile;
    // The web host speaks TLS too, with the same certificate.
    bool webTls = false;
    QString dataDirectory;
    QString demoUser;
    QString demoPassword;

    // Nothing, with the reason (or the usage for --help) in `message`.
    static std::optional<ServiceOptions> parse(
        const QStringList& arguments, QString* message, bool* helpAsked);
};
