// The connection socket against real peers on 127.0.0.1: Qt's own TCP sockets on the far side.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "server/ListenSocket.h"
#include "server/StreamSocket.h"
#include "tests/server/ServerFixture.h"

namespace orv::test {
namespace {

// A peer's address as inet_ntop writes it, IPv4 also when it comes mapped into IPv6.
TEST(AddressText, WritesAddressesAsInetNtop) {
    for (const char* dotted : {"0.0.0.0", "127.0.0.1", "10.0.100.9", "192.168.1.255", "255.255.255.255", "1.20.3.40"}) {
        sockaddr_storage v4{};
        v4.ss_family = AF_INET;
        ASSERT_EQ(inet_pton(AF_INET, dotted, &reinterpret_cast<sockaddr_in&>(v4).sin_addr), 1);
        EXPECT_EQ(AddressText(v4), dotted);
        sockaddr_storage mapped{};
        mapped.ss_family = AF_INET6;
        ASSERT_EQ(inet_pton(AF_INET6, ("::ffff:" + std::string(dotted)).c_str(),
                            &reinterpret_cast<sockaddr_in6&>(mapped).sin6_addr),
                  1);
        EXPECT_EQ(AddressText(mapped), dotted);
    }
    sockaddr_storage v6{};
    v6.ss_family = AF_INET6;
    ASSERT_EQ(inet_pton(AF_INET6, "fe80::1", &reinterpret_cast<sockaddr_in6&>(v6).sin6_addr), 1);
    EXPECT_EQ(AddressText(v6), "fe80::1");
}

// A listening peer whose connections are handed to a StreamSocket, as the engine takes them.
struct Accepted : QtApp, ::testing::Test {
    ListenSocket listener;
    qintptr offered = -1;
    QTcpSocket far;
    std::unique_ptr<StreamSocket> near;
    std::vector<std::string> events;  // the signals in the order they came
    std::string received;             // what the far side got

