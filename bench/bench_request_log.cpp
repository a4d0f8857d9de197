// The request log of the real OrvandelMobileClient program, measured from outside (a timing
// tool, not Google Benchmark: each figure needs a program run of its own).
//
//   bench_request_log memory [rounds] [scale]
//                                       peak memory of one large answer (the whole-year ledger
//                                       of the busiest cash account on the demo of that scale,
//                                       default 30: an answer of about 8 MB; the BranchList
//                                       answer beside it as the baseline), each round a fresh
//                                       program: the peak resident size above the idle program,
//                                       against the answer's size (at most 3 times it)
//   bench_request_log longrun [requests] one program answering a mix of Ping, BranchList and
//                                       sign-ins from 1,000 mobiles (default 1,000,000): the
//                                       rate and resident size each 100,000 requests, the rows
//                                       of its request log; then rounds of 20,000 requests on it
//                                       alternating with a fresh program
//
//   bench_request_log lockend [seconds] [phones]
//                                       phones (default 100) Pinging without a pause while
//                                       another program holds the log's write lock for some
//                                       seconds (default 10), each run a fresh program: the
//                                       longest wait of a Ping sent in the 5 s after the lock
//                                       ends (while the rows kept meanwhile move in), beside the
//                                       same load and window of a run without a lock; apart, the
//                                       Pings sent during the lock and answered after it (held
//                                       once the rows kept reached their bound; how long after
//                                       the lock's end the last was answered), and the run
//                                       log's lines of pausing, resuming and the move
//
//   bench_request_log resume [phones] [MiB]
//                                       phones (default 20) each sending one request of some MiB
//                                       (default 6) at once while another program holds the log's
//                                       write lock, released after 5 s, each run a fresh program:
//                                       the peak resident size from the release until all are
//                                       answered, above the idle program, beside the same
//                                       requests without a lock
//
//   bench_request_log --smoke           every mode once on the smallest data and load, in the
//                                       temporary folder: a check that they run (the tests run
//                                       it so), not a measurement
//
// ORVANDEL_CLIENT_PROGRAM names another build of the program to measure; ORVANDEL_BENCH_DIR
// where the demo installations are written (default: the build folder's bench-data, or the
// temporary folder in a smoke run).

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "demo/Installation.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "tests/server/BlockingClient.h"

#include <sqlite3.h>

