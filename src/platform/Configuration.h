// Configuration values of a run: from the command line, else the settings
// file's [Configuration] group, else built-in defaults. Immutable once built.
#pragma once

#include <QString>

struct Configuration {
    // The service's web host; may carry a port, and may be written
    // "https://host[:port]" to make every web-host exchange use TLS.
    QString serviceHost = QStringLiteral("127.0.0.1:8080");
    QString siteHost = QStringLiteral("127.0.0.1:8080");
    QString supportEmail = QStringLiteral("support@zelvanor.example");
    int xmppPort = 5222;
    QString xmppCaFile;
    // The fixed name the local server accepts beside the account name.
    QString viewerUserName = QStringLiteral("hxiaffqrmrxe");
    bool testCamera = false;
    QString settingsFile;
    QString logDirectory;
};
