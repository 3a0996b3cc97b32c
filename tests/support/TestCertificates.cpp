/*
 * Drives the openssl command line to leave a CA and a server certificate in the caller's folder.
 * The steps hand their results on as files with fixed names, so remakeServer() works only in a
 * folder where make() has left ca.crt, ca.key and server.ext. The steps are chained with &&: the
 * first failure puts its reason in `error`, skips the rest and gives a Files with empty names.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
// Blocks for at most 30 s. A program that cannot be started, a timeout, a crash and a nonzero exit
// code all count as failure. `error` must point to a string, as it is written then.
bool openssl(const QStringList& arguments, QString* error)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.value(0), QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

// Replaces what the file held. Empty content succeeds too (0 bytes written of 0) and leaves an
// empty file, which is how the CA database starts.
bool writeFile(const QString& path, const QByteArray& content, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Converts to UTC first because the trailing Z stands for it: 14:30:00 at UTC+2 ends in 123000Z.
QString asn1Time(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('Z');
}
} // namespace

namespace TestCertificates {
Files make(const QString& directory, const QStringList& dnsNames, QString* error)
{
    const QDir folder(directory);
    const auto path = [&folder](const char* name) { return folder.filePath(QLatin1String(name)); };
    QStringList names;
    for (const QString& name : dnsNames)
        names << QStringLiteral("DNS:") + name;
    // Lets clients that connect by address match too: for "localhost" the line reads
    // DNS:localhost,IP:127.0.0.1.
    names << QStringLiteral("IP:127.0.0.1");
    QFile extensions(path("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(extensions.fileName());
        return {};
    }
    extensions.write(QStringLiteral("subjectAltName=%1\n").arg(names.join(QLatin1Char(','))).toUtf8());
    // Closed before openssl runs, so that the buffered line is in the file when -extfile reads it.
    extensions.close();
    // -nodes leaves the keys without a passphrase, so no step stops to ask for one.
    const bool made = openssl({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                  "/CN=Zelvanor Test CA", "-keyout", path("ca.key"), "-out", path("ca.crt") },
                          error)
        && openssl({ "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + dnsNames.value(0), "-keyout",
                       path("server.key"), "-out", path("server.csr") },
            error)
        && openssl(
            { "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey", path("ca.key"),
                "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out", path("server.crt") },
            error);
    if (!made)
        return {};
    return Files { path("ca.crt"), path("server.crt"), path("server.key") };
}

Files remakeServer(
    const QString& directory, const QStringList& dnsNames, const Validity& validity, QString* error)
{
    const QDir folder(directory);
    const auto path = [&folder](const char* name) { return folder.filePath(QLatin1String(name)); };
    // Only "openssl ca" sets both ends of the validity; it wants a database of its own.
    const QString config = QStringLiteral(
        "[ca]\ndefault_ca = test\n[test]\ndatabase = %1\nnew_certs_dir = %2\nserial = %3\n"
        "default_md = sha256\npolicy = any\nunique_subject = no\n[any]\ncommonName = supplied\n")
                               .arg(path("index.txt"), directory, path("ca.serial"));
    QFile::remove(path("index.txt"));
    // server.ext is used as make() wrote it, so the alternative names stay the ones given there
    // and `dnsNames` sets only the CN here. The server key and certificate are replaced under
    // their old names.
    const bool made = writeFile(path("ca.cnf"), config.toUtf8(), error)
        && writeFile(path("index.txt"), QByteArray(), error)
        && writeFile(path("ca.serial"), QByteArrayLiteral("1000\n"), error)
        && openssl({ "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + dnsNames.value(0), "-keyout",
                       path("server.key"), "-out", path("server.csr") },
            error)
        && openssl({ "ca", "-batch", "-notext", "-config", path("ca.cnf"), "-cert", path("ca.crt"),
                       "-keyfile", path("ca.key"), "-in", path("server.csr"), "-out", path("server.crt"),
                       "-extfile", path("server.ext"), "-startdate", asn1Time(validity.notBefore), "-enddate",
                       asn1Time(validity.notAfter) },
            error);
    if (!made)
        return {};
    return Files { path("ca.crt"), path("server.crt"), path("server.key") };
}
} // namespace TestCertificates
