#include "platform/xmpp/TrustStore.h"

#include "platform/Log.h"

#include <QSslConfiguration>
#include <QtConcurrent>

// Its log lines begin "QXmppClientStream: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

TrustStore::TrustStore(QString caFile, QObject* parent)
    : QObject(parent)
    , caFile(std::move(caFile))
{
    // Connected before setFuture(), so that a read finishing early is not missed.
    connect(&watcher, &QFutureWatcher<Read>::finished, this, &TrustStore::readFinished);
    watcher.setFuture(QtConcurrent::run(&TrustStore::read, this->caFile));
}

// The read itself cannot be stopped; its result is dropped.
TrustStore::~TrustStore()
{
    watcher.disconnect(this);
}

void TrustStore::whenReady(Use use)
{
    if (trusted)
        use(*trusted);
    else
        waiting.push_back(std::move(use));
}

TrustStore::Read TrustStore::read(const QString& caFile)
{
    // The stream's trust list replaces QXmpp's whole one, so start from the system's.
    Read result { QSslConfiguration::systemCaCertificates() };
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        result.caFileUnreadable = extra.isEmpty();
        result.certificates += extra;
    }
    return result;
}

void TrustStore::readFinished()
{
    const Read result = watcher.result();
    if (result.caFileUnreadable)
        Log::error(QStringLiteral("QXmppClientStream: connectToServer: no certificate could be read from %1")
                       .arg(caFile));
    trusted = result.certificates;
    std::vector<Use> ready;
    // Emptied before the callbacks run, so each is called once; since trusted is already set, a
    // callback that calls whenReady() again is served directly.
    ready.swap(waiting);
    for (const Use& use : ready)
        use(*trusted);
}
