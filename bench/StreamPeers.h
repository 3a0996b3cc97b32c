// What bench_LiveStream runs beside the station: viewers of a multipart JPEG
// stream (many connections on one epoll thread, each counting its whole
// pictures by their Content-Length, some reading only 10 KB a second), and the
// floor to compare with: a small streamer on one epoll thread sending given
// JPEGs at 10 a second to everyone who connects, skipping a picture for a
// client whose socket still holds part of the last one. Header-only.
#pragma once

#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/uio.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace StreamPeers {

using LoopbackSocket::connectTo;

inline double threadCpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Viewers of "/stream" on `port`: `count` that read all they get and
// `throttled` more that read 1 KB every 100 ms through a small receive buffer.
class Viewers {
public:
    static constexpr int throttledBytesPerTick = 1024;

    Viewers(quint16 port, int count, int throttled = 0)
        : total(count + throttled)
        , pictures(new std::atomic<long>[static_cast<std::size_t>(total)])
        , firstPicture(new std::atomic<double>[static_cast<std::size_t>(total)])
    {
        epoll = ::epoll_create1(EPOLL_CLOEXEC);
        const double opened = monotonicSeconds();
        for (int i = 0; i < total; ++i) {
            pictures[i] = 0;
            firstPicture[i] = -1;
            Connection connection;
            connection.slow = i >= count;
            connection.opened = opened;
            connection.descriptor = connectTo(port, connection.slow ? 4096 : 0);
            if (connection.descriptor < 0)
                continue;
            const std::string request = "GET /stream HTTP/1.1\r\nHost: station\r\n\r\n";
            ::send(connection.descriptor, request.data(), request.size(), MSG_NOSIGNAL);
            connections.push_back(connection);
        }
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (connections[i].slow)
                continue;
            epoll_event event {};
            event.events = EPOLLIN;
            event.data.u64 = i;
            ::epoll_ctl(epoll, EPOLL_CTL_ADD, connections[i].descriptor, &event);
        }
        worker = std::thread([this] { run(); });
    }
    ~Viewers()
    {
        stopping = true;
        worker.join();
        for (const Connection& connection : connections)
            ::close(connection.descriptor);
        ::close(epoll);
    }
    Viewers(const Viewers&) = delete;
    Viewers& operator=(const Viewers&) = delete;

    int connected() const { return static_cast<int>(connections.size()); }
    // Whole pictures each viewer has had so far.
    std::vector<long> counts() const
    {
        std::vector<long> all;
        for (int i = 0; i < total; ++i)
            all.push_back(pictures[i]);
        return all;
    }
    // Seconds from its connection to its first whole picture, -1 before it.
    double firstPictureAfter(int viewer) const { return firstPicture[viewer]; }

private:
    struct Connection {
        int descriptor = -1;
        bool slow = false;
        double opened = 0;
        // 0: the answer's head, 1: a part's head, 2: a part's body.
        int stage = 0;
        std::string head;
        long remaining = 0;
    };
    const int total;
    std::unique_ptr<std::atomic<long>[]> pictures;
    std::unique_ptr<std::atomic<double>[]> firstPicture;
    std::vector<Connection> connections;
    int epoll = -1;
    std::atomic<bool> stopping { false };
    std::thread worker;

    void feed(std::size_t index, const char* data, long size)
    {
        Connection& connection = connections[index];
        while (size > 0) {
            if (connection.stage == 2) {
                const long taken = std::min(size, connection.remaining);
                connection.remaining -= taken;
                data += taken;
                size -= taken;
                if (connection.remaining == 0) {
                    if (pictures[index]++ == 0)
                        firstPicture[index] = monotonicSeconds() - connection.opened;
                    connection.stage = 1;
                    connection.head.clear();
                }
                continue;
            }
            connection.head.push_back(*data++);
            --size;
            const std::string& head = connection.head;
            if (head.size() < 6 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)
                continue;
            if (connection.stage == 0) {
                connection.stage = 1;
                connection.head.clear();
                continue;
            }
            const std::size_t at = head.find("Content-Length: ");
            connection.remaining = at == std::string::npos ? 0 : std::atol(head.c_str() + at + 16);
            connection.stage = connection.remaining > 0 ? 2 : 1;
            connection.head.clear();
        }
    }

    void run()
    {
        static char buffer[256 * 1024];
        epoll_event events[64];
        double nextSlowRead = monotonicSeconds();
        while (!stopping) {
            const int ready = ::epoll_wait(epoll, events, 64, 10);
            for (int i = 0; i < ready; ++i) {
                const std::size_t index = events[i].data.u64;
                const ssize_t got
                    = ::recv(connections[index].descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0)
                    feed(index, buffer, got);
                else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    ::epoll_ctl(epoll, EPOLL_CTL_DEL, connections[index].descriptor, nullptr);
            }
            if (monotonicSeconds() < nextSlowRead)
                continue;
            nextSlowRead += 0.1;
            for (std::size_t index = 0; index < connections.size(); ++index) {
                if (!connections[index].slow)
                    continue;
                const ssize_t got
                    = ::recv(connections[index].descriptor, buffer, throttledBytesPerTick, MSG_DONTWAIT);
                if (got > 0)
                    feed(index, buffer, got);
            }
        }
    }
};

