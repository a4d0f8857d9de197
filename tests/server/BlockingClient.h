#pragma once
// A mobile app without an event loop, for many clients on threads of their own (load tests
// and the benchmarks): one request on a new loopback connection, the bytes until the server
// closes it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace orv::test {

// False when the connection failed, was reset or timed out (limitSeconds per wait).
inline bool Exchange(std::uint16_t port, const std::string& frame, std::string& answer, int limitSeconds = 30) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    timeval limit{limitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    for (std::size_t sent = 0; ok && sent < frame.size();) {
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        ok = n > 0;
        if (ok) sent += static_cast<std::size_t>(n);
    }
    answer.clear();
    char buf[65536];
    while (ok) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) break;
        ok = n > 0;
        if (ok) answer.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

// One whole frame: the answer ends with the end marker and holds no other.
inline bool OneFrame(const std::string& answer) {
    return answer.size() >= 5 && answer.find("<EOF>") == answer.size() - 5;
}

}  // namespace orv::test
