#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QTcpServer>

class QSocketNotifier;
class QTimer;

namespace orv {

class SocketPoller;

// Index 0 of the socket array: hands every offered connection to the engine before anything
// is read from or sent to it, so that a blocked peer gets no connection of its own.
//
// QTcpServer opens the port (its errors keep their numbers and texts); the connections are
// taken here, each in one call that also makes it non-blocking and gives the peer's address,
// where QTcpServer and QTcpSocket between them spend three more calls a connection.
class ListenSocket : public QObject {
    Q_OBJECT
public:
    explicit ListenSocket(QObject* parent = nullptr);
    ~ListenSocket() override;

    bool listen(const QHostAddress& address, quint16 port);
    void close();
    bool isListening() const { return server_.isListening(); }
    quint16 serverPort() const { return server_.serverPort(); }
    void setListenBacklogSize(int size) { server_.setListenBacklogSize(size); }
    QAbstractSocket::SocketError serverError() const { return error_ ? *error_ : server_.serverError(); }
    QString errorString() const { return error_ ? errorText_ : server_.errorString(); }
    // Offered connections wait in the kernel's queue meanwhile.
    void pauseAccepting();
    void resumeAccepting();

    // While ConnectionRequest is handled: the offered connection's peer address.
    const std::string& OfferedIP() const { return offeredIP_; }

signals:
    // A new connection, already non-blocking; its descriptor belongs to whoever takes it.
    void ConnectionRequest(qintptr requestID);
    void acceptError(QAbstractSocket::SocketError error);

private:
    void OnReadable();
    void Arm();

    QTcpServer server_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* rest_;  // after running out of descriptors or memory: a pause before trying again
    bool paused_ = false;
    std::optional<QAbstractSocket::SocketError> error_;
    QString errorText_;
    std::string offeredIP_;
    // Held while listening, so that the connections' poller outlives each of them.
    std::shared_ptr<SocketPoller> poller_;
};

}  // namespace orv