// The floor: a multipart JPEG streamer on one epoll thread.
class Streamer {
public:
    explicit Streamer(std::vector<std::string> jpegs, int perSecond = 10)
        : pictures(std::move(jpegs))
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int yes = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1024);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        listenPort = ntohs(address.sin_port);
        for (const std::string& jpeg : pictures)
            heads.push_back("\r\n--frame\r\nContent-Type: image/jpeg\r\nContent-Length: "
                + std::to_string(jpeg.size()) + "\r\n\r\n");
        epoll = ::epoll_create1(EPOLL_CLOEXEC);
        clock = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK);
        itimerspec every {};
        every.it_interval.tv_nsec = 1000000000L / perSecond;
        every.it_value = every.it_interval;
        ::timerfd_settime(clock, 0, &every, nullptr);
        watch(listener, EPOLLIN, listenerTag);
        watch(clock, EPOLLIN, clockTag);
        worker = std::thread([this] { run(); });
    }
    ~Streamer()
    {
        stopping = true;
        worker.join();
        for (const Client& client : clients)
            ::close(client.descriptor);
        ::close(listener);
        ::close(clock);
        ::close(epoll);
    }
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    quint16 port() const { return listenPort; }
    // CPU seconds its thread has used so far.
    double cpuSeconds() const { return cpu; }

private:
    static constexpr quint64 listenerTag = ~quint64(0);
    static constexpr quint64 clockTag = ~quint64(0) - 1;
    struct Client {
        int descriptor = -1;
        bool streaming = false;
        std::string request;
        // What is still to go of the head and the picture being sent.
        std::string head;
        std::size_t headSent = 0;
        int picture = -1;
        std::size_t pictureSent = 0;
        bool busy() const { return picture >= 0 || headSent < head.size(); }
    };
    std::vector<std::string> pictures;
    std::vector<std::string> heads;
    std::vector<Client> clients;
    int listener = -1;
    int clock = -1;
    int epoll = -1;
    quint16 listenPort = 0;
    int current = 0;
    std::atomic<double> cpu { 0 };
    std::atomic<bool> stopping { false };
    std::thread worker;

    void watch(int descriptor, quint32 events, quint64 tag, int operation = EPOLL_CTL_ADD)
    {
        epoll_event event {};
        event.events = events;
        event.data.u64 = tag;
        ::epoll_ctl(epoll, operation, descriptor, &event);
    }

    void flush(std::size_t index)
    {
        Client& client = clients[index];
        while (client.busy()) {
            iovec pieces[2];
            int count = 0;
            if (client.headSent < client.head.size())
                pieces[count++]
                    = { client.head.data() + client.headSent, client.head.size() - client.headSent };
            if (client.picture >= 0) {
                const std::string& jpeg = pictures[client.picture];
                pieces[count++] = { const_cast<char*>(jpeg.data()) + client.pictureSent,
                    jpeg.size() - client.pictureSent };
            }
            msghdr message {};
            message.msg_iov = pieces;
            message.msg_iovlen = static_cast<std::size_t>(count);
            ssize_t sent = ::sendmsg(client.descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                if (errno != EAGAIN && errno != EINTR)
                    client.picture = -1, client.head.clear(), client.headSent = 0;
                break;
            }
            const std::size_t ofHead
                = std::min<std::size_t>(std::size_t(sent), client.head.size() - client.headSent);
            client.headSent += ofHead;
            sent -= static_cast<ssize_t>(ofHead);
            if (client.picture >= 0) {
                client.pictureSent += std::size_t(sent);
                if (client.pictureSent == pictures[client.picture].size())
                    client.picture = -1;
            }
        }
        watch(client.descriptor, EPOLLIN | (client.busy() ? EPOLLOUT : 0u), index, EPOLL_CTL_MOD);
    }

    void offer(std::size_t index)
    {
        Client& client = clients[index];
        if (!client.streaming || client.busy())
            return;
        client.head = heads[current];
        client.headSent = 0;
        client.picture = current;
        client.pictureSent = 0;
        flush(index);
    }

    void run()
    {
        epoll_event events[64];
        char buffer[4096];
        while (!stopping) {
            const int ready = ::epoll_wait(epoll, events, 64, 10);
            for (int i = 0; i < ready; ++i) {
                const quint64 tag = events[i].data.u64;
                if (tag == listenerTag) {
                    while (true) {
                        const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
                        if (descriptor < 0)
                            break;
                        clients.push_back(Client { descriptor, false, {}, {}, 0, -1, 0 });
                        watch(descriptor, EPOLLIN, clients.size() - 1);
                    }
                } else if (tag == clockTag) {
                    quint64 expirations = 0;
                    if (::read(clock, &expirations, sizeof expirations) > 0) {
                        current = (current + 1) % static_cast<int>(pictures.size());
                        for (std::size_t index = 0; index < clients.size(); ++index)
                            offer(index);
                    }
                } else {
                    Client& client = clients[tag];
                    if (events[i].events & EPOLLOUT)
                        flush(tag);
                    if (!(events[i].events & EPOLLIN))
                        continue;
                    const ssize_t got = ::recv(client.descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (got <= 0) {
                        if (got == 0)
                            watch(client.descriptor, 0, tag, EPOLL_CTL_DEL);
                        continue;
                    }
                    if (client.streaming)
                        continue;
                    client.request.append(buffer, static_cast<std::size_t>(got));
                    if (client.request.find("\r\n\r\n") == std::string::npos)
                        continue;
                    client.streaming = true;
                    client.head = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; "
                                  "boundary=frame\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
                    client.headSent = 0;
                    flush(tag);
                    offer(tag);
                }
            }
            cpu = threadCpuSeconds();
        }
    }
};
} // namespace StreamPeers
