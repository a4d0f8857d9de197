// The real OrvandelMobileClient program (its window and event display included, offscreen,
// the request log and run log on disk) beside bare servers that read one frame and answer a
// fixed one: one on the very sockets the program uses (its ListenSocket and StreamSocket on a
// Qt event loop of its own thread), a one-thread epoll server, the floor of loopback, and the
// same epoll server on as many threads as the client has, which shows what the client itself
// can do. The load comes from bench_load_client, a process of its own: many mobiles at once,
// each signing in and then sending its requests one connection each, as the app does. The
// servers take turns, in another order each round; reported are the medians over the rounds
// of requests per second, the program's worst p99 wait, lost and malformed answers, the
// program's request-log rows, the program's rate as a share of the one-thread epoll server's
// (program_vs_epoll) and the client's headroom (its rate against the threaded epoll server
// over the program's: at 2 or more the client is not what limits the program), with the load
// average before and after. The servers compared serve on one and the same core (the
// program's event-loop thread, which serves its connections; the bare servers' threads) and
// the client runs on the other cores: a virtual machine's cores do not all run at one speed
// at a time (a core whose sibling on the host is busy runs a third slower and more for a
// while), and servers left to the scheduler would be compared partly by the cores they
// happen to get. A last run measures what one sign-in with a mobile number of five million
// digits (in a text and as a number) does to the requests sent meanwhile and after it.
//
// Run (Release build; a busy machine shows in the load average and the round-to-round spread):
//   build/release/bench/bench_program
// ORVANDEL_CLIENT_PROGRAM in the environment names another build of the program to measure.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchMain.h"
#include "demo/Installation.h"
#include "platform/db/Database.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "server/ListenSocket.h"
#include "server/StreamSocket.h"
#include "tests/server/BlockingClient.h"

namespace {

using namespace orv;
using orv::bench::Sized;
using orv::test::Exchange;
using orv::test::OneFrame;

std::string Mobile(int i) { return "99000" + std::to_string(10000 + i); }

// One answer frame with a Status member, nothing after its marker.
bool WellFormed(const std::string& answer) {
    if (!OneFrame(answer)) return false;
    JsonObject o;
    return o.Load(cp1252::ToUtf8(answer)) == 1 && o.HasMember("Status");
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, int p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(p) / 100)];
}

const std::string kAnswer = R"({"Action":"Ping","MobileNo":"","Status":1,"Message":"Success"}<EOF>)";

// The cores the servers compared and the load client run on: the servers on the last core
// this process may use, the client on the others (on a machine of one core, all on it).
class Placement {
public:
    Placement() {
        CPU_ZERO(&all_);
        ::sched_getaffinity(0, sizeof all_, &all_);
        server_ = client_ = all_;
        int last = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all_)) last = cpu;
        if (CPU_COUNT(&all_) < 2) return;
        CPU_ZERO(&server_);
        CPU_SET(last, &server_);
        CPU_CLR(last, &client_);
    }
    const cpu_set_t& All() const { return all_; }
    const cpu_set_t& Server() const { return server_; }
    const cpu_set_t& Client() const { return client_; }
    // Puts one thread (0: the calling one) on the cores given; threads and processes that it
    // starts from then on inherit them.
    static void Put(pid_t thread, const cpu_set_t& cores) { ::sched_setaffinity(thread, sizeof cores, &cores); }
    static void Put(std::thread& thread, const cpu_set_t& cores) {
        ::pthread_setaffinity_np(thread.native_handle(), sizeof cores, &cores);
    }

private:
    cpu_set_t all_{}, server_{}, client_{};
};

