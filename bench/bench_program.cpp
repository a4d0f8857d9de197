// The real OrvandelMobileClient program (its window and event display included, offscreen,
// the request log and run log on disk) beside a bare Qt TCP server that reads one frame and
// answers a fixed one, loaded by the same client in the same run: many mobiles at once, each
// signing in and then sending its requests one connection each, as the app does. Reported:
// requests per second, the median and 99th-percentile wait, lost and malformed answers, and
// for the program the rows of its request log. A last run measures what one sign-in with a
// mobile number of five million digits does to the requests after it.
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo/Installation.h"
#include "platform/db/Database.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "tests/server/BlockingClient.h"

namespace {

using namespace orv;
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

// A bare Qt server on its own thread and event loop, as single-threaded as the program: per
// connection it reads until the end marker, answers a fixed frame and closes once it is sent.
// It also answers the program's app-version download.
class BareServers {
public:
    BareServers() {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                frames_ = std::make_unique<QTcpServer>();
                frames_->setListenBacklogSize(SOMAXCONN);
                QObject::connect(frames_.get(), &QTcpServer::newConnection, [this] {
                    while (QTcpSocket* peer = frames_->nextPendingConnection()) Serve(peer, false);
                });
                frames_->listen(QHostAddress::LocalHost, 0);
                web_ = std::make_unique<QTcpServer>();
                QObject::connect(web_.get(), &QTcpServer::newConnection, [this] {
                    while (QTcpSocket* peer = web_->nextPendingConnection()) Serve(peer, true);
                });
                web_->listen(QHostAddress::LocalHost, 0);
                framePort_ = frames_->serverPort();
                webPort_ = web_->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~BareServers() {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                frames_.reset();
                web_.reset();
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 FramePort() const { return framePort_; }
    QString WebAddress() const { return "http://127.0.0.1:" + QString::number(webPort_); }

private:
    static void Serve(QTcpSocket* peer, bool web) {
        QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, web, buffer] {
            *buffer += peer->readAll();
            if (!buffer->contains(web ? "\r\n\r\n" : "<EOF>")) return;
            static const QByteArray answer = R"({"Action":"Ping","MobileNo":"","Status":1,"Message":"Success"}<EOF>)";
            static const QByteArray page = "HTTP/1.1 200 OK\r\nContent-Length: 40\r\nConnection: close\r\n\r\n"
                                           "AndroidVersion=2.4.0\r\niOSVersion=2.4.0\r\n";
            peer->write(web ? page : answer);
        });
        QObject::connect(peer, &QTcpSocket::bytesWritten, peer, [peer] {
            if (peer->bytesToWrite() == 0) peer->disconnectFromHost();
        });
    }

