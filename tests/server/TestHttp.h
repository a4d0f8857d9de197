/*
 * A minimal HTTP responder on a free loopback port for the app-version download: each request is
 * answered with status, a Content-Length and body, then the connection is closed. The request
 * target of each request is appended to targets, and tests may change status, body or
 * contentLength between requests.
 */
#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>
#include <vector>

namespace orv::test {

// A web server on loopback answering every GET with one status and body.
class TestHttp {
public:
    TestHttp() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* peer = server_.nextPendingConnection()) {
                QObject::connect(peer, &QTcpSocket::readyRead, [this, peer] {
                    request_ += peer->readAll().toStdString();
                    // Bytes are gathered until the header terminator; anything after it is not
                    // read as a request body.
                    if (request_.find("\r\n\r\n") == std::string::npos) return;
                    // The target is the text between the first four bytes and the next space, e.g.
                    // "GET /app/x HTTP/1.1" gives "/app/x".
                    targets.push_back(request_.substr(4, request_.find(' ', 4) - 4));
                    request_.clear();
                    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                                              std::to_string(contentLength >= 0 ? static_cast<std::size_t>(contentLength)
                                                                              : body.size()) +
                                              "\r\nConnection: close\r\n\r\n" + body;
                    peer->write(reply.data(), static_cast<qint64>(reply.size()));
                    peer->disconnectFromHost();
                });
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    }
    QString BaseUrl() const { return "http://127.0.0.1:" + QString::number(server_.serverPort()) + "/app"; }

    int status = 200;
    std::string body;
    long contentLength = -1;  // the length announced, when not that of the body
    std::vector<std::string> targets;

private:
    QTcpServer server_;
    std::string request_;
};

}  // namespace orv::test
