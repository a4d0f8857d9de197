/*
 * Writes a demo installation once per scale into the temporary folder, answers requests through a
 * fresh request processor, and records through SQLite trace callbacks which statements a request
 * started, the rows it read of each and the order of those reads. PreparedSteps replays that
 * record on connections kept open. RunActionsInTurn checks each answer, captures and prepares its
 * statements, runs both sides once, then Alternate times them. Installation must run before any
 * request so that OnOpen is registered; the capture state is static and shared by every request,
 * so captures are made one at a time.
 */
#include "ProcessorBench.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "BenchMain.h"
#include "demo/Installation.h"
#include "platform/Memory.h"
#include "platform/Variant.h"
#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/fs/Fs.h"
#include "processor/clsClient.h"
#include "setup/CompanyList.h"
#include "setup/clsSetup.h"

namespace orv::bench {

namespace {

namespace fsys = std::filesystem;

// Made on first use, which writes the installation first; every Ask shares this one setup.
clsSetup& Setup() {
    static clsSetup setup(Installation().programFolder);
    return setup;
}

// Every connection is watched for its closing; while capturing, also for the statements it
// starts, the rows they give and their ends. Outside a capture nothing is traced per statement or row,
// so the timed requests run as in the program.
struct Capture {
    // Read by Watch: statement, row and profile events are traced only while this is true.
    static inline bool on = false;
    // Filled only while capturing; CapturedSteps clears it before a capture and moves it out
    // after.
    static inline Steps steps;
    // Every connection opened since OnOpen was registered, less those closed, so that Switch can
    // change what each one traces.
    static inline std::set<sqlite3*> handles;
    // Only statements started during the current capture and not yet ended; events of a statement
    // not found here are ignored.
    static inline std::map<sqlite3_stmt*, size_t> running;  // statement -> its step

    // For a close event p is the connection; for the other events it is the statement.
    static int Trace(unsigned type, void*, void* p, void*) {
        if (type == SQLITE_TRACE_CLOSE) {
            handles.erase(static_cast<sqlite3*>(p));
            return 0;
        }
        auto* stmt = static_cast<sqlite3_stmt*>(p);
        if (type == SQLITE_TRACE_ROW) {
            if (auto it = running.find(stmt); it != running.end()) {
                ++steps.statements[it->second].rows;
                // A new move begins unless the last move is a run of rows of this same statement:
                // rows of A, A, B, A give the moves {A,2}, {B,1}, {A,1}, and after an end move
                // {A,0} a new run starts.
                if (steps.order.empty() || steps.order.back().step != it->second || steps.order.back().rows == 0)
                    steps.order.push_back({it->second, 0});
                ++steps.order.back().rows;
            }
            return 0;
        }
        if (type == SQLITE_TRACE_PROFILE) {
            // A statement ends: in the step that found no more rows (no longer busy then), or
            // in a reset that left its rows early.
            if (auto it = running.find(stmt); it != running.end()) {
                // toEnd is true only when the statement is no longer busy at this event; an end
                // move with 0 rows is recorded either way.
                steps.statements[it->second].toEnd = !sqlite3_stmt_busy(stmt);
                steps.order.push_back({it->second, 0});
                running.erase(it);
            }
            return 0;
        }
        // Statement start: the text with its bound parameters written in, which is what the replay
        // prepares.
        char* sql = sqlite3_expanded_sql(stmt);
        std::string text = sql ? sql : "";
        sqlite3_free(sql);
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("sqlite_master") != std::string::npos || lower.rfind("pragma", 0) == 0) {
            running.erase(stmt);
            return 0;
        }
        // Each start is a new step, even for a statement handle started again, so a step is the
        // position of its entry in statements.
        running[stmt] = steps.statements.size();
        // The file of the main database of the statement's connection, which KeptConnection opens
        // for the replay.
        steps.statements.push_back({sqlite3_db_filename(sqlite3_db_handle(stmt), "main"), text});
        return 0;
    }
    static void Watch(sqlite3* db) {
        // Closes are always traced so that handles stays current; the other three events only
        // while capturing.
        sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE | (on ? SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE : 0), Trace, nullptr);
    }
    // Run by SQLite for every connection opened after the auto-extension is registered; returning
    // SQLITE_OK lets the open go on.
    static int OnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
        handles.insert(db);
        Watch(db);
        return SQLITE_OK;
    }
    // Clearing running keeps a statement begun before the switch from being counted in the new
    // capture.
    static void Switch(bool capture) {
        on = capture;
        running.clear();
        for (sqlite3* db : handles) Watch(db);
    }
};

