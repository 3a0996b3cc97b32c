// A blocking TCP socket connected to 127.0.0.1, for peers that control
// exactly what they send and what they read. Header-only, so the benchmarks
// use it too.
#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LoopbackSocket {
// A new socket connected to `port`: its descriptor, which the caller closes,
// or -1 when it did not connect. A small receive buffer (`receiveBufferBytes`
// when above 0) keeps what the kernel takes from the server small.
inline int connectTo(quint16 port, int receiveBufferBytes = 0)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    if (receiveBufferBytes > 0)
        ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes it from the listening queue, taken or not.
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}
} // namespace LoopbackSocket
