// The certificates an XMPP stream trusts: the system's plus an optional CA
// file. Reading the system store takes a good part of a second, so it is read
// on a worker thread and nothing on the main thread waits for it.
// Main thread; owned by its stream.
#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QSslCertificate>

#include <functional>
#include <optional>
#include <vector>

class TrustStore : public QObject {
    Q_OBJECT
public:
    using Use = std::function<void(const QList<QSslCertificate>&)>;

    // Starts reading at once.
    explicit TrustStore(QString caFile, QObject* parent = nullptr);
    ~TrustStore() override;

    // Runs use with the list on the main thread: now when it has been read,
    // else as soon as it is.
    void whenReady(Use use);

private:
    struct Read {
        QList<QSslCertificate> certificates;
        bool caFileUnreadable = false;
    };
    const QString caFile;
    QFutureWatcher<Read> watcher;
    std::optional<QList<QSslCertificate>> trusted;
    std::vector<Use> waiting;

    static Read read(const QString& caFile);
    void readFinished();
};