// The connections of the SQLite side, one per file, open for the whole run and closed at its end.
sqlite3* KeptConnection(const std::string& database) {
    // A function-local static: its destructor closes every kept connection at exit.
    static struct Kept {
        std::map<std::string, sqlite3*> open;
        ~Kept() {
            for (const auto& [path, db] : open) sqlite3_close_v2(db);
        }
    } kept;
    // operator[] gives a null pointer for a path not seen yet, so only the first request for a
    // file opens it.
    sqlite3*& db = kept.open[database];
    if (!db) {
        sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        db::RegisterSqliteExtensions(db);
    }
    return db;
}

// Writes the installation once; a run beside this one waits for it rather than writing too.
void WriteOnce(const fsys::path& dir, int scale) {
    fsys::create_directories(dir.parent_path());
    const std::string lockPath = dir.string() + ".lock";
    // The lock file lies beside the folder; flock blocks until a run holding it closes it. If the
    // file cannot be opened, the writing goes on unlocked.
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    const fsys::path done = dir / "written";
    // The marker is written last, so a folder left half written is removed and written again.
    if (!fsys::exists(done)) {
        fsys::remove_all(dir);
        fsys::create_directories(dir);
        demo::WriteInstallation(dir.string(), scale);
        fs::WriteText(done.string(), "scale " + std::to_string(scale));
    }
    // Closing the descriptor releases the lock for a waiting run.
    if (lock >= 0) ::close(lock);
}

// Sorts a copy; an even count averages the middle two, so {1, 2, 3, 4} gives 2.5, and an empty one
// gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
double SecondsOf(F&& f) {
    // Wall time of one call on the steady clock, in seconds.
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Both sides of one request, or of several asked in turn.
struct Sides {
    // The request both sides answer.
    JsonObject request;
    // What a capture of the request recorded.
    Steps steps;
    // Prepared from steps; owned here, so the statements are finalized with the Sides.
    std::unique_ptr<PreparedSteps> sql;
};

// The two sides of a timed iteration, kept apart so that callgrind can count each one
// (bench/callgrind.sh).
[[gnu::noinline]] void GetDataSide(const JsonObject& request) { benchmark::DoNotOptimize(Ask(request)); }
// The result of Run: false when the rows differ from the captured ones.
[[gnu::noinline]] bool SqliteSide(PreparedSteps& sql) { return sql.Run(); }

// Iteration i uses sides[i % size], so several documents are asked in turn. The side that runs
// first flips every iteration: GetData first in the first one, SQLite first in the second. Only
// GetData's time is given to the benchmark; both go into the medians in microseconds.
void Alternate(benchmark::State& state, std::vector<Sides>& sides) {
    std::vector<double> getData, direct;
    size_t next = 0;
    bool sqlFirst = false;
    for (auto _ : state) {
        Sides& s = sides[next++ % sides.size()];
        double g = 0, d = 0;
        bool same = true;
        auto runSql = [&] { d = SecondsOf([&] { same = SqliteSide(*s.sql); }); };
        auto runGetData = [&] { g = SecondsOf([&] { GetDataSide(s.request); }); };
        if (sqlFirst) runSql(), runGetData();
        else runGetData(), runSql();
        sqlFirst = !sqlFirst;
        // A mismatch stops the loop; the counters below still come from the iterations already
        // measured.
        if (!same) {
            state.SkipWithError("SQLite gave other rows than GetData read");
            break;
        }
        state.SetIterationTime(g);
        getData.push_back(g * 1e6);
        direct.push_back(d * 1e6);
    }
    const double g = Median(getData), d = Median(direct);
    state.counters["getdata_us"] = g;
    state.counters["sqlite_us"] = d;
    // With no iterations both medians are 0 and the ratio is set to 0.
    state.counters["ratio"] = d > 0 ? g / d : 0;
}

}  // namespace