    void Connect() {
        QObject::connect(&listener, &ListenSocket::ConnectionRequest, [this](qintptr fd) { offered = fd; });
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        far.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        ASSERT_TRUE(RunUntil([&] { return offered >= 0; }));
        near = std::make_unique<StreamSocket>();
        near->AdoptAccepted(offered, listener.OfferedIP());
        Watch();
        QObject::connect(&far, &QTcpSocket::readyRead, [this] { received += far.readAll().toStdString(); });
    }
    void Watch() {
        QObject::connect(near.get(), &StreamSocket::readyRead, [this] { events.push_back("read " + near->ReadAll()); });
        QObject::connect(near.get(), &StreamSocket::bytesWritten,
                         [this](qint64 n) { events.push_back("written " + std::to_string(n)); });
        QObject::connect(near.get(), &StreamSocket::connected, [this] { events.push_back("connected"); });
        QObject::connect(near.get(), &StreamSocket::disconnected, [this] { events.push_back("disconnected"); });
        QObject::connect(near.get(), &StreamSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
            events.push_back("error " + std::to_string(static_cast<int>(e)) + " " + near->ErrorString());
        });
    }
    // A plain blocking connection to the listener, as a peer.
    int ConnectPlain() const {
        const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(listener.serverPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(peer, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ? peer : -1;
    }
    long Written() const {
        long total = 0;
        for (const auto& e : events)
            if (e.rfind("written ", 0) == 0) total += std::stol(e.substr(8));
        return total;
    }
};

TEST_F(Accepted, ReadsTellsWhatLeftAndClosesOnlyOnceAllIsOut) {
    Connect();
    EXPECT_EQ(near->PeerIP(), "127.0.0.1");
    far.write("hello");
    ASSERT_TRUE(RunUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"read hello"});

    // More than the socket buffers take at once: the rest leaves from the event loop, and the
    // close asked for meanwhile waits for it.
    std::string big(8 * 1024 * 1024, 'x');
    for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);
    events.clear();
    EXPECT_EQ(near->Write(big), static_cast<std::int64_t>(big.size()));
    EXPECT_TRUE(events.empty()) << "bytesWritten must not come from inside Write";
    near->disconnectFromHost();
    ASSERT_TRUE(RunUntil([&] { return far.state() == QAbstractSocket::UnconnectedState; }));
    received += far.readAll().toStdString();
    EXPECT_EQ(received.size(), big.size());
    EXPECT_TRUE(received == big);
    EXPECT_EQ(near->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(near->Write("late"), -1);
}

// A frame sent as the last before a close: it leaves with the close, or, when its completion
// is handled without closing, then.
TEST_F(Accepted, AFrameHeldForTheCloseLeavesWithItOrWithoutIt) {
    Connect();
    bool closeOnWritten = false;
    QObject::connect(near.get(), &StreamSocket::bytesWritten, [&] {
        if (closeOnWritten) near->disconnectFromHost();
    });
    near->Write("one<EOF>", true);
    ASSERT_TRUE(RunUntil([&] { return received == "one<EOF>"; }));
    EXPECT_EQ(far.state(), QAbstractSocket::ConnectedState);
    closeOnWritten = true;
    near->Write("two<EOF>", true);
    ASSERT_TRUE(RunUntil([&] { return far.state() == QAbstractSocket::UnconnectedState; }));
    received += far.readAll().toStdString();
    EXPECT_EQ(received, "one<EOF>two<EOF>");
}

// Closing with input not yet read resets the connection; a held frame still arrives first.
TEST_F(Accepted, AFrameHeldForTheCloseSurvivesAClosingReset) {
    Connect();
    near->Write("answer<EOF>", true);
    far.write("more input");
    ASSERT_TRUE(far.flush());  // in the near side's buffer, unread
    near->disconnectFromHost();
    ASSERT_TRUE(RunUntil([&] { return far.state() == QAbstractSocket::UnconnectedState; }));
    received += far.readAll().toStdString();
    EXPECT_EQ(received, "answer<EOF>");
}

TEST_F(Accepted, ThePeersCloseComesAfterItsLastBytes) {
    Connect();
    far.write("last words");
    far.flush();
    far.disconnectFromHost();
    ASSERT_TRUE(RunUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"read last words", "disconnected"}));
    EXPECT_EQ(near->state(), QAbstractSocket::UnconnectedState);
}

// A reader that shows a message box runs a nested event loop; the socket may be closed and
// deleted in it (the peer went away meanwhile). The socket must not touch itself afterwards.
TEST_F(Accepted, ASocketDeletedInANestedLoopOfItsReaderIsLeftAlone) {
    Connect();
    bool deletedInside = false;
    QObject::connect(near.get(), &StreamSocket::readyRead, [&] {
        StreamSocket* socket = near.release();
        QEventLoop nested;
        QObject::connect(socket, &QObject::destroyed, [&] {
            deletedInside = true;
            nested.quit();
        });
        QTimer::singleShot(0, socket, [socket] { socket->deleteLater(); });
        QTimer::singleShot(5000, &nested, &QEventLoop::quit);
        nested.exec();
    });
    far.write("hello");
    ASSERT_TRUE(RunUntil([&] { return deletedInside; }));
    EXPECT_EQ(events, std::vector<std::string>{"read hello"});
}

TEST_F(Accepted, APeersResetIsARemoteCloseAndThenADisconnect) {
    Connect();
    RunFor(50);
    linger hard{1, 0};  // close with a reset
    ::setsockopt(static_cast<int>(far.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    far.abort();
    RunFor(50);
    near->Write(std::string(1024, 'x'));  // a send into the reset connection fails
    ASSERT_TRUE(RunUntil([&] { return !events.empty() && events.back() == "disconnected"; }));
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const std::string& e) {
                               return e.rfind("error " + std::to_string(QAbstractSocket::RemoteHostClosedError), 0) ==
                                      0;
                           }),
              events.end());
}

