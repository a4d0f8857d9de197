#include "ProcessorBench.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "demo/Installation.h"
#include "platform/Memory.h"
#include "platform/Variant.h"
#include "platform/db/SqliteExtensions.h"
#include "platform/fs/Fs.h"
#include "processor/clsClient.h"
#include "setup/CompanyList.h"
#include "setup/clsSetup.h"

namespace orv::bench {

namespace {

namespace fsys = std::filesystem;

clsSetup& Setup() {
    static clsSetup setup(Installation().programFolder);
    return setup;
}

// Every new connection gets a trace while capturing is on.
struct Capture {
    static inline bool on = false;
    static inline Statements statements;

    static int Trace(unsigned, void*, void* stmt, void*) {
        if (!on) return 0;
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        std::string text = sql ? sql : "";
        sqlite3_free(sql);
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("sqlite_master") == std::string::npos && lower.rfind("pragma", 0) != 0)
            statements.emplace_back(sqlite3_db_filename(sqlite3_db_handle(static_cast<sqlite3_stmt*>(stmt)), "main"),
                                    text);
        return 0;
    }
    static int OnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, Trace, nullptr);
        return SQLITE_OK;
    }
};

}  // namespace

const Layout& Installation() {
    static Layout layout = [] {
        fsys::path dir = fsys::temp_directory_path() / ("orvandel_bench_processor_scale" + std::to_string(kScale));
        fsys::path done = dir / "written";
        if (!fsys::exists(done)) {
            fsys::remove_all(dir);
            fsys::create_directories(dir);
            demo::WriteInstallation(dir.string(), kScale);
            fs::WriteText(done.string(), "scale " + std::to_string(kScale));
        }
        Layout l;
        l.programFolder = (dir / "KESTROVALE/OrvandelMobileClient").string();
        for (const std::string& line : companylist::Lines(fs::ReadText((dir / "KESTROVALE/Orvandel4/System/CompanyList.txt").string())))
            l.databases.push_back(companylist::Line(line).Field(companylist::kDatabasePath));
        l.currentFolder = fs::ParentFolder(l.databases.at(0));
        KeepFreedMemoryForReuse();  // as the program does at its start
        // The statement trace goes on every connection from here on, before any request: the
        // processor keeps its company connections open between requests, so a hook installed
        // at the first capture would never see them.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Capture::OnOpen));
        return l;
    }();
    return layout;
}

JsonObject Request(const Fields& fields) {
    Fields all{{"MobileNo", "9876500001"},
               {"UserID", "ADMIN"},
               {"Password", "admin123"},
               {"FolderName", Installation().currentFolder}};
    for (const auto& [name, value] : fields) {
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& f) { return f.first == name; });
        if (it != all.end()) it->second = value;
        else all.emplace_back(name, value);
    }
    JsonObject request;
    for (const auto& [name, value] : all) request.AppendString(name, value);
    return request;
}

std::string Ask(const JsonObject& request) {
    clsClient client;
    client.Setup = &Setup();
    client.nPasswordShift = ProgramConfig::kDefaultPasswordShift;  // the demo's
    return client.GetData(request);
}

Statements CapturedStatements(const JsonObject& request) {
    Capture::statements.clear();
    Capture::on = true;
    Ask(request);
    Capture::on = false;
    return Capture::statements;
}

void RunDirect(const Statements& steps, benchmark::State& state, bool keepOpen) {
    static std::map<std::string, sqlite3*> kept;
    sqlite3* db = nullptr;
    std::string open;
    long long cells = 0;
    for (const auto& [database, sql] : steps) {
        if (database != open) {
            if (db && !keepOpen) sqlite3_close(db);
            sqlite3*& reused = kept[database];
            if (keepOpen && reused) {
                db = reused;
            } else {
                sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
                db::RegisterSqliteExtensions(db);
                if (keepOpen) reused = db;
            }
            open = database;
        }
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK) {
            state.SkipWithError("a captured statement does not prepare");
            break;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                ++cells;
            }
        }
        sqlite3_finalize(s);
    }
    if (db && !keepOpen) sqlite3_close(db);
    benchmark::DoNotOptimize(cells);
}

void RunGetData(benchmark::State& state, const Fields& fields) {
    JsonObject request = Request(fields);
    int rows = 0;
    {  // the answer read back for its counts, and let go before the timed requests
        std::string answer = Ask(request);
        JsonObject parsed;
        parsed.Load(answer);
        if (parsed.IntOf("Status") != 1) {
            state.SkipWithError(parsed.StringOf("Message").c_str());
            return;
        }
        for (const char* list : {"Data", "Products", "Accounts"})  // a document's or voucher's lines
            if (!rows && parsed.HasMember(list)) rows = parsed.ArrayOf(list).Size();
        state.counters["rows"] = rows;
        state.counters["bytes"] = static_cast<double>(answer.size());
    }
    benchmark::DoNotOptimize(Ask(request));  // as a running program's latest request left the memory
    for (auto _ : state) benchmark::DoNotOptimize(Ask(request));
    state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}

void RunDirectSQLite(benchmark::State& state, const Fields& fields) {
    const Statements steps = CapturedStatements(Request(fields));
    state.counters["statements"] = static_cast<double>(steps.size());
    for (auto _ : state) RunDirect(steps, state);
}

void RunDirectSQLiteOpen(benchmark::State& state, const Fields& fields) {
    const Statements steps = CapturedStatements(Request(fields));
    state.counters["statements"] = static_cast<double>(steps.size());
    RunDirect(steps, state, true);
    for (auto _ : state) RunDirect(steps, state, true);
}

std::string DayOfYear(int month, int day) {
    DateParts t = SplitDate(demo::TodaysDate());
    int fy = t.month >= 4 ? t.year : t.year - 1;
    return FormatDateIso(DateSerial(month >= 4 ? fy : fy + 1, month, day));
}

}  // namespace orv::bench
