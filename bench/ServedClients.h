// How many of a crowd of clients a server answers at all: `count` keep-alive
// connections on a thread of their own, each asking again once answered (one
// the server closes is opened again, still the same client), and the deepest
// the server's listen queue grew meanwhile (connections the kernel has taken
// but the server not yet accepted). Header-only; the caller's thread keeps
// serving through `serve` while the crowd runs.
#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ServedClients {

struct Figures {
    int clients = 0;
    // Clients that had at least one 2xx answer.
    int served = 0;
    long long answers = 0;
    int deepestQueue = 0;
};

// The accept queue of the listening socket on `port` now (from /proc/net/tcp).
inline int listenQueue(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray wanted = QByteArray(":") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local remote st tx_queue:rx_queue ...; 0A is LISTEN.
        if (fields.size() > 4 && fields[1].endsWith(wanted) && fields[3] == "0A")
            return int(fields[4].split(':').value(1).toLongLong(nullptr, 16));
    }
    return 0;
}

inline Figures run(quint16 port, const QByteArray& target, int count, int milliseconds,
    const std::function<void(int ms)>& serve)
{
    struct Client {
        int fd = -1;
        QByteArray received;
        long long answers = 0;
    };
    std::vector<Client> clients(count);
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const int poller = epoll_create1(0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto open = [&](int index) {
        Client& client = clients[index];
        client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        client.received.clear();
        ::connect(client.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        epoll_event event {};
        event.events = EPOLLOUT;
        event.data.u32 = uint32_t(index);
        epoll_ctl(poller, EPOLL_CTL_ADD, client.fd, &event);
    };
    const auto reopen = [&](int index) {
        epoll_ctl(poller, EPOLL_CTL_DEL, clients[index].fd, nullptr);
        ::close(clients[index].fd);
        open(index);
    };
    const auto ask = [&](int index) {
        if (::send(clients[index].fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) < 0)
            return false;
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.u32 = uint32_t(index);
        epoll_ctl(poller, EPOLL_CTL_MOD, clients[index].fd, &event);
        return true;
    };
    // Takes whole answers off the front of what arrived; false when the
    // connection is to be opened again.
    const auto take = [&](Client& client) {
        for (;;) {
            const int headEnd = client.received.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return true;
            const QByteArray head = client.received.left(headEnd).toLower();
            const int lengthAt = head.indexOf("content-length:");
            const long long length
                = lengthAt < 0 ? 0 : head.mid(lengthAt + 15).split('\r').value(0).trimmed().toLongLong();
            if (client.received.size() < headEnd + 4 + length)
                return true;
            if (head.startsWith("http/1.1 2") || head.startsWith("http/1.0 2"))
                ++client.answers;
            client.received.remove(0, int(headEnd + 4 + length));
            if (head.contains("connection: close"))
                return false;
            if (client.received.isEmpty())
                return true;
        }
    };
    for (int index = 0; index < count; ++index)
        open(index);
    std::atomic<bool> stop { false };
    std::thread worker([&] {
        std::vector<epoll_event> events(256);
        char buffer[65536];
        while (!stop) {
            const int ready = epoll_wait(poller, events.data(), int(events.size()), 50);
            for (int i = 0; i < ready; ++i) {
                const int index = int(events[i].data.u32);
                Client& client = clients[index];
                if (events[i].events & (EPOLLERR | EPOLLHUP)) {
                    reopen(index);
                    continue;
                }
                if (events[i].events & EPOLLOUT) {
                    if (!ask(index))
                        reopen(index);
                    continue;
                }
                const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
                if (got == 0 || (got < 0 && errno != EAGAIN)) {
                    reopen(index);
                    continue;
                }
                if (got < 0)
                    continue;
                const long long before = client.answers;
                client.received.append(buffer, int(got));
                if (!take(client)) {
                    reopen(index);
                    continue;
                }
                if (client.answers > before && client.received.isEmpty() && !ask(index))
                    reopen(index);
            }
        }
    });
    Figures figures;
    figures.clients = count;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(milliseconds)) {
        serve(100);
        figures.deepestQueue = std::max(figures.deepestQueue, listenQueue(port));
    }
    stop = true;
    worker.join();
    for (Client& client : clients) {
        figures.answers += client.answers;
        figures.served += client.answers > 0 ? 1 : 0;
        ::close(client.fd);
    }
    ::close(poller);
    return figures;
}
} // namespace ServedClients