// A bare server on epoll: per connection it reads until the marker, answers the fixed bytes
// and closes once they are sent. On one thread it is the floor of loopback for a server as
// single-threaded as the program; on several (each its own loop and its own listening socket
// on the one port, the kernel sharing the connections out) it measures what the load client
// itself can do.
class EpollServer {
public:
    // cores: where its threads run (nullptr: where the calling thread may).
    EpollServer(std::string marker, std::string answer, int threads = 1, const cpu_set_t* cores = nullptr)
        : marker_(std::move(marker)), answer_(std::move(answer)) {
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        loops_.resize(static_cast<std::size_t>(threads));
        for (Loop& loop : loops_) {
            loop.listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            const int on = 1;
            ::setsockopt(loop.listen, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(port_);
            socklen_t size = sizeof address;
            ::bind(loop.listen, reinterpret_cast<sockaddr*>(&address), size);
            ::listen(loop.listen, SOMAXCONN);
            ::getsockname(loop.listen, reinterpret_cast<sockaddr*>(&address), &size);
            port_ = ntohs(address.sin_port);
            loop.ep = ::epoll_create1(EPOLL_CLOEXEC);
            Watch(loop.ep, loop.listen, EPOLLIN, EPOLL_CTL_ADD);
            Watch(loop.ep, wake_, EPOLLIN, EPOLL_CTL_ADD);
        }
        for (Loop& loop : loops_) {
            loop.thread = std::thread([this, &loop] { Run(loop); });
            if (cores) Placement::Put(loop.thread, *cores);
        }
    }
    ~EpollServer() {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        for (Loop& loop : loops_) {
            loop.thread.join();
            for (auto& [fd, c] : loop.open) ::close(fd);
            ::close(loop.ep);
            ::close(loop.listen);
        }
        ::close(wake_);
    }
    std::uint16_t Port() const { return port_; }

private:
    struct Peer {
        std::string in;
        std::size_t sent = 0;
        bool answering = false;
    };
    struct Loop {
        int listen = -1, ep = -1;
        std::unordered_map<int, Peer> open;
        std::thread thread;
    };
    static void Watch(int ep, int fd, std::uint32_t events, int op) {
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = fd;
        ::epoll_ctl(ep, op, fd, &ev);
    }
    void Run(Loop& loop) {
        std::vector<epoll_event> events(1024);
        char buffer[65536];
        auto close = [&loop](int fd) {
            ::close(fd);
            loop.open.erase(fd);
        };
        for (;;) {
            const int n = ::epoll_wait(loop.ep, events.data(), static_cast<int>(events.size()), -1);
            for (int e = 0; e < n; ++e) {
                const int fd = events[static_cast<std::size_t>(e)].data.fd;
                if (fd == wake_) return;
                if (fd == loop.listen) {
                    for (int peer; (peer = ::accept4(loop.listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
                        loop.open[peer];
                        Watch(loop.ep, peer, EPOLLIN, EPOLL_CTL_ADD);
                    }
                    continue;
                }
                auto it = loop.open.find(fd);
                if (it == loop.open.end()) continue;
                Peer& p = it->second;
                if (!p.answering) {
                    ssize_t r;
                    while ((r = ::recv(fd, buffer, sizeof buffer, 0)) > 0) p.in.append(buffer, static_cast<std::size_t>(r));
                    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                        close(fd);
                        continue;
                    }
                    if (p.in.find(marker_) == std::string::npos) continue;
                    p.answering = true;
                }
                const ssize_t w = ::send(fd, answer_.data() + p.sent, answer_.size() - p.sent, MSG_NOSIGNAL);
                if (w > 0) p.sent += static_cast<std::size_t>(w);
                if (p.sent == answer_.size() || (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) close(fd);
                else Watch(loop.ep, fd, EPOLLOUT, EPOLL_CTL_MOD);
            }
        }
    }

    std::string marker_, answer_;
    int wake_ = -1;
    std::uint16_t port_ = 0;
    std::vector<Loop> loops_;
};

// A bare server on the program's own sockets, on a Qt event loop of its own thread, as
// single-threaded as the program: per connection it reads until the end marker, answers a
// fixed frame with the close following, and lets go of the socket once it is sent.
class StreamSocketServer {
public:
    explicit StreamSocketServer(const cpu_set_t& cores) {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this, &cores] {
                Placement::Put(0, cores);
                listener_ = std::make_unique<ListenSocket>();
                listener_->setListenBacklogSize(SOMAXCONN);
                QObject::connect(listener_.get(), &ListenSocket::ConnectionRequest, [this](qintptr descriptor) {
                    // Without a parent, as the program's: a parent's children are a list it walks.
                    auto* peer = new StreamSocket;
                    peers_.insert(peer);
                    QObject::connect(peer, &QObject::destroyed, &context_, [this, peer] { peers_.erase(peer); });
                    peer->AdoptAccepted(descriptor, listener_->OfferedIP());
                    Serve(peer);
                });
                listener_->listen(QHostAddress::LocalHost, 0);
                port_ = listener_->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~StreamSocketServer() {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                listener_.reset();
                for (StreamSocket* peer : std::vector<StreamSocket*>(peers_.begin(), peers_.end())) delete peer;
                qDeleteAll(context_.children());
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    std::uint16_t Port() const { return port_; }

private:
    static void Serve(StreamSocket* peer) {
        auto buffer = std::make_shared<std::string>();
        QObject::connect(peer, &StreamSocket::readyRead, peer, [peer, buffer] {
            *buffer += peer->ReadAll();
            if (buffer->find("<EOF>") != std::string::npos) peer->Write(kAnswer, true);
        });
        QObject::connect(peer, &StreamSocket::bytesWritten, peer, [peer] {
            if (peer->BytesToWrite() > 0) return;
            peer->disconnectFromHost();
            peer->deleteLater();
        });
        QObject::connect(peer, &StreamSocket::disconnected, peer, &QObject::deleteLater);
    }

    QThread thread_;
    QObject context_;
    std::unique_ptr<ListenSocket> listener_;
    std::unordered_set<StreamSocket*> peers_;
    std::uint16_t port_ = 0;
};

// The program's app-version download.
EpollServer& Web() {
    static EpollServer web("\r\n\r\n",
                           "HTTP/1.1 200 OK\r\nContent-Length: 40\r\nConnection: close\r\n\r\n"
                           "AndroidVersion=2.4.0\r\niOSVersion=2.4.0\r\n");
    return web;
}

// The program in a demo installation on disk with one allowed mobile per client, started
// offscreen as its README's run command starts it without a display (auto start: listening,
// window minimised).
class Program {
public:
    explicit Program(int mobiles) : dir_(QDir::tempPath() + "/orv-program-XXXXXX") {
        info_ = demo::WriteInstallation(dir_.path().toStdString(), 1, 3);
        const QString program = QString::fromStdString(info_.programFolder + "/OrvandelMobileClient");
        // ORVANDEL_CLIENT_PROGRAM in the environment names another build to compare against.
        const QString built = qEnvironmentVariable("ORVANDEL_CLIENT_PROGRAM", ORVANDEL_CLIENT_PROGRAM);
        QFile::copy(built, program);
        fs::WriteText(info_.programFolder + "/OrvandelMobileClient.ini",
                      "[General]\nAppVersionBaseUrl=http://127.0.0.1:" + std::to_string(Web().Port()) + "\n");
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        auto settings = nlohmann::ordered_json::parse(fs::ReadText(info_.settingsFilePath));
        settings["StaticIP"] = true;
        settings["AutoStart"] = true;
        settings["LocalPort"] = std::to_string(port_);
        settings["Mobiles"] = nlohmann::ordered_json::array();
        for (int i = 0; i < mobiles; ++i)
            settings["Mobiles"].push_back({Mobile(i), "", nlohmann::ordered_json::array(), 0, ""});
        fs::WriteText(info_.settingsFilePath, settings.dump(2));
        // The program rereads at every request a file written moments before (its time may not
        // yet tell a second change from the first); an installation in use is older than that.
        const auto aged = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        std::this_thread::sleep_until(aged);
        process_.start(program, {});
        process_.waitForStarted();
        std::string answer;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!Exchange(port_, "{}<EOF>", answer, 5) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Program() {
        process_.terminate();
        if (!process_.waitForFinished(30000)) process_.kill();
        process_.waitForFinished();
    }
    quint16 Port() const { return port_; }
    // The program's main thread: the one whose event loop serves the connections.
    pid_t MainThread() const { return static_cast<pid_t>(process_.processId()); }
    const demo::InstallationInfo& Info() const { return info_; }
    long LogRows() const {
        db::Connection c;
        c.Open(info_.programFolder + "/Data/LogData.mdb");
        db::Recordset rs;
        rs.Open("SELECT Count(*) AS N FROM LogData", c);
        return rs["N"].ToLong();
    }

private:
    QTemporaryDir dir_;
    demo::InstallationInfo info_;
    QProcess process_;
    quint16 port_ = 0;
};

using Figures = std::map<std::string, double>;

// The load client's threads (as many as the machine has: a busy machine shares its cores by
// thread), and those of the epoll server that measures what the client can do.
constexpr int kClientThreads = 8;

// One run of bench_load_client against a port; its figures by name.
Figures Load(std::uint16_t port, int mobiles, int requests, const std::string& action, const std::string& folder,
             const std::string& password, int threads) {
    QProcess client;
    client.setStandardErrorFile(QProcess::nullDevice());
    client.start(qEnvironmentVariable("ORVANDEL_LOAD_CLIENT", ORVANDEL_LOAD_CLIENT),
                 {QString::number(port), QString::number(mobiles), QString::number(requests),
                  QString::fromStdString(action), QString::fromStdString(folder), QString::fromStdString(password),
                  QString::number(threads)});
    client.waitForFinished(-1);
    Figures figures;
    for (const QByteArray& pair : client.readAllStandardOutput().trimmed().split(' ')) {
        const auto parts = pair.split('=');
        if (parts.size() == 2) figures[parts[0].toStdString()] = parts[1].toDouble();
    }
    return figures;
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// args: mobiles, requests per mobile, 0 Ping (the server's own path: sign-in check, request
// log, an action the processor does not know) or 1 BranchList (a company database query).
void BM_Servers(benchmark::State& state) {
    const int mobiles = static_cast<int>(state.range(0));
    const int requests = static_cast<int>(state.range(1));
    const std::string action = state.range(2) == 1 ? "BranchList" : "Ping";
    const int rounds = Sized(3, 1);
    // This thread, and so the program's other threads and the load client, on the client's
    // cores; the servers compared on the server's core. Put back at the end.
    const Placement cores;
    Placement::Put(0, cores.Client());
    struct Back {
        const Placement& cores;
        ~Back() { Placement::Put(0, cores.All()); }
    } back{cores};
    Program program(mobiles);
    Placement::Put(program.MainThread(), cores.Server());
    const std::string folder = program.Info().Company(demo::CompanyRole::Current).folder;
    const std::string password = program.Info().User("ADMIN").password;
    EpollServer epoll("<EOF>", kAnswer, 1, &cores.Server());
    EpollServer epollThreads("<EOF>", kAnswer, kClientThreads, &cores.All());
    StreamSocketServer streams(cores.Server());
    const std::vector<std::pair<std::string, std::uint16_t>> servers{{"epoll", epoll.Port()},
                                                                     {"epoll_threads", epollThreads.Port()},
                                                                     {"streamsocket", streams.Port()},
                                                                     {"program", program.Port()}};
    const long rowsBefore = program.LogRows();
    state.counters["load_before"] = LoadAverage();
    for (auto _ : state) {
        std::map<std::string, std::vector<double>> rates, p50, p99, seconds;
        double lost = 0, malformed = 0, programRequests = 0;
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t turn = 0; turn < servers.size(); ++turn) {
                const auto& [name, port] = servers[(turn + static_cast<std::size_t>(round)) % servers.size()];
                Figures f = Load(port, mobiles, requests, action, folder, password, kClientThreads);
                if (!f.count("requests")) {
                    state.SkipWithError("the load client did not report");
                    return;
                }
                rates[name].push_back(f["req_per_s"]);
                p50[name].push_back(f["p50_ms"]);
                p99[name].push_back(f["p99_ms"]);
                seconds[name].push_back(f["seconds"]);
                lost += f["lost"];
                malformed += f["malformed"];
                if (name == "program") programRequests += f["requests"];
            }
        }
        state.SetIterationTime(Median(seconds["program"]));
        for (const auto& [name, port] : servers) state.counters[name + "_req_per_s"] = Median(rates[name]);
        state.counters["program_p50_ms"] = Median(p50["program"]);
        state.counters["program_p99_ms"] = *std::max_element(p99["program"].begin(), p99["program"].end());
        state.counters["program_vs_epoll"] = Median(rates["program"]) / Median(rates["epoll"]);
        state.counters["streamsocket_vs_epoll"] = Median(rates["streamsocket"]) / Median(rates["epoll"]);
        state.counters["client_headroom"] = Median(rates["epoll_threads"]) / Median(rates["program"]);
        state.counters["lost"] = lost;
        state.counters["malformed"] = malformed;
        state.counters["program_requests"] = programRequests;
        state.counters["log_rows"] = static_cast<double>(program.LogRows() - rowsBefore);
        if (lost || malformed) state.SkipWithError("requests lost or malformed");
    }
    state.counters["load_after"] = LoadAverage();
}

struct Frames {
    std::string login, request;
};

Frames FramesOf(int c, const std::string& folder, const std::string& password) {
    const std::string who = "\"MobileNo\":\"" + Mobile(c) + "\",\"IMEINo\":\"IMEI" + std::to_string(c) + "\"";
    JsonObject request;
    request.Load("{\"Action\":\"Ping\"," + who + ",\"UserID\":\"ADMIN\"}");
    request.AppendString("Password", password);
    request.AppendString("FolderName", folder);
    return {"{\"Action\":\"Login\"," + who + "}<EOF>", request.Emit() + "<EOF>"};
}

// One mobile's requests, one after the other, before, during and after a sign-in whose mobile
// number has five million digits (arg 0: in a text, 1: as a number): huge_ms is that sign-in's
// round trip, meanwhile_max_ms the longest wait of the requests sent while it was under way,
// next_ms the first request after it, before_p50_ms and after_p50_ms the medians of 100
// requests on each side.
void BM_HugeMobileNoThenNext(benchmark::State& state) {
    Program program(1);
    const std::string folder = program.Info().Company(demo::CompanyRole::Current).folder;
    const Frames frames = FramesOf(0, folder, program.Info().User("ADMIN").password);
    std::string answer;
    Exchange(program.Port(), frames.login, answer);
    auto timed = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = Exchange(program.Port(), frames.request, answer) && WellFormed(answer);
        return ok ? Ms(std::chrono::steady_clock::now() - t0) : -1.0;
    };
    const std::string digits(static_cast<std::size_t>(Sized(5'000'000, 100'000)), '7');
    const std::string value = state.range(0) == 1 ? digits : "\"" + digits + "\"";
    const std::string huge = "{\"Action\":\"Login\",\"MobileNo\":" + value + ",\"IMEINo\":\"X\"}<EOF>";
    for (auto _ : state) {
        std::vector<double> before, meanwhile, after;
        for (int i = 0; i < Sized(100, 2); ++i) before.push_back(timed());
        std::atomic<bool> hugeDone{false};
        bool hugeAnswered = false;
        double hugeMs = 0;
        std::thread sender([&] {
            std::string hugeAnswer;
            const auto t0 = std::chrono::steady_clock::now();
            hugeAnswered = Exchange(program.Port(), huge, hugeAnswer, 120) && WellFormed(hugeAnswer);
            hugeMs = Ms(std::chrono::steady_clock::now() - t0);
            hugeDone = true;
        });
        do meanwhile.push_back(timed());
        while (!hugeDone);
        sender.join();
        const double next = timed();
        for (int i = 0; i < Sized(100, 2); ++i) after.push_back(timed());
        state.SetIterationTime(hugeMs / 1000);
        state.counters["huge_ms"] = hugeMs;
        state.counters["before_p50_ms"] = Percentile(before, 50);
        state.counters["meanwhile_max_ms"] = *std::max_element(meanwhile.begin(), meanwhile.end());
        state.counters["next_ms"] = next;
        state.counters["after_p50_ms"] = Percentile(after, 50);
        state.counters["next_minus_before_ms"] = next - Percentile(before, 50);
        auto lost = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()) < 0; };
        if (!hugeAnswered || next < 0 || lost(before) || lost(meanwhile) || lost(after))
            state.SkipWithError("a request was lost or malformed");
    }
}

}  // namespace

void orv::bench::RegisterBenchmarks() {
    // A thousand mobiles at once take a thousand descriptors in the program and the client.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    auto* servers = benchmark::RegisterBenchmark("BM_Servers", BM_Servers);
    for (int action : {0, 1}) {
        servers->Args({Sized(100, 3), Sized(100, 2), action});
        if (!Smoke()) servers->Args({1000, 10, action});
    }
    servers->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_HugeMobileNoThenNext", BM_HugeMobileNoThenNext)
        ->Arg(0)
        ->Arg(1)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