const Layout& Installation() {
    static Layout layout = [] {
        // Scale 100, or 1 in a smoke run; the folder name carries the scale, so each scale keeps
        // its own installation.
        const int scale = Sized(100, 1);
        const fsys::path dir = fsys::temp_directory_path() / ("orvandel_bench_processor_scale" + std::to_string(scale));
        WriteOnce(dir, scale);
        Layout l;
        l.programFolder = (dir / "KESTROVALE/OrvandelMobileClient").string();
        for (const std::string& line : companylist::Lines(fs::ReadText((dir / "KESTROVALE/Orvandel4/System/CompanyList.txt").string())))
            l.databases.push_back(companylist::Line(line).Field(companylist::kDatabasePath));
        // The current company's folder is the one holding the first database.
        l.currentFolder = fs::ParentFolder(l.databases.at(0));
        KeepFreedMemoryForReuse();  // as the program does at its start
        // Every connection from here on is watched, before any request: the processor keeps
        // its company connections open between requests.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Capture::OnOpen));
        // Connections opened while the installation was written came before the registration and
        // are not watched.
        return l;
    }();
    return layout;
}

// The defaults come first; a given name that matches one replaces its value in place, any other is
// appended in the given order, so {"Action", "Ping"} comes after FolderName while {"UserID", "X"}
// takes UserID's place.
JsonObject Request(const Fields& fields) {
    Fields all{{"MobileNo", "9876500001"},
               {"UserID", "ADMIN"},
               {"Password", "admin123"},
               {"FolderName", Installation().currentFolder}};
    for (const auto& [name, value] : fields) {
        auto it = std::find_if(all.begin(), all.end(), [&name = name](const auto& f) { return f.first == name; });
        if (it != all.end()) it->second = value;
        else all.emplace_back(name, value);
    }
    JsonObject request;
    for (const auto& [name, value] : all) request.AppendString(name, value);
    return request;
}

[[gnu::noinline]] std::string Ask(const JsonObject& request) {
    // A new processor for every request; only the setup is shared between requests.
    clsClient client;
    client.Setup = &Setup();
    client.nPasswordShift = ProgramConfig::kDefaultPasswordShift;  // the demo's
    return client.GetData(request);
}

// Only statements started during this one Ask are recorded.
Steps CapturedSteps(const JsonObject& request) {
    Capture::steps = {};
    Capture::Switch(true);
    Ask(request);
    Capture::Switch(false);
    return std::move(Capture::steps);
}

// Each step is prepared on the kept connection of its database file. At the first failure error_
// is set and the steps after it are not prepared, so Run is called only when Error is empty.
PreparedSteps::PreparedSteps(const Steps& steps) : order_(steps.order) {
    for (const Step& step : steps.statements) {
        sqlite3* db = KeptConnection(step.database);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, step.sql.c_str(), static_cast<int>(step.sql.size()), &s, nullptr) != SQLITE_OK) {
            error_ = std::string("a captured statement does not prepare: ") + sqlite3_errmsg(db);
            return;
        }
        statements_.push_back({s, step.toEnd});
    }
}

// Finalizes the statements that were prepared, as many as there are in statements_.
PreparedSteps::~PreparedSteps() {
    for (const Prepared& p : statements_) sqlite3_finalize(p.statement);
}

