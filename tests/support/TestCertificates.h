// A throwaway CA and a server certificate signed by it (for the given DNS
// names and 127.0.0.1), made with openssl in a folder of the caller's.
// Main thread; a plain helper for tests.
#pragma once

#include <QString>
#include <QStringList>

namespace TestCertificates {
struct Files {
    QString caCertificate;
    QString certificate;
    QString key;
};
// Nothing usable (empty names, with the reason in `error`) when openssl fails.
Files make(const QString& directory, const QStringList& dnsNames, QString* error);
} // namespace TestCertificates
