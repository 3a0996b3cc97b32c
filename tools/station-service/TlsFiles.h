// Reads a PEM certificate and its private key (RSA or EC) for the service's
// TLS servers. Pure, any thread.
#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

struct TlsFiles {
    QSslCertificate certificate;
    QSslKey key;

    // False with the reason in `error` when either file is unusable.
    static bool load(
        const QString& certificateFile, const QString& keyFile, TlsFiles* loaded, QString* error);
};
