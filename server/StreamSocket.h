#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include <QAbstractSocket>
#include <QObject>
#include <QString>

struct sockaddr_storage;

namespace orv {

class SocketPoller;

// A peer's address as text: dotted for IPv4 (also when it came over IPv6), "" for none.
std::string AddressText(const sockaddr_storage& address);

// One TCP connection of the socket array, on its thread's SocketPoller: an accepted
// connection or one the server makes. It does the little the engine needs (read what has
// come, send a frame, close once it is out) with a few system calls a connection: a
// QTcpSocket sets up an engine, two buffers and several calls for options and addresses,
// which at a thousand short connections a second was a large share of the server's time.
//
// The signals keep QTcpSocket's meaning: readyRead when bytes have come, bytesWritten once
// bytes have left (always from the event loop, never from inside Write), disconnected when the
// peer has closed, errorOccurred on a failure (a peer's reset reads as RemoteHostClosedError,
// followed by disconnected), connected when an outgoing connection is made.
class StreamSocket : public QObject {
    Q_OBJECT
public:
    explicit StreamSocket(QObject* parent = nullptr);
    ~StreamSocket() override;  // an open connection is dropped at once

    // Takes a connection ListenSocket has accepted: non-blocking already, its peer known.
    void AdoptAccepted(qintptr descriptor, std::string peerIP);
    // Connects to an IPv4 address or a host name, without waiting: connected or
    // errorOccurred follows from the event loop.
    void ConnectTo(const QString& host, std::uint16_t port);

    QAbstractSocket::SocketState state() const { return state_; }
    // The peer's address as text, read once when the connection was taken or made.
    const std::string& PeerIP() const { return peerIP_; }
    std::string ErrorString() const { return error_; }

    // What has come and not yet been taken.
    std::string ReadAll();
    // Sends the bytes or keeps what the connection cannot take yet; the size on success, -1
    // when the socket is not connected. A send that fails later is reported by errorOccurred.
    // closeFollows: the owner closes the connection once the bytes have left, so their last
    // packet may wait for the close and leave with it (the peer is woken once, for the answer
    // and the end together); if bytesWritten is handled without closing, it leaves then.
    std::int64_t Write(std::string bytes, bool closeFollows = false);
    std::int64_t BytesToWrite() const { return static_cast<std::int64_t>(outbox_.size() - sent_); }

    // While paused nothing more is read from the connection: the peer's bytes wait in the
    // kernel, and its sends stall once the window is full.
    void PauseReading(bool paused);

    // Closes once every byte written has left; abort closes at once and drops them.
    void disconnectFromHost();
    void abort();

    // Who takes the connection's events by a plain call instead of the signals, with the key it
    // gave: the server, whose thousand short connections a second each made and undid five
    // signal connections. Null gives the events back to the signals.
    class Owner {
    public:
        virtual void SocketReadyRead(StreamSocket& socket, int key) = 0;
        virtual void SocketBytesWritten(StreamSocket& socket, int key, qint64 bytes) = 0;
        virtual void SocketConnected(StreamSocket& socket, int key) = 0;
        virtual void SocketDisconnected(StreamSocket& socket, int key) = 0;
        virtual void SocketError(StreamSocket& socket, int key, QAbstractSocket::SocketError error) = 0;

    protected:
        ~Owner() = default;
    };
    void SetOwner(Owner* owner, int key = 0) {
        owner_ = owner;
        ownerKey_ = key;
    }

signals:
    void readyRead();
    void bytesWritten(qint64 bytes);
    void connected();
    void disconnected();
    void errorOccurred(QAbstractSocket::SocketError error);

private:
    friend class SocketPoller;
    void Attach(int fd);
    // What the poller is to report: readable, writable.
    void Watch(bool read, bool write);
    void OnReadable();
    void OnWritable();
    void FinishConnect();
    void ConnectToAddress(std::uint32_t ipv4, std::uint16_t port);
    // Sends from the outbox until it is empty or the connection is full; the error number of
    // a failure, else 0.
    int Flush();
    void ReportWritten();
    void Fail(int err, bool connecting);
    void CloseNow();
    // An event to the owner, or else as the signal.
    template <class... Args>
    void Tell(void (Owner::*call)(StreamSocket&, int, Args...), void (StreamSocket::*signal)(Args...),
              std::type_identity_t<Args>... args);

    int fd_ = -1;
    QAbstractSocket::SocketState state_ = QAbstractSocket::UnconnectedState;
    std::shared_ptr<SocketPoller> poller_;
    std::uint64_t pollKey_ = 0;
    bool reading_ = false, writing_ = false;
    bool readPaused_ = false;
    std::string inbox_;
    std::string outbox_;
    std::size_t sent_ = 0;        // bytes of the outbox already sent
    std::int64_t unreported_ = 0;  // sent, bytesWritten not yet emitted
    bool reportPosted_ = false;
    bool closing_ = false;     // close once the outbox is empty
    bool peerClosed_ = false;  // ... and then tell that the peer has gone
    bool holdLast_ = false;    // the last packet waits for the close (MSG_MORE)
    std::string peerIP_;
    std::string error_;
    int lookupID_ = -1;
    Owner* owner_ = nullptr;
    int ownerKey_ = 0;
};

}  // namespace orv
