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

    // The five fields for the logs, each but the last followed by a space and a line feed.
    QString output() const
    {
        return QStringLiteral("%1 \n%2 \n%3 \n%4 \n%5")
            .arg(imgDomain, imgPort, archiveDomain, archivePort, xmppDomain);
    }
};

Q_DECLARE_METATYPE(ServerDetails)
