/*
 * Loads a certificate and key pair from PEM files, filling the result only when both parse.
 */
#include "TlsFiles.h"

#include <QFile>

bool TlsFiles::load(const QString& certificateFile, const QString& keyFile, TlsFiles* loaded, QString* error)
{
    QFile certificate(certificateFile);
    QFile key(keyFile);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the certificate or its key");
        return false;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(certificate.readAll(), QSsl::Pem);
    // Kept in a variable because a second readAll() would return nothing.
    const QByteArray keyBytes = key.readAll();
    // The key type must be named to parse it, so RSA is tried first, then EC.
    QSslKey privateKey(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (privateKey.isNull())
        privateKey = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (certificates.isEmpty() || privateKey.isNull()) {
        *error = QStringLiteral("the certificate or its key is not PEM");
        return false;
    }
    // Later certificates in the file are ignored.
    loaded->certificate = certificates.first();
    loaded->key = privateKey;
    return true;
}
