// The built station service as a real peer for integration tests: runs it on
// free loopback ports over a temporary data folder (with a throwaway CA and
// certificate for its XMPP server), waits until it is ready, stops it.
// Main thread; owned by the test.
#pragma once

#include "TestCertificates.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class StationServiceProcess {
public:
    struct Ports {
        quint16 web = 0;
        quint16 image = 0;
        quint16 archive = 0;
        quint16 xmpp = 0;
    };
    struct Reply {
        int status = 0;
        QByteArray body;
    };

    StationServiceProcess();
    ~StationServiceProcess();

    // Starts the service (again on the same data folder after stop()) and
    // waits for its ready line, at most 20 s. False with a reason in error().
    bool start(const QStringList& extraArguments = {});
    // SIGTERM, then waits (and kills when it does not end).
    void stop();
    bool isRunning() const;

    // Without a certificate the XMPP server offers no TLS; on by default.
    void setTls(bool on) { tls = on; }
    // The web host speaks TLS too (the helpers then use https and trust caFile()).
    void setWebTls(bool on) { webTls = on; }
    Ports ports() const { return bound; }
    // Arguments for start() that bind the ports of the last start again.
    QStringList samePortsArguments() const;
    // Arguments for start() with four ports free now and below the kernel's
    // ephemeral range, for a test that stops the service and starts it again on
    // the same ports: meanwhile no other test's port-0 listener is given one.
    static QStringList portsOutsideEphemeralRange();
    // "127.0.0.1:PORT" (or "https://localhost:PORT" with web TLS), the station's --service-host.
    QString serviceHost() const;
    QString xmppDomain() const { return QStringLiteral("localhost"); }
    // The CA that signed the XMPP server's certificate.
    QString caFile() const { return certificates.caCertificate; }
    QString dataDirectory() const;
    QString output() const { return outputText; }
    QString error() const { return lastError; }

    // Blocking helpers for tests, bounded in time (10 s).
    Reply get(const QString& pathAndQuery) const;
    Reply postForm(const QString& path, const QByteArray& body) const;
    QJsonObject state() const;
    // Registers and returns the "OK;user id;folder;camera id" fields, or empty.
    QStringList registerAndSignIn(const QString& user, const QString& password) const;
    // Writes, for the real program, a settings file (by scripts/station-settings)
    // signed in to this service as `user` with the `account` registerAndSignIn()
    // gave and the test camera, and `password` alone in a file only its owner
    // reads. Empty when written, else what went wrong.
    QString writeStationFiles(const QString& settingsFile, const QString& passwordFile, const QString& user,
        const QString& password, const QStringList& account) const;

    static QString binaryPath();

private:
    QTemporaryDir directory;
    std::unique_ptr<QProcess> process;
    TestCertificates::Files certificates;
    bool tls = true;
    bool webTls = false;
    Ports bound;
    QString outputText;
    QString lastError;

    Reply request(const QUrl& url, const QByteArray* formBody) const;
    QString baseUrl() const;
    bool readReadyLine();
};