// An owner takes the events by plain calls, with its key, and the signals stay silent; once it
// lets go, the signals tell them again.
struct Recorder : StreamSocket::Owner {
    std::vector<std::string> heard;
    void SocketReadyRead(StreamSocket& s, int key) override { Note(key, "read " + s.ReadAll()); }
    void SocketBytesWritten(StreamSocket&, int key, qint64 n) override { Note(key, "written " + std::to_string(n)); }
    void SocketConnected(StreamSocket&, int key) override { Note(key, "connected"); }
    void SocketDisconnected(StreamSocket&, int key) override { Note(key, "disconnected"); }
    void SocketError(StreamSocket& s, int key, QAbstractSocket::SocketError e) override {
        Note(key, "error " + std::to_string(static_cast<int>(e)) + " " + s.ErrorString());
    }
    void Note(int key, const std::string& what) { heard.push_back(std::to_string(key) + " " + what); }
};

TEST_F(Accepted, AnOwnerHearsTheEventsInsteadOfTheSignals) {
    Connect();
    Recorder owner;
    near->SetOwner(&owner, 7);
    far.write("hello");
    ASSERT_TRUE(RunUntil([&] { return !owner.heard.empty(); }));
    near->Write("answer");
    ASSERT_TRUE(RunUntil([&] { return owner.heard.size() == 2 && received == "answer"; }));
    EXPECT_EQ(owner.heard, (std::vector<std::string>{"7 read hello", "7 written 6"}));
    EXPECT_TRUE(events.empty());

    near->SetOwner(nullptr);
    far.write("again");
    ASSERT_TRUE(RunUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"read again"});
    EXPECT_EQ(owner.heard.size(), 2u);

    // A peer's reset comes as an error and then the disconnect (the engine closes on both).
    near->SetOwner(&owner, 8);
    linger hard{1, 0};
    ::setsockopt(static_cast<int>(far.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    far.abort();
    ASSERT_TRUE(RunUntil([&] { return owner.heard.back() == "8 disconnected"; }));
    ASSERT_EQ(owner.heard.size(), 4u);
    EXPECT_EQ(owner.heard[2].rfind("8 error " + std::to_string(QAbstractSocket::RemoteHostClosedError), 0), 0u)
        << owner.heard[2];
    EXPECT_EQ(events, std::vector<std::string>{"read again"});
}

// A listener that runs out of descriptors says so and takes the waiting connection once it
// can, without anyone resuming it.
TEST_F(Accepted, RunningOutOfDescriptorsHoldsAcceptingOnlyForAMoment) {
    std::vector<QAbstractSocket::SocketError> errors;
    QObject::connect(&listener, &ListenSocket::ConnectionRequest, [this](qintptr fd) { offered = fd; });
    QObject::connect(&listener, &ListenSocket::acceptError,
                     [&](QAbstractSocket::SocketError e) { errors.push_back(e); });
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    // A connection taken first: a sanitizer checks an object's type the first time a call
    // meets it, and needs descriptors of its own to do so, of which the test leaves none.
    const int first = ConnectPlain();
    ASSERT_GE(first, 0);
    ASSERT_TRUE(RunUntil([&] { return offered >= 0; }));
    ::close(static_cast<int>(offered));
    ::close(first);
    offered = -1;
    const int client = ConnectPlain();
    ASSERT_GE(client, 0);

    rlimit was{};
    ::getrlimit(RLIMIT_NOFILE, &was);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit none = was;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);  // no new descriptor can be made
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool told = RunUntil([&] { return !errors.empty(); }, 5000);
    ::setrlimit(RLIMIT_NOFILE, &was);
    ASSERT_TRUE(told);
    EXPECT_EQ(errors.front(), QAbstractSocket::SocketResourceError);
    EXPECT_LT(offered, 0);
    ASSERT_TRUE(RunUntil([&] { return offered >= 0; }, 5000));
    EXPECT_EQ(listener.OfferedIP(), "127.0.0.1");
    ::close(static_cast<int>(offered));
    ::close(client);
}

