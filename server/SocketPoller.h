#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <QObject>

class QSocketNotifier;

namespace orv {

class StreamSocket;

// The connections of one thread on one epoll descriptor, which a single notifier watches on
// the thread's event loop. Qt's loop polls every notifier it has at every pass and walks
// them all to find the ready ones; with a notifier per connection, a thousand open
// connections made every request pay for the other 999. Here a pass asks the kernel for the
// ready connections only, and a connection costs no notifier of its own.
//
// Readiness is level-triggered and told as Qt's notifiers tell it: readable on input, a
// hang-up or an error; writable when the connection takes bytes, on an error or a hang-up.
class SocketPoller : public QObject {
    Q_OBJECT
public:
    // The calling thread's poller, made on first use; it lives while anyone holds it.
    static std::shared_ptr<SocketPoller> OfThisThread();
    ~SocketPoller() override;

    // A connection's descriptor: watched for nothing yet. Returns its key.
    std::uint64_t Add(StreamSocket* socket, int fd);
    // What the connection waits for; for nothing, the kernel stops reporting it at all.
    // Returns 0, or the error number when the kernel does not take the change (the poller
    // could not be made, or the descriptor cannot be watched): nothing would ever be reported
    // for the connection then.
    int Watch(std::uint64_t key, bool read, bool write);
    // Before the descriptor closes: off the kernel's set. Closing alone would not do it while
    // another descriptor of the same connection is open somewhere.
    void Remove(std::uint64_t key);

private:
    SocketPoller();
    void Dispatch();

    struct Entry {
        StreamSocket* socket;
        int fd;
        std::uint32_t events;  // as registered; 0: not registered
    };
    int epoll_ = -1;
    int createError_ = 0;  // why epoll_ could not be made
    QSocketNotifier* notifier_ = nullptr;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::uint64_t nextKey_ = 1;
};

}  // namespace orv
