// Many mobiles at once against the server in direct mode on loopback: each signs in, then
// sends its requests one connection each, as the app does. The server runs on its own
// thread with its own event loop, exactly as in the program; the clients are plain blocking
// sockets on threads of their own. Reported: requests per second, the 99th-percentile
// latency, and the requests lost or answered with anything but one well-formed frame. Then a
// company kept in an Access file that the package writes all the time: its reads under a busy
// request log (hung, refused, slowest), and how long a request for another company waits while
// a large file is read, while a large file keeps changing (beside one that stays still), and
// while a company list waits for the reads of 40 changed companies on two cores (beside the
// same list with nothing changed). ORVANDEL_BENCH_SHM set: the installations of these two on
// /dev/shm, which takes the disk's waits out of the figures.
//
// Also the framing of a buffer of many pipelined requests (BM_FramerPipelined).
//
// Run (Release build):  build/release/bench/bench_server
#include <benchmark/benchmark.h>
#include <sched.h>

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "demo/Installation.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "server/RequestFramer.h"
#include "server/ServerEngine.h"
#include "setup/clsSetup.h"
#include "tests/GrownAccessFile.h"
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
    // prepare: what is done to the installation before the server loads it.
    ServerThread(int mobiles, bool inMemory, const std::function<void(demo::InstallationInfo&)>& prepare = {})
        : dir_(inMemory ? QString("/dev/shm/orv-bench-XXXXXX") : QDir::tempPath() + "/orv-bench-XXXXXX") {
        info_ = demo::WriteInstallation(dir_.path().toStdString(), 1, 3);
        if (prepare) prepare(info_);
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

std::string Request(const std::string& action, const std::string& mobile, const std::string& folder) {
    JsonObject request;
    request.Load("{\"Action\":\"" + action + "\",\"MobileNo\":\"" + mobile +
                 "\",\"IMEINo\":\"IMEI\",\"UserID\":\"ADMIN\",\"Password\":\"admin123\"}");
    request.AppendString("FolderName", folder);
    return request.Emit() + "<EOF>";
}

void SignIn(quint16 port, const std::string& mobile) {
    std::string answer;
    Exchange(port, "{\"Action\":\"Login\",\"MobileNo\":\"" + mobile + "\",\"IMEINo\":\"IMEI\"}<EOF>", answer);
}

// As the package does when it writes the file: a new time.
void Touch(const std::string& file) {
    namespace fsys = std::filesystem;
    fsys::last_write_time(file, fsys::last_write_time(file) + std::chrono::seconds(1));
}

std::string Fixture() {
    std::ifstream in(std::string(ORVANDEL_FIXTURES_DIR) + "/access/DateTestDatabase.mdb", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo's two-year company made an Access file of these bytes, and the two mobiles signed
// in: the company.
const demo::DemoCompany& AccessCompany(ServerThread& server, const std::string& bytes) {
    const demo::DemoCompany& access = server.Info().Company(demo::CompanyRole::TwoYear);
    std::ofstream(access.databasePath, std::ios::binary | std::ios::trunc) << bytes;
    SignIn(server.Port(), ServerThread::Mobile(0));
    SignIn(server.Port(), ServerThread::Mobile(1));
    return access;
}

// arg: reads. A company's Access file gets a new time before each request for it, while another
// mobile keeps asking for another company (each request a row of the request log, and the log's
// checkpoints running). A request not answered within 30 s counts as hung (a read that waited
// for ever was ended after 62 s), one whose connection failed at once as lost; one answered
// "damaged" as refused.
void BM_AccessReadsUnderABusyLog(benchmark::State& state) {
    const int reads = static_cast<int>(state.range(0));
    ServerThread server(2, false);
    const demo::DemoCompany& access = AccessCompany(server, Fixture());
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::thread load([&] {
            const std::string frame =
                Request("BranchList", ServerThread::Mobile(1), server.Info().Company(demo::CompanyRole::Current).folder);
            std::string answer;
            while (!stop) {
                Exchange(server.Port(), frame, answer);
                // Paced, so that the closed connections' ports do not run out.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const std::string frame = Request("BranchList", ServerThread::Mobile(0), access.folder);
        std::vector<double> times;
        int hung = 0, lost = 0, refused = 0;
        std::string answer;
        for (int i = 0; i < reads; ++i) {
            Touch(access.databasePath);
            const auto t0 = std::chrono::steady_clock::now();
            const bool answered = Exchange(server.Port(), frame, answer, 30);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            if (!answered && times.back() >= 29000) ++hung;
            else if (!answered) ++lost;
            else if (answer.find("damaged") != std::string::npos) ++refused;
        }
        stop = true;
        load.join();
        std::sort(times.begin(), times.end());
        state.SetIterationTime(std::accumulate(times.begin(), times.end(), 0.0) / 1000.0);
        state.counters["reads"] = reads;
        state.counters["hung"] = hung;
        state.counters["lost"] = lost;
        state.counters["refused"] = refused;
        state.counters["p50_ms"] = times[times.size() / 2];
        state.counters["slowest_ms"] = times.back();
    }
}

// arg: MB of the Access file. While the file, changed, is read for the request of one mobile,
// another mobile keeps sending requests the server answers itself (an action it does not know,
// for another company): their longest wait, beside the read's whole time.
void BM_RequestWaitDuringALargeRead(benchmark::State& state) {
    ServerThread server(2, false);
    const demo::DemoCompany& access =
        AccessCompany(server, test::GrownAccessFile(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        Touch(access.databasePath);
        std::atomic<bool> reading{true};
        double longest = 0;
        long pings = 0;
        std::thread ping([&] {
            const std::string frame =
                Request("Ping", ServerThread::Mobile(1), server.Info().Company(demo::CompanyRole::Current).folder);
            std::string answer;
            while (reading) {  // each one sent while the file is read counts, whenever it is answered
                const auto t0 = std::chrono::steady_clock::now();
                Exchange(server.Port(), frame, answer);
                longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                ++pings;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the pings under way first
        const auto t0 = std::chrono::steady_clock::now();
        std::string answer;
        Exchange(server.Port(), Request("BranchList", ServerThread::Mobile(0), access.folder), answer, 120);
        const double read = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        reading = false;
        ping.join();
        state.SetIterationTime(read);
        state.counters["read_s"] = read;
        state.counters["pings"] = static_cast<double>(pings);
        state.counters["longest_wait_ms"] = longest;
        if (answer.find("damaged") != std::string::npos) state.SkipWithError("the file was refused");
    }
}

// Another phone's requests (Ping, which the server answers itself) sent one after another
// until stop: the longest wait of one, and how many there were.
class OtherPhone {
public:
    OtherPhone(quint16 port, const std::string& frame)
        : thread_([this, port, frame] {
              std::string answer;
              while (!stop_) {  // each one sent while it runs counts, whenever it is answered
                  const auto t0 = std::chrono::steady_clock::now();
                  Exchange(port, frame, answer);
                  waits_.push_back(
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
              }
              std::sort(waits_.begin(), waits_.end());
          }) {}
    ~OtherPhone() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Once stopped.
    double LongestMs() const { return waits_.empty() ? 0 : waits_.back(); }
    double P99Ms() const { return waits_.empty() ? 0 : waits_[waits_.size() * 99 / 100]; }
    long Requests() const { return static_cast<long>(waits_.size()); }

private:
    std::atomic<bool> stop_{false};
    std::vector<double> waits_;
    std::thread thread_;
};

// args: MB of the Access file, 1 = the file gets a new time every 0.3 s (as the package writes
// all day) or 0 = it stays still after one change. For the same while in both (the time the
// request for the company takes, at least 20 s), another phone keeps asking: its longest wait
// and the 99th percentile. The request for the company is answered once its reads are over
// (a file that keeps changing: from its last complete copy).
void BM_OtherPhonesWhileAFileKeepsChanging(benchmark::State& state) {
    const bool changing = state.range(1) == 1;
    const auto window = std::chrono::seconds(bench::Sized(20, 1));
    ServerThread server(2, std::getenv("ORVANDEL_BENCH_SHM") != nullptr);
    const demo::DemoCompany& access =
        AccessCompany(server, test::GrownAccessFile(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        Touch(access.databasePath);
        std::atomic<bool> writing{changing};
        std::thread writer([&] {
            while (writing) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (writing) Touch(access.databasePath);
            }
        });
        OtherPhone other(server.Port(), Request("Ping", ServerThread::Mobile(1),
                                                server.Info().Company(demo::CompanyRole::Current).folder));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // its requests under way first
        const auto t0 = std::chrono::steady_clock::now();
        std::string answer;
        const bool answered =
            Exchange(server.Port(), Request("BranchList", ServerThread::Mobile(0), access.folder), answer, 600);
        const double request = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::this_thread::sleep_until(t0 + window);
        other.Stop();
        writing = false;
        writer.join();
        state.SetIterationTime(request);
        state.counters["request_s"] = request;
        state.counters["other_requests"] = static_cast<double>(other.Requests());
        state.counters["other_longest_wait_ms"] = other.LongestMs();
        state.counters["other_p99_ms"] = other.P99Ms();
        if (!answered || answer.find("damaged") != std::string::npos || answer.find("could not be read") != std::string::npos)
            state.SkipWithError("the request was not answered from a copy");
    }
    state.SetLabel(changing ? "new time every 0.3 s" : "still");
}

// args: companies, 1 = every company's Access file changed since its copy was made (each must be
// read) or 0 = none. A company list, on two cores (as under taskset -c 0,1: the server, the
// import programs and the phones alike). For the same while in both (the company list's time,
// at least 15 s), another phone keeps asking: its longest wait and the 99th percentile.
void BM_CompanyListAfterManyChanged(benchmark::State& state) {
    const int companies = static_cast<int>(state.range(0));
    const bool changed = state.range(1) == 1;
    cpu_set_t before, two;
    ::sched_getaffinity(0, sizeof before, &before);
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    ::sched_setaffinity(0, sizeof two, &two);  // the threads started from here on inherit it
    std::vector<std::string> files;
    // The demo's companies and more like them, each kept in an Access file.
    const auto window = std::chrono::seconds(bench::Sized(15, 1));
    ServerThread server(2, std::getenv("ORVANDEL_BENCH_SHM") != nullptr, [&](demo::InstallationInfo& info) {
        const std::string access = Fixture();
        std::string list = fs::ReadText(info.companyListPath);
        const demo::DemoCompany& model = info.Company(demo::CompanyRole::Current);
        const std::string line = list.substr(0, list.find("\r\n"));
        const std::string fields = line.substr(line.find('|'), line.rfind('|') - line.find('|') + 1);
        for (int i = static_cast<int>(info.companies.size()); i < companies; ++i) {
            const std::string folder = model.folder + "-" + std::to_string(i);
            fs::CreateFolder(folder);
            list += "\r\nCompany " + std::to_string(i) + fields + folder + "/Orvandel.mdb";
            files.push_back(folder + "/Orvandel.mdb");
        }
        for (const demo::DemoCompany& company : info.companies) files.push_back(company.databasePath);
        fs::WriteText(info.companyListPath, list);
        for (const std::string& file : files) std::ofstream(file, std::ios::binary | std::ios::trunc) << access;
    });
    SignIn(server.Port(), ServerThread::Mobile(0));
    SignIn(server.Port(), ServerThread::Mobile(1));
    const std::string list = Request("CompanyList", ServerThread::Mobile(0), "");
    std::string answer;
    Exchange(server.Port(), list, answer, 600);  // every copy made
    for (auto _ : state) {
        if (changed)
            for (const std::string& file : files) Touch(file);
        OtherPhone other(server.Port(), Request("Ping", ServerThread::Mobile(1),
                                                server.Info().Company(demo::CompanyRole::Current).folder));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // its requests under way first
        const auto t0 = std::chrono::steady_clock::now();
        const bool answered = Exchange(server.Port(), list, answer, 600);
        const double request = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::this_thread::sleep_until(t0 + window);
        other.Stop();
        state.SetIterationTime(request);
        state.counters["company_list_s"] = request;
        state.counters["other_requests"] = static_cast<double>(other.Requests());
        state.counters["other_longest_wait_ms"] = other.LongestMs();
        state.counters["other_p99_ms"] = other.P99Ms();
        if (!answered) state.SkipWithError("the company list was not answered");
    }
    ::sched_setaffinity(0, sizeof before, &before);
    state.SetLabel(std::to_string(companies) + (changed ? " changed" : " unchanged") + ", 2 cores");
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
    benchmark::RegisterBenchmark("BM_AccessReadsUnderABusyLog", BM_AccessReadsUnderABusyLog)
        ->Arg(Sized(300, 3))
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RequestWaitDuringALargeRead", BM_RequestWaitDuringALargeRead)
        ->Arg(Sized(60, 1))
        ->Iterations(Sized(3, 1))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OtherPhonesWhileAFileKeepsChanging", BM_OtherPhonesWhileAFileKeepsChanging)
        ->Args({Sized(60, 1), 0})
        ->Args({Sized(60, 1), 1})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CompanyListAfterManyChanged", BM_CompanyListAfterManyChanged)
        ->Args({Sized(40, 6), 0})
        ->Args({Sized(40, 6), 1})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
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