// A connection the poller cannot watch is not left waiting without a word: it fails with the
// reason, from the event loop, and its descriptor is closed. Cases: a descriptor the kernel
// will not poll (a memory file), and a thread whose poller could not be made for want of
// descriptors.
TEST_F(Accepted, AConnectionThePollerCannotWatchFailsAndCloses) {
    const auto error = [](QAbstractSocket::SocketError e, const char* text) {
        return "error " + std::to_string(static_cast<int>(e)) + " " + text;
    };
    const struct {
        const char* what;
        bool noDescriptorsLeft;
        std::string told;
    } cases[] = {
        {"not a socket", false, error(QAbstractSocket::SocketAccessError, "Permission denied")},
        {"no poller", true, error(QAbstractSocket::SocketResourceError, "Insufficient resources")},
    };
    for (const auto& c : cases) {
        events.clear();
        int fds[2] = {-1, -1};
        if (c.noDescriptorsLeft) ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0) << c.what;
        else fds[0] = ::memfd_create("not-a-socket", MFD_CLOEXEC);
        ASSERT_GE(fds[0], 0) << c.what;
        near = std::make_unique<StreamSocket>();
        Watch();
        rlimit was{};
        ::getrlimit(RLIMIT_NOFILE, &was);
        if (c.noDescriptorsLeft) {  // no poller of this thread lives now: the socket makes one
            const int lowestFree = ::dup(0);
            ::close(lowestFree);
            rlimit none = was;
            none.rlim_cur = static_cast<rlim_t>(lowestFree);
            ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        }
        near->AdoptAccepted(fds[0], "127.0.0.1");
        ::setrlimit(RLIMIT_NOFILE, &was);
        EXPECT_TRUE(events.empty()) << c.what << ": told from the event loop, not from inside the call";
        ASSERT_TRUE(RunUntil([&] { return events.size() >= 2; })) << c.what;
        EXPECT_EQ(events, (std::vector<std::string>{c.told, "disconnected"})) << c.what;
        EXPECT_EQ(near->state(), QAbstractSocket::UnconnectedState) << c.what;
        EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1) << c.what << ": the descriptor is closed";
        near.reset();
        if (fds[1] >= 0) ::close(fds[1]);
    }
}

// Outgoing connections, as the relay mode makes them: by address or host name, and the
// refusal of a port where nothing listens.
TEST_F(Accepted, ConnectsByAddressOrNameAndTellsARefusal) {
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    for (const char* host : {"127.0.0.1", "localhost"}) {
        near = std::make_unique<StreamSocket>();
        events.clear();
        Watch();
        near->ConnectTo(host, listener.serverPort());
        EXPECT_TRUE(events.empty());
        ASSERT_TRUE(RunUntil([&] { return !events.empty(); })) << host;
        EXPECT_EQ(events, std::vector<std::string>{"connected"}) << host;
        EXPECT_EQ(near->state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(near->PeerIP(), "127.0.0.1");
    }
    // A connection given up while its name is looked up stays given up.
    near = std::make_unique<StreamSocket>();
    events.clear();
    Watch();
    near->ConnectTo("localhost", listener.serverPort());
    near->abort();
    RunFor(300);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(near->state(), QAbstractSocket::UnconnectedState);

    const quint16 closed = listener.serverPort();
    listener.close();
    near = std::make_unique<StreamSocket>();
    events.clear();
    Watch();
    near->ConnectTo("127.0.0.1", closed);
    ASSERT_TRUE(RunUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"error " + std::to_string(QAbstractSocket::ConnectionRefusedError) +
                                               " Connection refused"});
    EXPECT_EQ(near->state(), QAbstractSocket::UnconnectedState);
}

