// A STUN server for the router lab's WAN side: answers every binding request
// with one fixed outside address (and the asker's own port), as the far side
// of a second NAT would. miniupnpd learns a reserved address this way, which
// it refuses as a configured one. Serves on its own thread, bound inside a
// named network namespace, from start() until it goes. Needs root.
#pragma once

#include <QString>

#include <atomic>
#include <thread>

class StunResponder {
public:
    StunResponder(const QString& networkNamespace, const QString& listenAddress, quint16 port,
        const QString& mappedAddress);
    ~StunResponder();
    StunResponder(const StunResponder&) = delete;
    StunResponder& operator=(const StunResponder&) = delete;

    // Binds and starts answering; false with the reason.
    bool start(QString* error);
    int answered() const { return answers; }

private:
    const QString networkNamespace;
    const QString listenAddress;
    const quint16 port;
    const QString mappedAddress;
    std::thread worker;
    std::atomic<bool> stopping { false };
    std::atomic<int> answers { 0 };
    int socketFd = -1;

    // On the worker thread: enters the namespace and binds; the reason or empty.
    QString bindInNamespace();
    void serve();
};
