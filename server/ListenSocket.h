#pragma once
#include <QTcpServer>

namespace orv {

// Index 0 of the socket array: hands every offered connection to the engine before anything
// is read from or sent to it, so that a blocked peer gets no connection of its own.
class ListenSocket : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

signals:
    void ConnectionRequest(qintptr requestID);

protected:
    void incomingConnection(qintptr socketDescriptor) override { emit ConnectionRequest(socketDescriptor); }
};

}  // namespace orv
