// A real prosody for XMPP integration tests: runs from a temporary folder with
// its own config on a free loopback port, with a CA and a server certificate
// made for the run. Main thread; owned by the test, which it cleans up after.
#pragma once

#include "TestCertificates.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ProsodyServer {
public:
    struct Options {
        // The virtual hosts; the certificate names all of them.
        QStringList domains { QStringLiteral("localhost") };
        // Without TLS the server offers no encryption at all.
        bool tls = true;
        // The largest stanza a client may send, in bytes; 0 keeps prosody's own limit.
        int stanzaSizeLimit = 0;
    };

    explicit ProsodyServer(Options options);
    ProsodyServer()
        : ProsodyServer(Options {})
    {
    }
    ~ProsodyServer();

    // False (with a reason in error()) when the tools are missing or fail.
    bool prepare();
    bool addUser(const QString& user, const QString& domain, const QString& password);
    // Starts and waits until the port accepts connections (bounded).
    bool start();
    // Kills the server at once, as a crash would.
    void kill();
    // Makes a new server certificate from the same CA, valid only within
    // `validity`; the server shows it from its next start.
    bool remakeCertificate(const TestCertificates::Validity& validity);

    int port() const { return portNumber; }
    QString caFile() const { return certificates.caCertificate; }
    QString error() const { return lastError; }
    QString logText() const;

private:
    Options options;
    QTemporaryDir directory;
    int portNumber = 0;
    std::unique_ptr<QProcess> process;
    QString lastError;
    TestCertificates::Files certificates;

    QString path(const QString& name) const { return directory.filePath(name); }
    bool run(const QString& program, const QStringList& arguments);
    bool makeCertificates();
    bool writeConfig();
};