namespace {

using namespace orv;
using orv::test::Exchange;
using orv::test::OneFrame;
using orv::bench::RequestOf;
using SteadyClock = std::chrono::steady_clock;
namespace fsys = std::filesystem;


double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

// The sizes of a run: the full ones, or the smallest of a smoke run.
struct Sizes {
    bool smoke = false;
    int memoryScale = 30;
    int mobiles = 1000;          // long run: the mobiles, all allowed and signed in
    long long step = 100000;     // long run: requests between two reports
    long long comparison = 20000;  // long run: requests of each aged/fresh round
};
Sizes sizes;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A field of /proc/PID/status in bytes (VmRSS, VmHWM).
long long StatusBytes(qint64 pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

// Sets the process's peak resident size back to its present size.
void ResetPeak(qint64 pid) {
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    out << "5";
}

// A demo installation: its program folder takes the program and a settings file that allows
// `mobiles` mobiles on a free port.
using Installation = bench::ProgramInstallation;
using Running = bench::RunningProgram;

Installation Prepare(const std::string& name, int scale, int mobiles) {
    const fsys::path root = qEnvironmentVariableIsSet("ORVANDEL_BENCH_DIR")
                                ? fsys::path(qEnvironmentVariable("ORVANDEL_BENCH_DIR").toStdString())
                            : sizes.smoke ? fsys::path(QDir::tempPath().toStdString()) / "bench-request-log"
                                          : fsys::path(ORVANDEL_BINARY_DIR) / "bench-data";
    return bench::PrepareProgram((root / name).string(), scale, mobiles,
                                 qEnvironmentVariable("ORVANDEL_CLIENT_PROGRAM", ORVANDEL_CLIENT_PROGRAM).toStdString());
}

long long LogRows(const Installation& in) {
    db::Connection c;
    c.Open(in.info.programFolder + "/Data/LogData.mdb");
    db::Recordset rs;
    rs.Open("SELECT Count(*) AS N FROM LogData", c);
    return rs["N"].ToLong();
}

// ---- memory ----

std::string BusiestCash(const Installation& in) {
    db::Connection c;
    c.Open(in.info.Company(demo::CompanyRole::Current).databasePath);
    db::Recordset rs;
    rs.Open("SELECT L.AccountCode, Count(*) AS N FROM (FaAccountLedger AS L LEFT JOIN FaAccountMaster AS M ON "
            "L.AccountCode = M.AccountCode) LEFT JOIN FaAccountGroupMaster AS G ON M.ParentGroupCode = "
            "G.AccountGroupCode WHERE G.GroupType = 'CH' GROUP BY L.AccountCode ORDER BY Count(*) DESC",
            c);
    return rs.Eof() ? std::string() : rs.FieldValue(0).ToText();
}

struct Peak {
    double answerBytes = 0, aboveIdle = 0;
};

// One fresh program: signed in, warmed up on the company, then one request; its peak resident
// size above the idle program, once the answer and its row are both out.
Peak MeasureOnce(const Installation& in, const std::string& request) {
    Running program(in);
    std::string answer;
    Exchange(program.Port(), RequestOf(0, "Login", in), answer);
    Exchange(program.Port(), RequestOf(0, "BranchList", in), answer);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the log's background work settles
    const qint64 pid = program.Pid();
    ResetPeak(pid);
    const long long idle = StatusBytes(pid, "VmRSS");
    if (!Exchange(program.Port(), request, answer, 600) || !OneFrame(answer)) {
        std::fprintf(stderr, "no answer\n");
        return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long long peak = StatusBytes(pid, "VmHWM");
    return {static_cast<double>(answer.size()), static_cast<double>(peak - idle)};
}

int Memory(int rounds) {
    const Installation in = Prepare("scale" + std::to_string(sizes.memoryScale), sizes.memoryScale, 1);
    const std::string cash = BusiestCash(in);
    const auto& company = in.info.Company(demo::CompanyRole::Current);
    const std::string ledger = RequestOf(0, "AccountLedger", in,
                                         {{"AccountCode", cash},
                                          {"GroupType", "CH"},
                                          {"StartDate", FormatDateIso(company.startDate)},
                                          {"LastDate", FormatDateIso(company.lastDate)}});
    const std::string baseline = RequestOf(0, "BranchList", in);
    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::vector<double> ledgerRatio, ledgerAbove, baseAbove;
    double ledgerBytes = 0, baseBytes = 0;
    for (int r = 0; r < rounds; ++r) {
        const Peak base = MeasureOnce(in, baseline);
        const Peak big = MeasureOnce(in, ledger);
        if (base.answerBytes == 0 || big.answerBytes == 0) return 1;
        baseBytes = base.answerBytes;
        ledgerBytes = big.answerBytes;
        baseAbove.push_back(base.aboveIdle);
        ledgerAbove.push_back(big.aboveIdle);
        ledgerRatio.push_back(big.aboveIdle / big.answerBytes);
        std::printf("round %d: BranchList answer %.0f B, peak above idle %.1f MB; year cash ledger answer %.1f MB, "
                    "peak above idle %.1f MB (%.2f x)\n",
                    r + 1, base.answerBytes, base.aboveIdle / 1e6, big.answerBytes / 1e6, big.aboveIdle / 1e6,
                    big.aboveIdle / big.answerBytes);
        std::fflush(stdout);
    }
    std::printf("median: BranchList (%.0f B answer) %.1f MB above idle; ledger (%.1f MB answer) %.1f MB above idle, "
                "%.2f x the answer\n",
                baseBytes, Median(baseAbove) / 1e6, ledgerBytes / 1e6, Median(ledgerAbove) / 1e6, Median(ledgerRatio));
    std::printf("load average after: %s\n", LoadAverage().c_str());
    return 0;
}

// ---- long run ----

constexpr int kClients = 16;

// Sends `count` requests of the mix from kClients threads, mobiles taken in turn: of every 20
// requests, 1 sign-in, 9 Ping, 10 BranchList. Returns the seconds taken; counts failures.
double RunMix(const Installation& in, quint16 port, long long first, long long count, std::atomic<long long>& failed) {
    std::atomic<long long> next{first};
    const long long end = first + count;
    const auto start = SteadyClock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&] {
            std::string answer;
            for (long long n; (n = next++) < end;) {
                const int mobile = static_cast<int>(n % sizes.mobiles);
                const int kind = static_cast<int>(n % 20);
                const std::string action = kind == 0 ? "Login" : kind <= 9 ? "Ping" : "BranchList";
                if (!Exchange(port, RequestOf(mobile, action, in), answer, 60) || !OneFrame(answer)) ++failed;
            }
        });
    for (auto& t : threads) t.join();
    return Seconds(SteadyClock::now() - start);
}

void SignInAll(const Installation& in, quint16 port) {
    std::string answer;
    for (int m = 0; m < sizes.mobiles; ++m) Exchange(port, RequestOf(m, "Login", in), answer);
}

int LongRun(long long total) {
    const long long kStep = sizes.step;
    const Installation in = Prepare("longrun", 1, sizes.mobiles);
    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::atomic<long long> failed{0};
    long long sent = 0;
    {
        Running program(in);
        SignInAll(in, program.Port());
        sent += 1 + sizes.mobiles;  // the probe that waited for it to listen, the sign-ins
        std::vector<double> rates;
        for (long long done = 0; done < total; done += kStep) {
            const long long step = std::min(kStep, total - done);
            const double seconds = RunMix(in, program.Port(), done, step, failed);
            sent += step;
            rates.push_back(static_cast<double>(step) / seconds);
            std::printf("requests %lld-%lld: %.0f per s, VmRSS %.1f MB, VmHWM %.1f MB, failed %lld, load %s\n", done,
                        done + step, rates.back(), StatusBytes(program.Pid(), "VmRSS") / 1e6,
                        StatusBytes(program.Pid(), "VmHWM") / 1e6, failed.load(), LoadAverage().c_str());
            std::fflush(stdout);
        }
        std::printf("last/first 100,000: %.3f\n", rates.back() / rates.front());
        // The aged program against a fresh one on a copy of the same kind, in alternating rounds.
        Installation freshIn = Prepare("longrun-fresh", 1, sizes.mobiles);
        std::vector<double> ratios;
        for (int round = 0; round < 3; ++round) {
            const double count = static_cast<double>(sizes.comparison);
            const double aged = count / RunMix(in, program.Port(), 0, sizes.comparison, failed);
            double fresh = 0;
            {
                Running other(freshIn);
                SignInAll(freshIn, other.Port());
                fresh = count / RunMix(freshIn, other.Port(), 0, sizes.comparison, failed);
            }
            sent += sizes.comparison;
            ratios.push_back(aged / fresh);
            std::printf("round %d: aged %.0f per s, fresh %.0f per s, ratio %.3f\n", round + 1, aged, fresh,
                        aged / fresh);
            std::fflush(stdout);
        }
        std::printf("aged/fresh median: %.3f\n", Median(ratios));
    }
    const long long rows = LogRows(in);
    std::printf("requests sent to the long-run program: %lld, rows in its request log: %lld, failed: %lld\n", sent,
                rows, failed.load());
    std::printf("load average after: %s\n", LoadAverage().c_str());
    return failed == 0 && rows == sent ? 0 : 1;
}

// ---- the end of a lock ----

struct LockEnd {
    double longestMs = 0;      // the longest wait of a Ping sent in the window
    double longestHeldMs = 0;  // the longest wait of a Ping answered in the window, sent before it
    double longestHeldAfterEndMs = 0;  // of those, the longest time from the lock's end to the answer
    long long answered = 0, failed = 0, rows = 0, sentInWindow = 0, heldInWindow = 0;
};

// One fresh program under `phones` Pinging phones; with lockSeconds > 0 another connection
// holds the log's write lock from the first second for that long. The window: the 5 s from the
// moment the lock ends (or would end).
LockEnd MeasureLockEnd(const Installation& in, int phones, int lockSeconds) {
    LockEnd result;
    {
        Running program(in);
        std::string signIn;
        for (int m = 0; m < phones; ++m) Exchange(program.Port(), RequestOf(m, "Login", in), signIn);
        std::atomic<bool> running{true};
        std::atomic<long long> answered{0}, failed{0};
        std::mutex waitsMutex;
        struct Wait {
            SteadyClock::time_point sent, answered;
        };
        std::vector<Wait> waits;
        std::vector<std::thread> threads;
        for (int t = 0; t < phones; ++t)
            threads.emplace_back([&, t] {
                const std::string ping = RequestOf(t, "Ping", in);
                std::string answer;
                std::vector<Wait> mine;
                while (running) {
                    const auto sent = SteadyClock::now();
                    const bool ok = Exchange(program.Port(), ping, answer, 60) && OneFrame(answer);
                    const auto now = SteadyClock::now();
                    (ok ? answered : failed)++;
                    if (ok) mine.push_back({sent, now});
                }
                std::lock_guard lock(waitsMutex);
                waits.insert(waits.end(), mine.begin(), mine.end());
            });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sqlite3* holder = nullptr;
        sqlite3_open((in.info.programFolder + "/Data/LogData.mdb").c_str(), &holder);
        sqlite3_busy_timeout(holder, 10000);
        if (lockSeconds > 0 && sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "the lock was not taken\n");
        std::this_thread::sleep_for(std::chrono::seconds(std::max(lockSeconds, 1)));
        if (lockSeconds > 0) sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        const auto released = SteadyClock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        running = false;
        for (auto& t : threads) t.join();
        const auto windowEnd = released + std::chrono::seconds(5);
        for (const Wait& w : waits) {
            const double ms = Seconds(w.answered - w.sent) * 1000;
            if (w.sent >= released && w.sent <= windowEnd) {
                result.longestMs = std::max(result.longestMs, ms);
                ++result.sentInWindow;
            } else if (w.sent < released && w.answered >= released) {
                // Sent while the rows kept during the lock had reached their bound: held until it ended.
                result.longestHeldMs = std::max(result.longestHeldMs, ms);
                result.longestHeldAfterEndMs =
                    std::max(result.longestHeldAfterEndMs, Seconds(w.answered - released) * 1000);
                ++result.heldInWindow;
            }
        }
        result.answered = answered;
        result.failed = failed;
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the last rows go in
    }
    result.rows = LogRows(in);
    return result;
}

// The run-log lines of the waiting rows (accepting paused and resumed, rows moved in), so that a
// figure says whether the bound was reached.
std::vector<std::string> WaitingLines(const Installation& in) {
    std::vector<std::string> lines;
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator(in.info.programFolder + "/LogFiles", ec)) {
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);)
            if (line.find("|Accepting ") != std::string::npos || line.find("waiting requests moved") != std::string::npos)
                lines.push_back(line);
    }
    return lines;
}

