#include "SocketPoller.h"

#include <cerrno>

#include <sys/epoll.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "StreamSocket.h"

namespace orv {

namespace {

thread_local std::weak_ptr<SocketPoller> threadPoller;

constexpr int kEventsPerPass = 256;  // more stay ready and are taken at the next pass

}  // namespace

std::shared_ptr<SocketPoller> SocketPoller::OfThisThread() {
    std::shared_ptr<SocketPoller> poller = threadPoller.lock();
    if (!poller) {
        poller.reset(new SocketPoller);
        threadPoller = poller;
    }
    return poller;
}

SocketPoller::SocketPoller() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (epoll_ < 0) {
        createError_ = errno;  // every connection fails with it when it is first watched
        return;
    }
    notifier_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SocketPoller::Dispatch);
}

SocketPoller::~SocketPoller() {
    if (epoll_ < 0) return;
    notifier_->setEnabled(false);
    ::close(epoll_);
}

std::uint64_t SocketPoller::Add(StreamSocket* socket, int fd) {
    const std::uint64_t key = nextKey_++;
    entries_.emplace(key, Entry{socket, fd, 0});
    return key;
}

int SocketPoller::Watch(std::uint64_t key, bool read, bool write) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    Entry& e = it->second;
    const std::uint32_t events = (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u);
    if (events == e.events) return 0;
    if (epoll_ < 0) return createError_;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = key;
    // Off the list when nothing is wanted: a hang-up or error would be reported regardless.
    const int op = e.events == 0 ? EPOLL_CTL_ADD : events == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    if (::epoll_ctl(epoll_, op, e.fd, &ev) != 0 && op != EPOLL_CTL_DEL) return errno;
    e.events = events;
    return 0;
}

void SocketPoller::Remove(std::uint64_t key) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return;
    if (it->second.events != 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    entries_.erase(it);
}

void SocketPoller::Dispatch() {
    // A handler may drop the last connection, and with it the last hold on this poller.
    const std::shared_ptr<SocketPoller> keep = threadPoller.lock();
    epoll_event events[kEventsPerPass];
    const int n = ::epoll_wait(epoll_, events, kEventsPerPass, 0);
    for (int i = 0; i < n; ++i) {
        const std::uint64_t key = events[i].data.u64;
        const std::uint32_t got = events[i].events;
        // Each connection is looked up afresh: an earlier one's handler may have closed it.
        auto it = entries_.find(key);
        if (it == entries_.end()) continue;
        if ((it->second.events & EPOLLIN) && (got & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
            it->second.socket->OnReadable();
            it = entries_.find(key);
            if (it == entries_.end()) continue;
        }
        if ((it->second.events & EPOLLOUT) && (got & (EPOLLOUT | EPOLLHUP | EPOLLERR))) it->second.socket->OnWritable();
    }
}

}  // namespace orv
