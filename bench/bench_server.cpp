// Many mobiles at once against the server in direct mode on loopback: each signs in, then
// sends its requests one connection each, as the app does. The server runs on its own
// thread with its own event loop, exactly as in the program; the clients are plain blocking
// sockets on threads of their own. Reported: requests per second, the 99th-percentile
// latency, and the requests lost or answered with anything but one well-formed frame.
//
// Also the framing of a buffer of many pipelined requests (BM_FramerPipelined).
//
// Run (Release build):  build/release/bench/bench_server
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "demo/Installation.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "server/RequestFramer.h"
#include "server/ServerEngine.h"
#include "setup/clsSetup.h"
#include "tests/server/BlockingClient.h"

namespace {

using namespace orv;
using orv::test::Exchange;

// One answer frame with a Status member, nothing after its marker.
bool WellFormed(const std::string& answer, int& status) {
    if (answer.size() < 5 || answer.compare(answer.size() - 5, 5, "<EOF>") != 0) return false;
    if (answer.find("<EOF>") != answer.size() - 5) return false;
    JsonObject o;
    if (o.Load(cp1252::ToUtf8(answer)) != 1 || !o.HasMember("Status")) return false;
    status = o.IntOf("Status");
    return true;
}

// The server of a demo installation, with one allowed mobile per client, on its own thread.
class ServerThread {
public:
    // inMemory: the installation (and so the request log and run log) on /dev/shm, which
    // takes the disk's flushes out of the figures.
    ServerThread(int mobiles, bool inMemory)
        : dir_(inMemory ? QString("/dev/shm/orv-bench-XXXXXX") : QDir::tempPath() + "/orv-bench-XXXXXX") {
        info_ = demo::WriteInstallation(dir_.path().toStdString(), 1, 3);
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this, mobiles] {
                setup_ = std::make_unique<clsSetup>(info_.programFolder);
                setup_->GetLocations();
                setup_->GetSettings();
                setup_->GetCompanyList();
                setup_->CheckLogData();
                setup_->LogEvents();
                setup_->cLocalPort = "0";
                for (int i = 0; i < mobiles; ++i) {
                    const int r = setup_->xMobiles.AppendRow();
                    setup_->xMobiles(r, clsSetup::MobileCol::MobileNo) = Mobile(i);
                    setup_->xMobiles(r, clsSetup::MobileCol::IMEINo) = "";
                    setup_->xMobiles(r, clsSetup::MobileCol::AllowedCompanies) = "";
                    setup_->xMobiles(r, clsSetup::MobileCol::Locked) = false;
                    setup_->xMobiles(r, clsSetup::MobileCol::LastStatus) = "";
                }
                engine_ = std::make_unique<ServerEngine>(*setup_, nullptr);
                engine_->cAndroidVersion = "2.4.0";
                engine_->ciOSVersion = "2.4.0";
                engine_->StartAccepting();
                port_ = engine_->ListeningPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                engine_.reset();
                setup_.reset();
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    static std::string Mobile(int i) { return "99000" + std::to_string(10000 + i); }
    quint16 Port() const { return port_; }
    const demo::InstallationInfo& Info() const { return info_; }

private:
    QTemporaryDir dir_;
    demo::InstallationInfo info_;
    QThread thread_;
    QObject context_;
    std::unique_ptr<clsSetup> setup_;
    std::unique_ptr<ServerEngine> engine_;
    quint16 port_ = 0;
};

// args: clients, requests per client, 0 = an action the processor does not know (the
// server's own path and the request log) or 1 = the branch list of a demo company, and
// 1 = installation on /dev/shm.
void BM_DirectModeClients(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    const int perClient = static_cast<int>(state.range(1));
    const bool branchList = state.range(2) == 1;
    ServerThread server(clients, state.range(3) == 1);
    const std::string folder = server.Info().Company(demo::CompanyRole::Current).folder;

    for (auto _ : state) {
        std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
        std::atomic<long> lost{0}, malformed{0}, refused{0};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                const std::string who = "\"MobileNo\":\"" + ServerThread::Mobile(c) + "\",\"IMEINo\":\"IMEI" +
                                        std::to_string(c) + "\"";
                JsonObject request;
                request.Load("{\"Action\":\"" + std::string(branchList ? "BranchList" : "Ping") + "\"," + who +
                             ",\"UserID\":\"ADMIN\",\"Password\":\"admin123\"}");
                request.AppendString("FolderName", folder);
                const std::string frame = request.Emit() + "<EOF>";
                std::string answer;
                int status = 0;
                if (!Exchange(server.Port(), "{\"Action\":\"Login\"," + who + "}<EOF>", answer)) ++lost;
                else if (!WellFormed(answer, status)) ++malformed;
                else if (status != 1) ++refused;
                for (int i = 0; i < perClient; ++i) {
                    const auto t0 = std::chrono::steady_clock::now();
                    const bool ok = Exchange(server.Port(), frame, answer);
                    latencies[static_cast<std::size_t>(c)].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                    if (!ok) ++lost;
                    else if (!WellFormed(answer, status)) ++malformed;
                    else if (branchList && status != 1) ++refused;
                }
            });
        }
        for (auto& t : threads) t.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);

        std::vector<double> all;
        for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        const std::size_t total = all.size() + static_cast<std::size_t>(clients);  // with the sign-ins
        state.counters["requests"] = static_cast<double>(total);
        state.counters["req_per_s"] = static_cast<double>(total) / seconds;
        state.counters["p50_ms"] = all[all.size() / 2];
        state.counters["p99_ms"] = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        state.counters["lost"] = static_cast<double>(lost.load());
        state.counters["malformed"] = static_cast<double>(malformed.load());
        state.counters["refused"] = static_cast<double>(refused.load());
        if (lost || malformed || refused) state.SkipWithError("requests lost, malformed or refused");
    }
}

// One connection's buffer of many small pipelined requests, taken one after another: the
// time grows with the buffer's size, not with its square.
void BM_FramerPipelined(benchmark::State& state) {
    const std::string request = R"({"Action":"Ping","MobileNo":"9800000001"}<EOF>)";
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    std::string buffer;
    while (buffer.size() + request.size() <= bytes) buffer += request;
    std::size_t taken = 0;
    for (auto _ : state) {
        orv::RequestFramer framer;
        framer.Append(buffer);
        while (auto r = framer.TakeRequest()) ++taken;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(buffer.size() * state.iterations()));
    state.counters["requests"] = static_cast<double>(taken / state.iterations());
}

}  // namespace

void orv::bench::RegisterBenchmarks() {
    benchmark::RegisterBenchmark("BM_FramerPipelined", BM_FramerPipelined)
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(16)
        ->Unit(benchmark::kMillisecond);
    auto* b = benchmark::RegisterBenchmark("BM_DirectModeClients", BM_DirectModeClients);
    const int many = Sized(64, 3), few = Sized(16, 2), requests = Sized(50, 2), branchLists = Sized(20, 2);
    for (int inMemory : {0, 1}) {
        b->Args({few, requests, 0, inMemory});
        b->Args({many, requests, 0, inMemory});
        b->Args({many, branchLists, 1, inMemory});
    }
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
