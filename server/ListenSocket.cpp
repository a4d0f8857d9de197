#include "ListenSocket.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>

#include <QSocketNotifier>
#include <QTimer>

#include "SocketPoller.h"
#include "StreamSocket.h"

namespace orv {

namespace {

constexpr int kRestMs = 100;

}  // namespace

ListenSocket::ListenSocket(QObject* parent) : QObject(parent), rest_(new QTimer(this)) {
    rest_->setSingleShot(true);
    connect(rest_, &QTimer::timeout, this, &ListenSocket::Arm);
}

ListenSocket::~ListenSocket() { close(); }

bool ListenSocket::listen(const QHostAddress& address, quint16 port) {
    close();
    error_.reset();
    if (!server_.listen(address, port)) return false;
    server_.pauseAccepting();  // the connections are taken here
    poller_ = SocketPoller::OfThisThread();
    notifier_ = new QSocketNotifier(server_.socketDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ListenSocket::OnReadable);
    Arm();
    return true;
}

void ListenSocket::close() {
    if (notifier_) {
        // Off before its descriptor goes, and deleted from the event loop: this may run while
        // its own signal is being handled (a message box's loop inside a connection's work).
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    rest_->stop();
    server_.close();
    poller_.reset();
}

void ListenSocket::pauseAccepting() {
    paused_ = true;
    Arm();
}

void ListenSocket::resumeAccepting() {
    paused_ = false;
    Arm();
}

void ListenSocket::Arm() {
    if (notifier_) notifier_->setEnabled(!paused_ && !rest_->isActive());
}

void ListenSocket::OnReadable() {
    const int listening = static_cast<int>(server_.socketDescriptor());
    // All that wait, as QTcpServer takes them; each is handed on before the next is taken.
    while (notifier_ && notifier_->isEnabled()) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == EINTR || err == ECONNABORTED || err == EPROTO) continue;  // that one is gone; go on
            if (err == EAGAIN || err == EWOULDBLOCK) return;
            // Out of descriptors or memory: the queue waits a moment rather than the loop
            // spinning on it; accepting goes on by itself.
            error_ = (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM)
                         ? QAbstractSocket::SocketResourceError
                         : QAbstractSocket::UnknownSocketError;
            errorText_ = QString::fromLocal8Bit(std::strerror(err));
            rest_->start(kRestMs);
            Arm();
            emit acceptError(*error_);
            return;
        }
        offeredIP_ = AddressText(peer);
        emit ConnectionRequest(fd);
    }
}

}  // namespace orv