// Connections ready in the same pass, one handler deleting the others as it reads: those
// are not told anything more, and every connection gets its turn otherwise.
TEST_F(Accepted, AConnectionClosedByAnotherInTheSamePassHearsNothingMore) {
    std::vector<qintptr> fds;
    QObject::connect(&listener, &ListenSocket::ConnectionRequest, [&](qintptr fd) { fds.push_back(fd); });
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    constexpr int kPeers = 6;
    std::vector<int> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(ConnectPlain());
        ASSERT_GE(peers.back(), 0);
    }
    ASSERT_TRUE(RunUntil([&] { return fds.size() == kPeers; }));
    std::vector<std::unique_ptr<StreamSocket>> sockets;
    std::vector<std::string> heard;
    for (int i = 0; i < kPeers; ++i) {
        sockets.push_back(std::make_unique<StreamSocket>());
        sockets.back()->AdoptAccepted(fds[static_cast<std::size_t>(i)], "127.0.0.1");
        StreamSocket* socket = sockets.back().get();
        QObject::connect(socket, &StreamSocket::readyRead, [&, i, socket] {
            heard.push_back(std::to_string(i) + " " + socket->ReadAll());
            // The first to be heard drops every other even one.
            if (heard.size() == 1)
                for (int j = 0; j < kPeers; ++j)
                    if (j != i && j % 2 == 0) sockets[static_cast<std::size_t>(j)].reset();
        });
        QObject::connect(socket, &StreamSocket::disconnected, [&, i] { heard.push_back(std::to_string(i) + " gone"); });
    }
    // All ready before the loop looks: bytes and the close from every peer.
    for (int i = 0; i < kPeers; ++i) {
        const std::string text = "p" + std::to_string(i);
        ASSERT_EQ(::send(peers[static_cast<std::size_t>(i)], text.data(), text.size(), 0), 2);
        ::close(peers[static_cast<std::size_t>(i)]);
    }
    ASSERT_TRUE(RunUntil([&] { return !heard.empty(); }));
    const int first = heard.front()[0] - '0';
    std::vector<std::string> expected;
    for (int i = 0; i < kPeers; ++i) {
        if (i != first && i % 2 == 0) continue;
        expected.push_back(std::to_string(i) + " p" + std::to_string(i));
        expected.push_back(std::to_string(i) + " gone");
    }
    ASSERT_TRUE(RunUntil([&] { return heard.size() >= expected.size(); }));
    RunFor(200);
    std::sort(heard.begin(), heard.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heard, expected);
}

// A connection closed while a copy of its descriptor lives on (as in a program being started,
// until it has closed what it inherited): what the copy's connection reports reaches no one,
// and a later connection on the same descriptor number is served.
TEST_F(Accepted, AClosedConnectionThatACopyKeepsOpenReachesNoOne) {
    std::vector<qintptr> fds;
    QObject::connect(&listener, &ListenSocket::ConnectionRequest, [&](qintptr fd) { fds.push_back(fd); });
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const int firstPeer = ConnectPlain();
    ASSERT_GE(firstPeer, 0);
    ASSERT_TRUE(RunUntil([&] { return fds.size() == 1; }));
    const int number = static_cast<int>(fds[0]);
    std::vector<std::string> heard;
    auto first = std::make_unique<StreamSocket>();
    first->AdoptAccepted(number, "127.0.0.1");
    QObject::connect(first.get(), &StreamSocket::readyRead, [&] { heard.push_back("first " + first->ReadAll()); });
    RunFor(50);
    const int secondPeer = ConnectPlain();  // before the number is free: the peer does not take it
    ASSERT_GE(secondPeer, 0);
    const int copy = ::dup(number);
    ASSERT_GE(copy, 0);
    first.reset();                                 // its descriptor closed; the copy keeps the connection
    ASSERT_EQ(::send(firstPeer, "x", 1, 0), 1);  // readable: told under the closed one's key

    ASSERT_TRUE(RunUntil([&] { return fds.size() == 2; }));
    if (fds[1] != number) {  // the second connection on the first one's number
        ASSERT_EQ(::dup2(static_cast<int>(fds[1]), number), number);
        ::close(static_cast<int>(fds[1]));
    }
    StreamSocket second;
    second.AdoptAccepted(number, "127.0.0.1");
    QObject::connect(&second, &StreamSocket::readyRead, [&] { heard.push_back("second " + second.ReadAll()); });
    QObject::connect(&second, &StreamSocket::errorOccurred, [&] { heard.push_back("second failed"); });
    ASSERT_EQ(::send(secondPeer, "y", 1, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return !heard.empty(); }));
    RunFor(50);
    EXPECT_EQ(heard, std::vector<std::string>{"second y"});
    ::close(copy);
    ::close(firstPeer);
    ::close(secondPeer);
}

}  // namespace
}  // namespace orv::test
