/*
 * Answers STUN binding requests over UDP from one worker thread, which first moves itself into the
 * named network namespace. start() launches that thread and blocks on a future until
 * bindInNamespace() has delivered an empty text or a reason; after an empty one the same thread
 * goes on into serve(). The destructor ends the loop through an atomic flag. The socket needs no
 * lock: the worker sets it before the future is fulfilled, and it is closed after the join.
 */
#include "StunResponder.h"

#include <QHostAddress>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr quint32 magicCookie = 0x2112A442u;
constexpr quint16 bindingRequest = 0x0001;
constexpr quint16 bindingSuccess = 0x0101;
constexpr quint16 xorMappedAddress = 0x0020;
constexpr int headerSize = 20;
// Bounds how long the destructor waits in join(): a silent serve() looks at the stop flag again
// after at most 100 ms.
constexpr int pollMs = 100;

quint16 read16(const unsigned char* data)
{
    return quint16((data[0] << 8) | data[1]);
}
quint32 read32(const unsigned char* data)
{
    return (quint32(read16(data)) << 16) | read16(data + 2);
}
void write16(unsigned char* data, quint16 value)
{
    data[0] = value >> 8;
    data[1] = value & 0xff;
}
void write32(unsigned char* data, quint32 value)
{
    write16(data, quint16(value >> 16));
    write16(data + 2, quint16(value & 0xffff));
}

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

StunResponder::StunResponder(
    const QString& networkNamespace, const QString& listenAddress, quint16 port, const QString& mappedAddress)
    : networkNamespace(networkNamespace)
    , listenAddress(listenAddress)
    , port(port)
    , mappedAddress(mappedAddress)
{
}

StunResponder::~StunResponder()
{
    // serve() leaves its loop only on this flag, so it is set before the join. The socket is
    // closed last, because the worker polls it until then.
    stopping = true;
    if (worker.joinable())
        worker.join();
    if (socketFd >= 0)
        ::close(socketFd);
}

bool StunResponder::start(QString* error)
{
    // Checked before a thread exists, because the answer has room for a 32-bit address only.
    if (QHostAddress(mappedAddress).protocol() != QAbstractSocket::IPv4Protocol) {
        *error = QStringLiteral("not an IPv4 address: %1").arg(mappedAddress);
        return false;
    }
    std::promise<QString> bound;
    std::future<QString> outcome = bound.get_future();
    // Only this thread enters the namespace: the socket stays there after.
    worker = std::thread([this, &bound] {
        const QString reason = bindInNamespace();
        const bool ok = reason.isEmpty();
        // Releases start(). After a failure the thread ends here and stays joinable for the
        // destructor.
        bound.set_value(reason);
        if (ok)
            serve();
    });
    *error = outcome.get();
    return error->isEmpty();
}

QString StunResponder::bindInNamespace()
{
    const QByteArray path = QStringLiteral("/run/netns/%1").arg(networkNamespace).toLocal8Bit();
    const int namespaceFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (namespaceFd < 0)
        return systemError("cannot open the network namespace");
    const int entered = ::setns(namespaceFd, CLONE_NEWNET);
    ::close(namespaceFd);
    if (entered != 0)
        return systemError("cannot enter the network namespace");
    socketFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return systemError("cannot make a UDP socket");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(QHostAddress(listenAddress).toIPv4Address());
    if (::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return systemError("cannot bind the STUN port");
    return {};
}

void StunResponder::serve()
{
    const quint32 mapped = QHostAddress(mappedAddress).toIPv4Address();
    while (!stopping) {
        pollfd ready { socketFd, POLLIN, 0 };
        if (::poll(&ready, 1, pollMs) <= 0)
            continue;
        unsigned char request[1500];
        sockaddr_in from {};
        socklen_t fromSize = sizeof from;
        const ssize_t size
            = ::recvfrom(socketFd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        // The size test comes first, so the header is read only when 20 bytes have arrived; it
        // also drops the -1 of a failed receive.
        if (size < headerSize || read16(request) != bindingRequest || read32(request + 4) != magicCookie)
            continue;
        // Change requests are not honoured: the lab's WAN side filters nothing.
        unsigned char answer[headerSize + 12] {};
        write16(answer, bindingSuccess);
        // The length leaves out the 20-byte header: 4 bytes of attribute header plus 8 of value.
        write16(answer + 2, 12);
        // Echoes the cookie and the 12-byte transaction id, by which the asker matches the answer
        // to its request.
        std::memcpy(answer + 4, request + 4, 16);
        write16(answer + headerSize, xorMappedAddress);
        write16(answer + headerSize + 2, 8);
        answer[headerSize + 5] = 0x01;
        // Port and address travel XORed with the cookie: port 5000 is 0x1388, and with 0x2112 it
        // goes out as 0x329A.
        write16(answer + headerSize + 6, quint16(ntohs(from.sin_port) ^ (magicCookie >> 16)));
        write32(answer + headerSize + 8, mapped ^ magicCookie);
        if (::sendto(socketFd, answer, sizeof answer, 0, reinterpret_cast<const sockaddr*>(&from), fromSize)
            > 0)
            ++answers;
    }
}