int LockEndRun(int seconds, int phones) {
    std::printf("load average before: %s\n", LoadAverage().c_str());
    const Installation in = Prepare("lockend", 1, phones);
    const LockEnd bare = MeasureLockEnd(in, phones, 0);
    const Installation locked = Prepare("lockend-locked", 1, phones);
    const LockEnd held = MeasureLockEnd(locked, phones, seconds);
    for (const auto& [name, r] : {std::pair{"no lock", bare}, std::pair{"lock", held}})
        std::printf("%s: %d phones, longest wait of a Ping sent in the 5 s after the release %.1f ms (%lld sent); "
                    "answered %lld, failed %lld, rows in the log %lld\n",
                    name, phones, r.longestMs, r.sentInWindow, r.answered, r.failed, r.rows);
    if (held.heldInWindow > 0)
        std::printf("lock: %lld Pings sent during the lock were answered after it, the longest after %.1f ms "
                    "(held while the rows kept had reached their bound), the last %.1f ms after the lock's end\n",
                    held.heldInWindow, held.longestHeldMs, held.longestHeldAfterEndMs);
    for (const std::string& line : WaitingLines(locked)) std::printf("  run log: %s\n", line.c_str());
    std::printf("lock of %d s: longest wait of a Ping sent after its end %.1f ms, beside %.1f ms without a lock\n",
                seconds, held.longestMs, bare.longestMs);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    const bool allLogged = bare.rows == bare.answered + phones + 1 && held.rows == held.answered + phones + 1;
    if (!allLogged) std::printf("rows missing from a log\n");
    return bare.failed == 0 && held.failed == 0 && allLogged ? 0 : 1;
}

