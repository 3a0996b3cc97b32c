// A throwaway CA and a server certificate signed by it (for the given DNS
// names and 127.0.0.1), made with openssl in a folder of the caller's.
// Main thread; a plain helper for tests.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace TestCertificates {
struct Files {
    QString caCertificate;
    QString certificate;
    QString key;
};
// When the server certificate is valid; the default is from now for two days.
struct Validity {
    QDateTime notBefore;
    QDateTime notAfter;
};
// Nothing usable (empty names, with the reason in `error`) when openssl fails.
Files make(const QString& directory, const QStringList& dnsNames, QString* error);
// A new server certificate (and key) from the CA that `make` left in
// `directory`, valid only within `validity` (in the past or the future, say).
Files remakeServer(
    const QString& directory, const QStringList& dnsNames, const Validity& validity, QString* error);
} // namespace TestCertificates
