#include "StreamSocket.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>

#include "SocketPoller.h"

namespace orv {

namespace {

struct Failure {
    QAbstractSocket::SocketError error;
    const char* text;
};

// The errors a connection meets, under the names and texts QTcpSocket gives them.
Failure Describe(int err) {
    switch (err) {
    case ECONNREFUSED: return {QAbstractSocket::ConnectionRefusedError, "Connection refused"};
    case ECONNRESET:
    case EPIPE: return {QAbstractSocket::RemoteHostClosedError, "The remote host closed the connection"};
    case ETIMEDOUT: return {QAbstractSocket::SocketTimeoutError, "Connection timed out"};
    case ENETUNREACH: return {QAbstractSocket::NetworkError, "Network unreachable"};
    case EHOSTUNREACH: return {QAbstractSocket::NetworkError, "Host unreachable"};
    case EACCES:
    case EPERM: return {QAbstractSocket::SocketAccessError, "Permission denied"};
    case EADDRNOTAVAIL: return {QAbstractSocket::SocketAddressNotAvailableError, "The address is not available"};
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM: return {QAbstractSocket::SocketResourceError, "Insufficient resources"};
    default: return {QAbstractSocket::UnknownSocketError, nullptr};
    }
}

}  // namespace

namespace {

// An IPv4 address in dots.
std::string Dotted(const void* address) {
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, address, text, sizeof text) ? text : "";
}

}  // namespace

std::string AddressText(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        return Dotted(&v4.sin_addr);
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) return Dotted(&v6.sin6_addr.s6_addr[12]);  // an IPv4 peer on a dual-stack socket
        char text[INET6_ADDRSTRLEN] = {};
        return inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) ? text : "";
    }
    return {};
}

template <class... Args>
void StreamSocket::Tell(void (Owner::*call)(StreamSocket&, int, Args...), void (StreamSocket::*signal)(Args...),
                        std::type_identity_t<Args>... args) {
    if (owner_) (owner_->*call)(*this, ownerKey_, args...);
    else (this->*signal)(args...);
}

StreamSocket::StreamSocket(QObject* parent) : QObject(parent) {}

StreamSocket::~StreamSocket() { CloseNow(); }

void StreamSocket::Attach(int fd) {
    fd_ = fd;
    if (!poller_) poller_ = SocketPoller::OfThisThread();
    pollKey_ = poller_->Add(this, fd);
}

void StreamSocket::Watch(bool read, bool write) {
    reading_ = read;
    writing_ = write;
    const int err = poller_ && pollKey_ ? poller_->Watch(pollKey_, read && !readPaused_, write) : 0;
    // A connection the poller cannot watch would wait without a word for ever: it fails
    // instead, told from the event loop as any failure is (the caller is in the middle of its
    // work, and an owner may not be set yet).
    if (err != 0)
        QMetaObject::invokeMethod(
            this, [this, err] {
                if (fd_ >= 0) Fail(err, state_ == QAbstractSocket::ConnectingState);
            },
            Qt::QueuedConnection);
}

void StreamSocket::PauseReading(bool paused) {
    if (readPaused_ == paused) return;
    readPaused_ = paused;
    Watch(reading_, writing_);
}

void StreamSocket::AdoptAccepted(qintptr descriptor, std::string peerIP) {
    peerIP_ = std::move(peerIP);
    state_ = QAbstractSocket::ConnectedState;
    Attach(static_cast<int>(descriptor));
    Watch(true, false);
}

void StreamSocket::ConnectTo(const QString& host, std::uint16_t port) {
    if (state_ != QAbstractSocket::UnconnectedState) return;
    QHostAddress address;
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv4Protocol) {
        ConnectToAddress(address.toIPv4Address(), port);
        return;
    }
    state_ = QAbstractSocket::HostLookupState;
    lookupID_ = QHostInfo::lookupHost(host, this, [this, port](const QHostInfo& info) {
        lookupID_ = -1;
        if (state_ != QAbstractSocket::HostLookupState) return;  // given up meanwhile
        state_ = QAbstractSocket::UnconnectedState;
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                ConnectToAddress(a.toIPv4Address(), port);
                return;
            }
        error_ = "Host not found";
        Tell(&Owner::SocketError, &StreamSocket::errorOccurred, QAbstractSocket::HostNotFoundError);
    });
}

void StreamSocket::ConnectToAddress(std::uint32_t ipv4, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(ipv4);
    peerIP_ = Dotted(&to.sin_addr);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) err = errno;
    state_ = QAbstractSocket::ConnectingState;
    if (fd >= 0) Attach(fd);
    // The outcome is told from the event loop, as for a connection that takes its time.
    if (err == 0 || err == EINPROGRESS) {
        Watch(false, true);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, err] {
            if (state_ == QAbstractSocket::ConnectingState) Fail(err, true);
        },
        Qt::QueuedConnection);
}

void StreamSocket::FinishConnect() {
    int err = 0;
    socklen_t length = sizeof err;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &length) != 0) err = errno;
    if (err != 0) {
        Fail(err, true);
        return;
    }
    state_ = QAbstractSocket::ConnectedState;
    Watch(true, false);
    Tell(&Owner::SocketConnected, &StreamSocket::connected);
}