// ---- the resume after a lock ----

struct Resume {
    long long idle = 0, beforeRelease = 0, peak = 0, after = 0;  // resident bytes
    long long answered = 0, failed = 0, rows = 0;
};

// One fresh program; `phones` signed-in phones each send one request of `bytes` at once, with
// another connection holding the log's write lock (released once they have all sent what the
// program reads, or after 5 s) or without. The peak resident size from the release (from the
// first request without a lock) until every request has been answered.
Resume MeasureResume(const Installation& in, int phones, std::size_t bytes, bool lock) {
    Resume result;
    {
        Running program(in);
        std::string answer;
        for (int m = 0; m < phones; ++m) Exchange(program.Port(), RequestOf(m, "Login", in), answer);
        std::vector<std::string> requests;
        for (int m = 0; m < phones; ++m) requests.push_back(RequestOf(m, "Ping", in, {{"Pad", std::string(bytes, 'x')}}));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the log's background work settles
        const qint64 pid = program.Pid();
        result.idle = StatusBytes(pid, "VmRSS");
        sqlite3* holder = nullptr;
        sqlite3_open((in.info.programFolder + "/Data/LogData.mdb").c_str(), &holder);
        sqlite3_busy_timeout(holder, 10000);
        if (lock && sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "the lock was not taken\n");
        if (!lock) ResetPeak(pid);
        std::atomic<long long> answered{0}, failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < phones; ++t)
            threads.emplace_back([&, t] {
                std::string mine;
                const bool ok = Exchange(program.Port(), requests[static_cast<std::size_t>(t)], mine, 120) && OneFrame(mine);
                (ok ? answered : failed)++;
            });
        if (lock) {
            std::this_thread::sleep_for(std::chrono::seconds(5));  // all that the bound lets in has been read
            result.beforeRelease = StatusBytes(pid, "VmRSS");
            ResetPeak(pid);
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        }
        for (auto& t : threads) t.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        result.peak = StatusBytes(pid, "VmHWM");
        result.after = StatusBytes(pid, "VmRSS");
        sqlite3_close(holder);
        result.answered = answered;
        result.failed = failed;
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the last rows go in
    }
    result.rows = LogRows(in);
    return result;
}

