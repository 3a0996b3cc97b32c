// The server addresses that discovery hands out. Ports stay texts.
#pragma once

#include <QMetaType>
#include <QString>

struct ServerDetails {
    QString imgDomain;
    QString imgPort;
    QString archiveDomain;
    QString archivePort;
    QString xmppDomain;

    // One line for the logs.
    QString output() const
    {
        return QStringLiteral("imgDomain = %1, imgPort = %2, archiveDomain = %3, archivePort = %4, xmppDomain = %5")
            .arg(imgDomain, imgPort, archiveDomain, archivePort, xmppDomain);
    }
};

Q_DECLARE_METATYPE(ServerDetails)
