#pragma once
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <string>
#include <vector>

#include "ServerFixture.h"

namespace orv::test {

// A relay server on loopback: takes the engine's connections and keeps what each sent.
class TestRelay {
public:
    TestRelay() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* peer = server_.nextPendingConnection()) {
                // Peers are never removed, so Peers().back() is the newest connection.
                peers_.push_back(peer);
                QObject::connect(peer, &QTcpSocket::readyRead, [this, peer] {
                    const QByteArray b = peer->readAll();
                    // Bytes are appended as they come; frames are cut only when asked for.
                    received_[peer].append(b.constData(), static_cast<std::size_t>(b.size()));
                });
            }
        });
    }
    QTcpServer& Server() { return server_; }
    quint16 Listen() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        return server_.serverPort();
    }
    const std::vector<QTcpSocket*>& Peers() const { return peers_; }
    // operator[] adds an empty entry for an unknown peer, so it yields no frames.
    std::vector<std::string> Frames(QTcpSocket* peer) { return SplitFrames(received_[peer]); }
    const std::string& Received(QTcpSocket* peer) { return received_[peer]; }
    // The peer whose login message names the mobile.
    QTcpSocket* PeerOf(const std::string& mobile) {
        for (QTcpSocket* p : peers_) {
            auto frames = Frames(p);
            // Only the first frame is checked, and the mobile number must appear exactly in
            // "MobileNo":"<no>" form; the first matching peer wins.
            if (!frames.empty() && frames[0].find("\"MobileNo\":\"" + mobile + "\"") != std::string::npos) return p;
        }
        return nullptr;
    }
    bool WaitFrames(QTcpSocket* peer, std::size_t n) {
        return RunUntil([&] { return Frames(peer).size() >= n; });
    }
    static void Send(QTcpSocket* peer, const std::string& text) {
        peer->write(text.data(), static_cast<qint64>(text.size()));
        peer->flush();
    }

private:
    QTcpServer server_;
    std::vector<QTcpSocket*> peers_;
    std::map<QTcpSocket*, std::string> received_;
};

}  // namespace orv::test