void StreamSocket::OnReadable() {
    bool ended = false;
    int err = 0;
    char chunk[64 * 1024];
    // One pass takes at most this much: a peer that sends as fast as we read is handed on in
    // pieces (the poller reports it again), so its buffer is checked between them and the other
    // connections get their turn.
    constexpr std::size_t kPassBudget = 1u << 20;
    for (std::size_t taken = 0;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            inbox_.append(chunk, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
            if (static_cast<std::size_t>(n) < sizeof chunk || taken >= kPassBudget) break;  // all there was, most likely
            continue;
        }
        if (n == 0) ended = true;
        else if (errno == EINTR) continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK) err = errno;
        break;
    }
    if (!inbox_.empty()) {
        // Whoever reads may run a nested event loop (a message box) in which this socket is
        // closed and deleted: nothing of it is touched after that.
        const QPointer<StreamSocket> alive(this);
        Tell(&Owner::SocketReadyRead, &StreamSocket::readyRead);
        if (!alive || fd_ < 0) return;  // closed, or gone, by whoever read
    }
    if (err != 0) {
        Fail(err, false);
        return;
    }
    if (!ended) return;
    // The peer has closed: what is still to be sent goes first, then the connection closes.
    Watch(false, writing_);
    closing_ = true;
    peerClosed_ = true;
    if (sent_ == outbox_.size()) {
        CloseNow();
        Tell(&Owner::SocketDisconnected, &StreamSocket::disconnected);
    }
}

std::string StreamSocket::ReadAll() {
    std::string taken;
    taken.swap(inbox_);
    return taken;
}

std::int64_t StreamSocket::Write(std::string bytes, bool closeFollows) {
    if (fd_ < 0 || state_ != QAbstractSocket::ConnectedState) {
        error_ = "Socket is not connected";
        return -1;
    }
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size == 0) return 0;
    holdLast_ = closeFollows;
    if (sent_ == outbox_.size()) {
        outbox_ = std::move(bytes);
        sent_ = 0;
    } else {
        outbox_ += bytes;
    }
    const int err = Flush();
    // Whatever happened is told from the event loop: the caller is in the middle of its work.
    if (err != 0) QMetaObject::invokeMethod(this, [this, err] { Fail(err, false); }, Qt::QueuedConnection);
    else if (unreported_ > 0 && !reportPosted_) {
        reportPosted_ = true;
        QMetaObject::invokeMethod(this, &StreamSocket::ReportWritten, Qt::QueuedConnection);
    }
    return size;
}

int StreamSocket::Flush() {
    while (sent_ < outbox_.size()) {
        const ssize_t n =
            ::send(fd_, outbox_.data() + sent_, outbox_.size() - sent_, MSG_NOSIGNAL | (holdLast_ ? MSG_MORE : 0));
        if (n > 0) {
            sent_ += static_cast<std::size_t>(n);
            unreported_ += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return n < 0 ? errno : EPIPE;
    }
    const bool done = sent_ == outbox_.size();
    if (done) {
        outbox_.clear();
        sent_ = 0;
    }
    if (writing_ != !done) Watch(reading_, !done);
    return 0;
}

void StreamSocket::OnWritable() {
    if (state_ == QAbstractSocket::ConnectingState) {
        FinishConnect();
        return;
    }
    const int err = Flush();
    if (err != 0) {
        Fail(err, false);
        return;
    }
    ReportWritten();
}

void StreamSocket::ReportWritten() {
    reportPosted_ = false;
    const std::int64_t n = unreported_;
    unreported_ = 0;
    if (n > 0 && fd_ >= 0) {
        const QPointer<StreamSocket> alive(this);
        Tell(&Owner::SocketBytesWritten, &StreamSocket::bytesWritten, n);
        if (!alive || fd_ < 0) return;
    }
    if (holdLast_ && !closing_) {
        // No close after all: the held packet leaves now.
        holdLast_ = false;
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    if (!closing_ || sent_ != outbox_.size()) return;
    const bool peerClosed = peerClosed_;
    CloseNow();
    if (peerClosed) Tell(&Owner::SocketDisconnected, &StreamSocket::disconnected);
}

void StreamSocket::Fail(int err, bool connecting) {
    if (fd_ < 0 && !connecting) return;  // already closed
    const Failure f = Describe(err);
    error_ = f.text ? f.text : std::strerror(err);
    const bool wasConnected = !connecting && state_ != QAbstractSocket::UnconnectedState;
    CloseNow();
    const QPointer<StreamSocket> alive(this);
    Tell(&Owner::SocketError, &StreamSocket::errorOccurred, f.error);
    if (alive && wasConnected) Tell(&Owner::SocketDisconnected, &StreamSocket::disconnected);
}

void StreamSocket::disconnectFromHost() {
    if (fd_ < 0) return;
    if (sent_ == outbox_.size() || state_ != QAbstractSocket::ConnectedState) {
        CloseNow();
        return;
    }
    closing_ = true;
    state_ = QAbstractSocket::ClosingState;
    Watch(false, writing_);
}

void StreamSocket::abort() { CloseNow(); }

void StreamSocket::CloseNow() {
    if (lookupID_ >= 0) QHostInfo::abortHostLookup(lookupID_);
    lookupID_ = -1;
    // Off the poller before the descriptor goes (the poller itself is held until the object
    // goes: this may run inside its own report).
    if (poller_ && pollKey_) poller_->Remove(pollKey_);
    pollKey_ = 0;
    reading_ = writing_ = false;
    // A held packet leaves with an orderly end first: closing with unread input would reset
    // the connection, and a reset drops what has not left yet.
    if (fd_ >= 0 && holdLast_) ::shutdown(fd_, SHUT_WR);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    holdLast_ = false;
    state_ = QAbstractSocket::UnconnectedState;
    outbox_.clear();
    outbox_.shrink_to_fit();
    sent_ = 0;
    closing_ = false;
    peerClosed_ = false;
}

}  // namespace orv
