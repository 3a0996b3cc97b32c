// The server addresses that discovery hands out. Ports stay texts.
#pragma once

#include "platform/LogSafe.h"

#include <QMetaType>
#include <QString>

struct ServerDetails {
    QString imgDomain;
    QString imgPort;
    QString archiveDomain;
    QString archivePort;
    QString xmppDomain;

    // The five fields for the logs, each but the last followed by a space and
    // a line feed; the fields, which come from the service, made safe to log.
    QString output() const
    {
        return QStringLiteral("%1 \n%2 \n%3 \n%4 \n%5")
            .arg(LogSafe::text(imgDomain), LogSafe::text(imgPort), LogSafe::text(archiveDomain),
                LogSafe::text(archivePort), LogSafe::text(xmppDomain));
    }
};

Q_DECLARE_METATYPE(ServerDetails)