// Walks the moves in the captured order. A move with rows steps that many times, each of which
// must give a row; a move with 0 rows ends the statement: one more step must give SQLITE_DONE if
// the request went to the end, then a reset readies it for its next move.
[[gnu::noinline]] bool PreparedSteps::Run() {
    bool same = true;
    long long sink = 0;
    for (const Move& move : order_) {
        const Prepared& p = statements_[move.step];
        sqlite3_stmt* s = p.statement;
        if (move.rows == 0) {
            if (p.toEnd && sqlite3_step(s) != SQLITE_DONE) same = false;
            sqlite3_reset(s);
            continue;
        }
        for (long n = 0; n < move.rows; ++n) {
            if (sqlite3_step(s) != SQLITE_ROW) {
                same = false;
                break;
            }
            // Every column read in its stored type; the sums go into sink so the reads are kept. A
            // NULL column reads nothing.
            for (int c = 0, columns = sqlite3_column_count(s); c < columns; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    sink += sqlite3_column_int64(s, c);
                    break;
                case SQLITE_FLOAT:
                    sink += static_cast<long long>(sqlite3_column_double(s, c));
                    break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                    sink += sqlite3_column_bytes(s, c);
                    break;
                case SQLITE_BLOB:
                    benchmark::DoNotOptimize(sqlite3_column_blob(s, c));
                    sink += sqlite3_column_bytes(s, c);
                    break;
                default:
                    break;
                }
            }
        }
    }
    // A statement the request never ended (none does) would otherwise keep its read lock.
    for (const Prepared& p : statements_) sqlite3_reset(p.statement);
    // Keeps the sum of the values read.
    benchmark::DoNotOptimize(sink);
    return same;
}

// For each request: one Ask whose Status must be 1 (otherwise the case is skipped with the
// answer's Message), its rows and bytes counted, then a second Ask captured and prepared. The
// counters are means per request: answers of 10 and 30 rows give rows 20.
void RunActionsInTurn(benchmark::State& state, const std::vector<Fields>& requests) {
    std::vector<Sides> sides;
    int rows = 0;
    size_t bytes = 0, statements = 0;
    for (const Fields& fields : requests) {
        Sides s{Request(fields), {}, nullptr};
        const std::string answer = Ask(s.request);
        JsonObject parsed;
        parsed.Load(answer);
        if (parsed.IntOf("Status") != 1) {
            state.SkipWithError(parsed.StringOf("Message").c_str());
            return;
        }
        for (const char* list : {"Data", "Products", "Accounts"})  // a document's or voucher's lines
            if (parsed.HasMember(list)) {
                // Only the first list present is counted.
                rows += parsed.ArrayOf(list).Size();
                break;
            }
        bytes += answer.size();
        s.steps = CapturedSteps(s.request);
        statements += s.steps.statements.size();
        s.sql = std::make_unique<PreparedSteps>(s.steps);
        if (!s.sql->Error().empty()) {
            state.SkipWithError(s.sql->Error().c_str());
            return;
        }
        sides.push_back(std::move(s));
    }
    if (sides.empty()) {
        state.SkipWithError("no requests");
        return;
    }
    const double n = static_cast<double>(sides.size());
    state.counters["rows"] = rows / n;
    state.counters["bytes"] = static_cast<double>(bytes) / n;
    state.counters["statements"] = static_cast<double>(statements) / n;
    // Shown only when several documents are asked in turn.
    if (sides.size() > 1) state.counters["documents"] = n;
    // As a running program's latest requests left the memory and the kept statements.
    for (Sides& s : sides) Ask(s.request), s.sql->Run();
    Alternate(state, sides);
}

// The case of a single request.
void RunAction(benchmark::State& state, const Fields& fields) { RunActionsInTurn(state, {fields}); }

std::string DayOfYear(int month, int day) {
    // The year runs from April to March. If today falls in February of year Y, the year began in
    // April of Y - 1: month 5 gives a day of Y - 1, month 1 a day of Y.
    DateParts t = SplitDate(demo::TodaysDate());
    int fy = t.month >= 4 ? t.year : t.year - 1;
    return FormatDateIso(DateSerial(month >= 4 ? fy : fy + 1, month, day));
}

}  // namespace orv::bench
