// The load and the reference of bench_LocalServer: wrk runs, nginx serving a
// file, a crowd of clients that never finish their request head, and a probe
// that times one ordinary request. Header-only; the benchmark's main thread
// runs the event loop while wrk works.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace LoadPeers {

inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct WrkFigures {
    double seconds = 0;
    qint64 requests = 0;
    qint64 notOk = 0;
    QString errors;
    // Answers with a 2xx status, per second.
    double goodPerSecond() const { return seconds > 0 ? double(requests - notOk) / seconds : 0; }
};

// Runs wrk with the given arguments before the URL and keeps the event loop
// running meanwhile, so a server in this process keeps serving; `during`
// runs every 100 ms.
inline WrkFigures runWrk(
    const QStringList& load, const QString& url, const std::function<void()>& during = {})
{
    WrkFigures figures;
    QProcess wrk;
    QEventLoop loop;
    QObject::connect(
        &wrk, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QTimer tick;
    if (during)
        QObject::connect(&tick, &QTimer::timeout, &tick, during);
    wrk.start(QStringLiteral("wrk"), load + QStringList { url });
    if (!wrk.waitForStarted())
        return figures;
    tick.start(100);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const QString output = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    const auto total
        = QRegularExpression(QStringLiteral("(\\d+) requests in ([0-9.]+)(ms|s|m)")).match(output);
    if (total.hasMatch()) {
        figures.requests = total.captured(1).toLongLong();
        const double amount = total.captured(2).toDouble();
        const QString unit = total.captured(3);
        figures.seconds = unit == QLatin1String("ms") ? amount / 1000
            : unit == QLatin1String("m")              ? amount * 60
                                                      : amount;
    }
    const auto bad = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses: (\\d+)")).match(output);
    if (bad.hasMatch())
        figures.notOk = bad.captured(1).toLongLong();
    const auto errors = QRegularExpression(QStringLiteral("Socket errors: ([^\\n]*)")).match(output);
    if (errors.hasMatch())
        figures.errors = errors.captured(1).trimmed();
    return figures;
}

inline bool waitForListener(quint16 port)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// One GET over a fresh connection with a blocking socket: the whole answer,
// or empty. For checks before measuring, not while a server in this thread must serve.
inline QByteArray fetchOnce(quint16 port, const QByteArray& target)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write("GET " + target + " HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

// nginx with one worker serving `jpeg` as /frame.jpg from a temporary folder,
// configured as Debian ships it for static files (sendfile, tcp_nopush), with
// its open file cache on: the station answers from memory, so its peer does
// not open the file again for every request.
class StaticNginx {
public:
    bool start(const QByteArray& jpeg)
    {
        port = freePort();
        const QString root = directory.path();
        QFile frame(directory.filePath(QStringLiteral("frame.jpg")));
        if (!frame.open(QIODevice::WriteOnly) || frame.write(jpeg) != jpeg.size())
            return false;
        frame.close();
        // Started as root, nginx's worker would run as nobody, who may not
        // reach a private temporary folder: it runs as this user instead.
        const QString user = ::geteuid() == 0
            ? QStringLiteral("user %1;\n").arg(QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name))
            : QString();
        const QString config = user
            + QStringLiteral(
                "daemon off;\nmaster_process on;\nworker_processes 1;\nworker_rlimit_nofile 4096;\n"
                "pid %1/nginx.pid;\nerror_log %1/error.log;\n"
                "events { worker_connections 2048; }\n"
                "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  keepalive_requests "
                "100000000;\n"
                "  open_file_cache max=16 inactive=60s;\n  open_file_cache_valid 60s;\n"
                "  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n  fastcgi_temp_path "
                "%1/fastcgi;\n"
                "  uwsgi_temp_path %1/uwsgi;\n  scgi_temp_path %1/scgi;\n"
                "  server { listen 127.0.0.1:%2; root %1; location / { } }\n}\n")
                  .arg(root)
                  .arg(port);
        QFile file(directory.filePath(QStringLiteral("nginx.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
            return false;
        file.close();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("nginx"), { "-p", root, "-c", file.fileName() });
        if (!process.waitForStarted() || !waitForListener(port))
            return false;
        // The reference must serve the same bytes, not an error page.
        const QByteArray answer = fetchOnce(port, "/frame.jpg");
        return answer.startsWith("HTTP/1.1 200 ") && answer.endsWith(jpeg);
    }
    ~StaticNginx()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/frame.jpg").arg(port); }
    quint16 listenPort() const { return port; }
    QString log()
    {
        QFile errors(directory.filePath(QStringLiteral("error.log")));
        errors.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(process.readAll() + errors.readAll());
    }

private:
    QTemporaryDir directory;
    QProcess process;
    quint16 port = 0;
};

// `count` connections on their own thread that each send the start of a
// request head and never the rest; one the server closes is opened again at
// once, so the crowd stays at its size, as an attacker's would.
class SlowCrowd {
public:
    SlowCrowd(quint16 port, int count)
        : port(port)
        , count(count)
        , worker([this] { run(); })
    {
    }
    ~SlowCrowd()
    {
        stopping = true;
        worker.join();
    }
    // Connections that have sent their partial head and are still open.
    int waiting() const { return sentHeads.load(); }
    qint64 reopened() const { return reopens.load(); }

private:
    const quint16 port;
    const int count;
    std::atomic<bool> stopping { false };
    std::atomic<int> sentHeads { 0 };
    std::atomic<qint64> reopens { 0 };
    std::thread worker;
    int epoll = -1;
    // By descriptor: -1 not the crowd's, 0 connecting, 1 partial head sent.
    std::vector<signed char> state;

    void open()
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (static_cast<std::size_t>(socket) >= state.size())
            state.resize(static_cast<std::size_t>(socket) + 1, -1);
        state[static_cast<std::size_t>(socket)] = 0;
        epoll_event event {};
        event.events = EPOLLOUT | EPOLLIN;
        event.data.fd = socket;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, socket, &event);
    }
    void ready(int socket, quint32 events)
    {
        signed char& sent = state[static_cast<std::size_t>(socket)];
        if (sent == 0 && (events & EPOLLOUT) && !(events & (EPOLLERR | EPOLLHUP))) {
            static const char partial[] = "GET / HTTP/1.1\r\nHost: slow\r\nX-Never: ending";
            if (::send(socket, partial, sizeof partial - 1, MSG_NOSIGNAL) > 0) {
                sent = 1;
                ++sentHeads;
                epoll_event event {};
                event.events = EPOLLIN;
                event.data.fd = socket;
                ::epoll_ctl(epoll, EPOLL_CTL_MOD, socket, &event);
                return;
            }
        }
        char buffer[512];
        const bool gone = (events & (EPOLLERR | EPOLLHUP)) || [&] {
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }();
        if (gone) {
            if (sent == 1)
                --sentHeads;
            sent = -1;
            ::close(socket);
            ++reopens;
            open();
        }
    }
    void run()
    {
        epoll = ::epoll_create1(EPOLL_CLOEXEC);
        for (int i = 0; i < count; ++i)
            open();
        epoll_event events[256];
        while (!stopping) {
            const int ready = ::epoll_wait(epoll, events, 256, 50);
            for (int i = 0; i < ready; ++i)
                this->ready(events[i].data.fd, events[i].events);
        }
        ::close(epoll);
        for (std::size_t socket = 0; socket < state.size(); ++socket) {
            if (state[socket] >= 0)
                ::close(static_cast<int>(socket));
        }
        sentHeads = 0;
    }
};

// Times one ordinary request over a fresh connection, on a thread of its own:
// from the start of the connect to the whole "OK" answer, or a negative figure.
inline double timeProbe(quint16 port, const QByteArray& target)
{
    const auto start = std::chrono::steady_clock::now();
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit { 5, 0 };
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    double elapsed = -1;
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: probe\r\n\r\n";
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::send(socket, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL)
            == request.size()) {
        QByteArray answer;
        char buffer[1024];
        ssize_t got = 0;
        while (!answer.endsWith("\r\n\r\nOK") && (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<int>(got));
        if (answer.startsWith("HTTP/1.1 200 ") && answer.endsWith("\r\n\r\nOK"))
            elapsed
                = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(socket);
    return elapsed;
}

} // namespace LoadPeers