    QThread thread_;
    QObject context_;
    std::unique_ptr<QTcpServer> frames_, web_;
    quint16 framePort_ = 0, webPort_ = 0;
};

BareServers& Bare() {
    static BareServers servers;
    return servers;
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
                      "[General]\nAppVersionBaseUrl=" + Bare().WebAddress().toStdString() + "\n");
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

struct Frames {
    std::string login, request;
};

// The client of every run: one thread per mobile; each signs in, then sends its requests
// one connection each.
void RunClients(benchmark::State& state, quint16 port, int clients, int perClient,
                const std::function<Frames(int)>& framesOf) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<long> lost{0}, malformed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            const Frames frames = framesOf(c);
            std::string answer;
            if (!Exchange(port, frames.login, answer)) ++lost;
            else if (!WellFormed(answer)) ++malformed;
            for (int i = 0; i < perClient; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                const bool ok = Exchange(port, frames.request, answer);
                latencies[static_cast<std::size_t>(c)].push_back(Ms(std::chrono::steady_clock::now() - t0));
                if (!ok) ++lost;
                else if (!WellFormed(answer)) ++malformed;
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    const double total = static_cast<double>(all.size() + static_cast<std::size_t>(clients));  // with the sign-ins
    state.counters["requests"] = total;
    state.counters["req_per_s"] = total / seconds;
    state.counters["p50_ms"] = Percentile(all, 50);
    state.counters["p99_ms"] = Percentile(all, 99);
    state.counters["lost"] = static_cast<double>(lost.load());
    state.counters["malformed"] = static_cast<double>(malformed.load());
    if (lost || malformed) state.SkipWithError("requests lost or malformed");
}

Frames FramesOf(int c, bool branchList, const std::string& folder, const std::string& password) {
    const std::string who =
        "\"MobileNo\":\"" + Mobile(c) + "\",\"IMEINo\":\"IMEI" + std::to_string(c) + "\"";
    JsonObject request;
    request.Load("{\"Action\":\"" + std::string(branchList ? "BranchList" : "Ping") + "\"," + who +
                 ",\"UserID\":\"ADMIN\"}");
    request.AppendString("Password", password);
    request.AppendString("FolderName", folder);
    return {"{\"Action\":\"Login\"," + who + "}<EOF>", request.Emit() + "<EOF>"};
}

// args: clients, requests per client, 0 Ping (the server's own path: sign-in check, request
// log, an action the processor does not know) or 1 BranchList (a company database query).
void BM_Program(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    const bool branchList = state.range(2) == 1;
    Program program(clients);
    const std::string folder = program.Info().Company(demo::CompanyRole::Current).folder;
    const std::string password = program.Info().User("ADMIN").password;
    const long rowsBefore = program.LogRows();
    for (auto _ : state)
        RunClients(state, program.Port(), clients, static_cast<int>(state.range(1)),
                   [&](int c) { return FramesOf(c, branchList, folder, password); });
    state.counters["log_rows"] = static_cast<double>(program.LogRows() - rowsBefore);
}

// The same client, the same frames, against the bare server.
void BM_BareQtServer(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    for (auto _ : state)
        RunClients(state, Bare().FramePort(), clients, static_cast<int>(state.range(1)),
                   [&](int c) { return FramesOf(c, state.range(2) == 1, "D:\\Data\\A", "x"); });
}

// One mobile's requests, one after the other, before and after a sign-in whose mobile number
// has five million digits: next_ms is the first request after it, before_p50_ms and
// after_p50_ms the medians of 100 requests on each side.
void BM_HugeMobileNoThenNext(benchmark::State& state) {
    Program program(1);
    const std::string folder = program.Info().Company(demo::CompanyRole::Current).folder;
    const Frames frames = FramesOf(0, false, folder, program.Info().User("ADMIN").password);
    std::string answer;
    Exchange(program.Port(), frames.login, answer);
    auto timed = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = Exchange(program.Port(), frames.request, answer) && WellFormed(answer);
        return ok ? Ms(std::chrono::steady_clock::now() - t0) : -1.0;
    };
    const std::string huge = "{\"Action\":\"Login\",\"MobileNo\":\"" + std::string(5'000'000, '7') +
                             "\",\"IMEINo\":\"X\"}<EOF>";
    for (auto _ : state) {
        std::vector<double> before, after;
        for (int i = 0; i < 100; ++i) before.push_back(timed());
        const auto t0 = std::chrono::steady_clock::now();
        const bool hugeAnswered = Exchange(program.Port(), huge, answer, 120) && WellFormed(answer);
        const double hugeMs = Ms(std::chrono::steady_clock::now() - t0);
        const double next = timed();
        for (int i = 0; i < 100; ++i) after.push_back(timed());
        state.SetIterationTime(hugeMs / 1000);
        state.counters["huge_ms"] = hugeMs;
        state.counters["before_p50_ms"] = Percentile(before, 50);
        state.counters["next_ms"] = next;
        state.counters["after_p50_ms"] = Percentile(after, 50);
        state.counters["next_minus_before_ms"] = next - Percentile(before, 50);
        if (!hugeAnswered || next < 0 || *std::min_element(before.begin(), before.end()) < 0 ||
            *std::min_element(after.begin(), after.end()) < 0)
            state.SkipWithError("a request was lost or malformed");
    }
}

BENCHMARK(BM_BareQtServer)->Args({100, 100, 0})->Args({1000, 10, 0})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Program)
    ->Args({100, 100, 0})
    ->Args({1000, 10, 0})
    ->Args({100, 100, 1})
    ->Args({1000, 10, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeMobileNoThenNext)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