int ResumeRun(int phones, int mib) {
    std::printf("load average before: %s\n", LoadAverage().c_str());
    const std::size_t bytes = static_cast<std::size_t>(mib) << 20;
    const Installation in = Prepare("resume", 1, phones);
    const Resume bare = MeasureResume(in, phones, bytes, false);
    const Installation locked = Prepare("resume-locked", 1, phones);
    const Resume held = MeasureResume(locked, phones, bytes, true);
    std::printf("no lock: %d phones each sending %d MiB: idle %.1f MB, peak %.1f MB above idle, %.1f MB after all "
                "were answered; answered %lld, failed %lld, rows in the log %lld\n",
                phones, mib, bare.idle / 1e6, (bare.peak - bare.idle) / 1e6, (bare.after - bare.idle) / 1e6,
                bare.answered, bare.failed, bare.rows);
    std::printf("lock: idle %.1f MB, at the release %.1f MB above idle, peak after it %.1f MB above idle (%.1f MB above "
                "the release), %.1f MB after all were answered; answered %lld, failed %lld, rows in the log %lld\n",
                held.idle / 1e6, (held.beforeRelease - held.idle) / 1e6, (held.peak - held.idle) / 1e6,
                (held.peak - held.beforeRelease) / 1e6, (held.after - held.idle) / 1e6, held.answered, held.failed,
                held.rows);
    for (const std::string& line : WaitingLines(locked)) std::printf("  run log: %s\n", line.c_str());
    std::printf("resume after a lock: peak %.1f MB above idle, beside %.1f MB without a lock\n",
                (held.peak - held.idle) / 1e6, (bare.peak - bare.idle) / 1e6);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    const bool allLogged = bare.rows == bare.answered + phones + 1 && held.rows == held.answered + phones + 1;
    if (!allLogged) std::printf("rows missing from a log\n");
    return bare.failed == 0 && held.failed == 0 && allLogged ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "memory") {
        if (argc > 3) sizes.memoryScale = std::atoi(argv[3]);
        return Memory(argc > 2 ? std::atoi(argv[2]) : 5);
    }
    if (mode == "longrun") return LongRun(argc > 2 ? std::atoll(argv[2]) : 1000000);
    if (mode == "lockend") return LockEndRun(argc > 2 ? std::atoi(argv[2]) : 10, argc > 3 ? std::atoi(argv[3]) : 100);
    if (mode == "resume") return ResumeRun(argc > 2 ? std::atoi(argv[2]) : 20, argc > 3 ? std::atoi(argv[3]) : 6);
    if (mode == "--smoke") {
        sizes = Sizes{true, 1, 20, 100, 40};
        const int memory = Memory(1);
        const int longRun = LongRun(200);
        const int lockEnd = LockEndRun(1, 4);
        const int resume = ResumeRun(2, 1);
        return memory != 0 ? memory : longRun != 0 ? longRun : lockEnd != 0 ? lockEnd : resume;
    }
    std::fprintf(stderr, "usage: bench_request_log memory [rounds] [scale] | longrun [requests] | lockend "
                         "[seconds] [phones] | resume [phones] [MiB] | --smoke\n");
    return 2;
}
