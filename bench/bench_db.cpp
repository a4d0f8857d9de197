// The database layer against its baselines: importing an Access file against mdb-export,
// opening a cached copy, a request's use of a kept connection on an Access file against the
// same on a SQLite file, translating a large query, a join-and-sum through the layer
// against the same SQLite SQL run directly, and the pairing of a day's cash lines with the
// other lines of their documents.
//
// Run (Release build; what it writes goes with it):  build/release/bench/bench_db
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "demo/Installation.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/db/access/AccessMirror.h"
#include "platform/db/jet/Schema.h"
#include "platform/db/jet/Translator.h"

// The process's environment, passed unchanged to each mdb-export that BM_MdbExportEveryTable
// spawns.
extern char** environ;

namespace {

namespace fsys = std::filesystem;
using namespace orv;

// The fixture used by the import, export, cached-open and kept-file benchmarks.
// BM_RequestOnKeptFile works on a copy of it, not on this path.
const std::string kAccessFile = std::string(ORVANDEL_FIXTURES_DIR) + "/access/ASampleDatabase.accdb";

// The folder name includes the process id, so two runs at the same time never share copies. The
// static lambda creates the folder on the first call only. Every later call returns the same path,
// which the Cleanup in RegisterBenchmarks removes at exit.
fsys::path TempRoot() {
    static fsys::path root = [] {
        fsys::path p = fsys::temp_directory_path() / ("orv_bench_db_" + std::to_string(::getpid()));
        fsys::create_directories(p);
        return p;
    }();
    return root;
}

// A demo company of some size, written once per run.
const std::string& CompanyDatabase() {
    // Runs once, on first use. Sized(5, 1) gives the larger scale in a full run and the smaller in
    // a smoke run. Every benchmark after that reads the same current-company file.
    static std::string path = [] {
        auto info = demo::WriteInstallation((TempRoot() / "demo").string(), bench::Sized(5, 1));
        return info.Company(demo::CompanyRole::Current).databasePath;
    }();
    return path;
}

// Reads the table names from the copy made in the "probe" folder, through sqlite_master, not from
// the Access file itself. The list holds every table that copy contains.
std::vector<std::string> AccessTables(const std::string& file) {
    std::string mirror = db::AccessMirror::Ensure(file, db::FileKind::Ace, (TempRoot() / "probe").string());
    sqlite3* h = nullptr;
    sqlite3_open_v2(mirror.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &s, nullptr);
    std::vector<std::string> names;
    while (sqlite3_step(s) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(h);
    return names;
}

void BM_ImportAccessFile(benchmark::State& state) {
    fsys::path folder = TempRoot() / "import";
    for (auto _ : state) {
        // The mirror folder is deleted on each iteration, so Ensure has to rebuild the copy every
        // time. The deletion is not paused, so its cost is part of the timing.
        fsys::remove_all(folder);
        benchmark::DoNotOptimize(db::AccessMirror::Ensure(kAccessFile, db::FileKind::Ace, folder.string()));
    }
}

// Runs one mdb-export per table. Each run truncates and rewrites the same export.csv, so only the
// last table's text is left. Because the output goes to a real file, the writes are in the timing,
// as is starting each process.
void BM_MdbExportEveryTable(benchmark::State& state) {
    std::vector<std::string> tables = AccessTables(kAccessFile);
    std::string out = (TempRoot() / "export.csv").string();
    for (auto _ : state) {
        for (const auto& table : tables) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            std::vector<char*> argv{const_cast<char*>("mdb-export"), const_cast<char*>(kAccessFile.c_str()),
                                    const_cast<char*>(table.c_str()), nullptr};
            pid_t pid = 0;
            // posix_spawnp searches PATH. Any nonzero return is reported as the tool being
            // missing, and the benchmark stops at that table.
            if (posix_spawnp(&pid, "mdb-export", &actions, nullptr, argv.data(), environ) != 0) {
                state.SkipWithError("mdb-export is not installed");
                return;
            }
            int status = 0;
            // Waits for each export to finish before starting the next table, so the runs never
            // overlap and each one is timed whole.
            waitpid(pid, &status, 0);
            posix_spawn_file_actions_destroy(&actions);
        }
    }
}

void BM_OpenCachedAccessCopy(benchmark::State& state) {
    const std::string mirrors = (TempRoot() / "mirrors").string();
    {
        // Opened once in its own scope, before the timing, so the mirror already exists in that
        // folder. Every timed Open then finds a copy it can use.
        db::Connection warm;
        warm.SetMirrorFolder(mirrors);
        warm.Open(kAccessFile);
    }
    for (auto _ : state) {
        db::Connection cn;
        cn.SetMirrorFolder(mirrors);
        cn.Open(kAccessFile);
        benchmark::DoNotOptimize(cn.IsOpen());
    }
}

// What one request costs on a company file whose handle is kept (OpenShared), a small query
// read to its end, then Close: on an Access file (its mirror made before the timing), on a
// SQLite file of the same tables (that mirror copied aside, opened by its path), and the bare
// query on a connection held open throughout (no open or close at all). The first two differ
// by what an open of an unchanged Access file costs beyond a SQLite file's; both include the
// pooled handle's check of the file's identity and the query; the third is the query alone.
void BM_RequestOnKeptFile(benchmark::State& state) {
    // A copy of the fixture in "kept", made once per process and overwriting any leftover.
    static const std::string access = [] {
        const fsys::path copy = TempRoot() / "kept" / "Company.accdb";
        fsys::create_directories(copy.parent_path());
        fsys::copy_file(kAccessFile, copy, fsys::copy_options::overwrite_existing);
        return copy.string();
    }();
    // Not static: it is rebuilt on every call, but the path is always the same.
    const std::string mirrors = (TempRoot() / "kept" / "mirrors").string();
    // Runs only on the first call. It captures mirrors by reference, which is still alive at that
    // moment. The SQLite side is a byte copy of the mirror Ensure returned, so it holds the same
    // tables and rows as the Access side's copy.
    static const std::string sqlite = [&] {
        const fsys::path copy = TempRoot() / "kept" / "Company.sqlite";
        fsys::copy_file(db::AccessMirror::Ensure(access, db::FileKind::Ace, mirrors), copy,
                        fsys::copy_options::overwrite_existing);
        return copy.string();
    }();
    const char* sql = "SELECT [Asset No], Make, Cost, Acquired FROM [Asset Items] "
                      "WHERE [Asset Category] = 'Computer Hardware' ORDER BY [Asset No]";
    const auto query = [sql](db::Connection& cn) {
        db::Recordset rs;
        rs.Open(sql, cn);
        int rows = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            benchmark::DoNotOptimize(rs["Cost"].ToDouble());
            ++rows;
        }
        rs.Close();
        return rows;
    };
    db::Connection cn;
    cn.SetMirrorFolder(mirrors);
    // 0 is the Access copy, 1 the SQLite copy, and 2 the SQLite copy opened once with Open. With
    // 2, file resolves to the SQLite path.
    const long side = state.range(0);
    state.SetLabel(side == 0 ? "Access file, opened shared" : side == 1 ? "SQLite file, opened shared" : "kept open");
    const std::string& file = side == 0 ? access : sqlite;
    // Only side 2 opens here, and it never closes inside this function. Its timed iterations
    // therefore hold the query alone.
    if (side == 2) cn.Open(file);
    for (int warm = 0; warm < 2; ++warm) {  // the mirror, the pooled handle, its kept statement
        if (side != 2) cn.OpenShared(file);
        query(cn);
        if (side != 2) cn.Close();
    }
    // On sides 0 and 1, each iteration pays OpenShared, the query read to its end, and Close.
    for (auto _ : state) {
        if (side != 2) cn.OpenShared(file);
        benchmark::DoNotOptimize(query(cn));
        if (side != 2) cn.Close();
    }
}

// A query the size of the Parts' largest: outstanding bills with the adjustment subquery,
// due dates, overdue days and ordering by the credit-entry condition.
std::string LargeQuery() {
    // This due-date expression is pasted into the outer SELECT twice (DueDate and OverDue), so the
    // translator meets it repeated.
    std::string due = "DateAdd('d', FaOSReg.CreditPeriod, IIF(FaOSReg.DocumentType IN ('PUR','EXP','SNT') AND "
                      "FaOSReg.BillDate <> #12/30/1899#, FaOSReg.BillDate, FaOSReg.DocumentDate))";
    // The adjustment subquery: negative amounts summed per referenced document. It is LEFT JOINed
    // as OSAdj.
    std::string a = "SELECT FaOSReg.RDocumentYear, FaOSReg.RBranchCode, FaOSReg.RDocumentType, FaOSReg.RSeriesCode, "
                    "FaOSReg.RDocumentNo, ROUND(SUM(FaOSReg.Amount), 2) AS Amount FROM FaOSReg WHERE "
                    "FaOSReg.AccountCode = 'D0001' AND FaOSReg.Amount < 0 AND FaOSReg.RDocumentNo <> '' AND "
                    "FaOSReg.RDocumentDate <= #03/31/2025# AND FaOSReg.DocumentDate > #03/31/2025# AND "
                    "FaOSReg.BranchCode IN ('B1','B2','B3') GROUP BY FaOSReg.RDocumentYear, FaOSReg.RBranchCode, "
                    "FaOSReg.RDocumentType, FaOSReg.RSeriesCode, FaOSReg.RDocumentNo ";
    // IIF with IsNull gives 0 for bills the LEFT JOIN matched to no adjustment row, so the
    // subtraction never meets a null.
    std::string p = "ROUND(FaOSReg.PendingAmount - IIF(IsNull(OSAdj.Amount) = False, OSAdj.Amount, 0), 2)";
    // Used in both WHERE and ORDER BY. Its trailing space keeps the pasted text separated from
    // what follows.
    std::string c = "(FaOSReg.Amount < 0 AND (FaOSReg.RDocumentNo = '' OR FaOSReg.RDocumentDate > #03/31/2025#)) ";
    // Built only from literals, so every call returns identical text.
    return "SELECT FaOSReg.DocumentYear, FaOSReg.DocumentDate, FaOSReg.BranchCode, FaOSReg.DocumentType, "
           "FaOSReg.SeriesCode, FaOSReg.DocumentNo, FaOSReg.BillNo, FaOSReg.BillDate, FaOSReg.CreditPeriod, "
           "IIF(FaOSReg.Amount > 0, " + due + ", #12/30/1899#) AS DueDate, IIF(FaOSReg.Amount > 0, DateDiff('d', " +
           due + ", #05/20/2025#), 0) AS OverDue, FaOSReg.Amount, " + p + " AS PendingAmount FROM FaOSReg LEFT JOIN (" +
           a + ") AS OSAdj ON FaOSReg.DocumentYear = OSAdj.RDocumentYear AND FaOSReg.BranchCode = OSAdj.RBranchCode "
           "AND FaOSReg.DocumentType = OSAdj.RDocumentType AND FaOSReg.SeriesCode = OSAdj.RSeriesCode AND "
           "FaOSReg.DocumentNo = OSAdj.RDocumentNo WHERE FaOSReg.AccountCode = 'D0001' AND FaOSReg.DocumentDate <= "
           "#03/31/2025# AND (" + p + " > 0 OR " + c + " = True) AND FaOSReg.BranchCode = 'B1' AND "
           "FaOSReg.BranchCode IN ('B1','B2','B3') ORDER BY IIF(" + c + " = True, 1, 2), FaOSReg.DocumentDate, "
           "FaOSReg.BranchCode, FaOSReg.DocumentType, FaOSReg.SeriesCode, FaOSReg.DocumentNo ";
}

// A bare read-only SQLite handle with the layer's extensions registered. Schema::Of and the
// translated SQL run on it without the layer's Connection.
struct RawDb {
    sqlite3* h = nullptr;
    explicit RawDb(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
        db::RegisterSqliteExtensions(h);
    }
    ~RawDb() { sqlite3_close(h); }
};

// Translates the whole text again on every iteration. The bytes counter records the query's
// length.
void BM_TranslateLargeQuery(benchmark::State& state) {
    RawDb raw(CompanyDatabase());
    auto schema = db::jet::Schema::Of(raw.h);
    std::string sql = LargeQuery();
    state.counters["bytes"] = static_cast<double>(sql.size());
    for (auto _ : state) benchmark::DoNotOptimize(db::jet::Translator::TranslateUncached(sql, *schema, raw.h));
}

// The same text through Translate on every iteration, for comparison with BM_TranslateLargeQuery.
void BM_TranslateLargeQueryCached(benchmark::State& state) {
    RawDb raw(CompanyDatabase());
    auto schema = db::jet::Schema::Of(raw.h);
    std::string sql = LargeQuery();
    for (auto _ : state) benchmark::DoNotOptimize(db::jet::Translator::Translate(sql, *schema, raw.h));
}

// Ledger amounts summed by group type through two LEFT JOINs. The WHERE filters on the rightmost
// table's column.
const char* kJoinSum =
    "SELECT FaAccountGroupMaster.GroupType, ROUND(SUM(FaAccountLedger.Amount), 2) AS Amount FROM FaAccountLedger "
    "LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON FaAccountMaster.ParentGroupCode = "
    "FaAccountGroupMaster.AccountGroupCode) ON FaAccountLedger.AccountCode = FaAccountMaster.AccountCode WHERE "
    "FaAccountGroupMaster.GroupType IN ('SA','PU','CH','BK','SD','SC') GROUP BY FaAccountGroupMaster.GroupType "
    "ORDER BY FaAccountGroupMaster.GroupType";

// Each iteration opens a Recordset, reads both fields of every row and closes it.
void BM_JoinSumThroughLayer(benchmark::State& state) {
    db::Connection cn;
    cn.Open(CompanyDatabase());
    for (auto _ : state) {
        db::Recordset rs;
        rs.Open(kJoinSum, cn);
        double total = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            benchmark::DoNotOptimize(rs["GroupType"].RawString());
            total += rs["Amount"].ToDouble();
        }
        benchmark::DoNotOptimize(total);
        rs.Close();
    }
}

void BM_JoinSumDirect(benchmark::State& state) {
    RawDb raw(CompanyDatabase());
    auto schema = db::jet::Schema::Of(raw.h);
    // Translated once, before the timing, so the loop times only SQLite's prepare, step and
    // finalize of that text.
    std::string sql = db::jet::Translator::TranslateUncached(kJoinSum, *schema, raw.h).sql;
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw.h, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr);
        double total = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
            total += sqlite3_column_double(s, 1);
        }
        benchmark::DoNotOptimize(total);
        sqlite3_finalize(s);
    }
}

// Each cash or bank line of the latest day paired with the other lines of its document,
// through a bracketed join chain on the right of a LEFT JOIN.
std::string ReceiptsPaymentsQuery() {
    RawDb raw(CompanyDatabase());
    sqlite3_stmt* s = nullptr;
    // The latest ledger day, written month/day/year for the #...# date literal in the query below.
    sqlite3_prepare_v2(raw.h, "SELECT strftime('%m/%d/%Y', MAX(DocumentDate) + 2415018.5) FROM FaAccountLedger", -1, &s,
                       nullptr);
    sqlite3_step(s);
    std::string day = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    // Each cash or bank line is joined to the other lines of its document; Sno <> Ledger.Sno
    // leaves out the line itself. Their amounts, negated, are summed under RT when the cash line's
    // amount is positive and PT otherwise.
    return "SELECT IIF(FaAccountLedger.Amount > 0, 'RT', 'PT') AS GroupType, ROUND(SUM(Ledger.Amount * -1), 2) AS "
           "Amount FROM (FaAccountLedger LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
           "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode) ON FaAccountLedger.AccountCode = "
           "FaAccountMaster.AccountCode) LEFT JOIN (FaAccountLedger AS Ledger LEFT JOIN FaAccountMaster AS "
           "LedgerAccountMaster ON Ledger.AccountCode = LedgerAccountMaster.AccountCode) ON "
           "FaAccountLedger.DocumentYear = Ledger.DocumentYear AND FaAccountLedger.BranchCode = Ledger.BranchCode AND "
           "FaAccountLedger.DocumentType = Ledger.DocumentType AND FaAccountLedger.SeriesCode = Ledger.SeriesCode AND "
           "FaAccountLedger.DocumentNo = Ledger.DocumentNo AND FaAccountLedger.Sno <> Ledger.Sno WHERE "
           "FaAccountGroupMaster.GroupType IN ('CH','BK') AND FaAccountLedger.DocumentDate = #" + day + "# GROUP BY "
           "IIF(FaAccountLedger.Amount > 0, 'RT', 'PT') ORDER BY IIF(FaAccountLedger.Amount > 0, 'RT', 'PT') DESC ";
}

void BM_ReceiptsPaymentsPairing(benchmark::State& state) {
    // The day lookup and the query text are done before the timing; only opening and reading the
    // Recordset is timed.
    std::string sql = ReceiptsPaymentsQuery();
    db::Connection cn;
    cn.Open(CompanyDatabase());
    for (auto _ : state) {
        db::Recordset rs;
        rs.Open(sql, cn);
        double total = 0;
        for (; !rs.Eof(); rs.MoveNext()) total += rs["Amount"].ToDouble();
        benchmark::DoNotOptimize(total);
        rs.Close();
    }
}

// ORDER BY a text column of 100,000 names (100 in a smoke run): the text collation against the code-point
// collation it replaced (case folded, then code points: CompareNoCase) and SQLite's NOCASE;
// plain ASCII names and names that each hold an accented letter.
sqlite3* NamesDatabase(bool accented) {
    sqlite3* h = nullptr;
    // An in-memory database, so no disk reads enter the ordering times.
    sqlite3_open(":memory:", &h);
    db::RegisterSqliteExtensions(h);
    // The lambda captures nothing, so it converts to the plain function pointer
    // sqlite3_create_collation takes.
    sqlite3_create_collation(h, "CODEPOINT", SQLITE_UTF8, nullptr, [](void*, int al, const void* a, int bl, const void* b) {
        return db::CompareNoCase(static_cast<const char*>(a), al, static_cast<const char*>(b), bl);
    });
    sqlite3_exec(h, "CREATE TABLE Names (Name TEXT)", nullptr, nullptr, nullptr);
    // Both arrays hold 14 fragments with matching indexes, so a given k picks the plain or the
    // accented form of the same piece.
    const char* plain[] = {"Mar", "tin", "son", "Bra", "cke", "Lun", "del", "Ost", "berg", "Ha", "sen", "Mo", "ntre", "al"};
    const char* marked[] = {"Mär", "tín", "søn", "Brä", "cké", "Lün", "dël", "Øst", "bèrg", "Hå", "sen", "Mó", "ntré", "al"};
    // A fixed seed, so every run builds the same names. The shift keeps the generator's upper
    // bits.
    std::uint32_t seed = 15;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // One transaction around all the inserts, so they are committed together rather than one at a
    // time.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO Names VALUES (?)", -1, &ins, nullptr);
    for (int i = 0, n = bench::Sized(100000, 100); i < n; ++i) {
        std::string name;
        // 2 to 4 fragments per name.
        int parts = 2 + static_cast<int>(next() % 3);
        for (int p = 0; p < parts; ++p) {
            std::uint32_t k = next() % 14;
            // The && short-circuits, so next() is drawn here only in the accented database. The
            // two databases' later draws, and so their names, differ beyond the accents. When
            // accented, a fresh draw is made for each fragment.
            name += (accented && p == static_cast<int>(next() % parts)) ? marked[k] : plain[k];
        }
        // A number from 0 to 999 is appended, for example "Marsen 412".
        name += " " + std::to_string(next() % 1000);
        sqlite3_bind_text(ins, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return h;
}

void BM_OrderNames(benchmark::State& state) {
    // Both databases are built on the first call and shared by all six argument pairs.
    static sqlite3* databases[2] = {NamesDatabase(false), NamesDatabase(true)};
    static const char* collations[] = {db::kTextCollation, "CODEPOINT", "NOCASE"};
    // range(1) picks the ASCII or accented database; range(0) picks the collation.
    sqlite3* h = databases[state.range(1)];
    std::string sql = std::string("SELECT Name FROM Names ORDER BY Name COLLATE ") + collations[state.range(0)];
    state.SetLabel(std::string(collations[state.range(0)]) + (state.range(1) ? ", accented" : ", ASCII"));
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // The statement is prepared and run anew on each iteration, so the whole sort falls inside
        // the timed loop.
        sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) ++rows;
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows);
    }
}

}  // namespace

void orv::bench::RegisterBenchmarks() {
    // What the run wrote goes with the process (the folder's name made first, so that it
    // outlives the cleanup).
    TempRoot();
    static struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            // The error_code overload, so a failed removal at exit does not throw.
            fsys::remove_all(TempRoot(), ec);
        }
    } cleanup;
    benchmark::RegisterBenchmark("BM_ImportAccessFile", BM_ImportAccessFile)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MdbExportEveryTable", BM_MdbExportEveryTable)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenCachedAccessCopy", BM_OpenCachedAccessCopy)->Unit(benchmark::kMicrosecond);
    // Three runs: Access shared, SQLite shared, and kept open.
    benchmark::RegisterBenchmark("BM_RequestOnKeptFile", BM_RequestOnKeptFile)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_TranslateLargeQuery", BM_TranslateLargeQuery)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_TranslateLargeQueryCached", BM_TranslateLargeQueryCached)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_JoinSumThroughLayer", BM_JoinSumThroughLayer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_JoinSumDirect", BM_JoinSumDirect)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReceiptsPaymentsPairing", BM_ReceiptsPaymentsPairing)->Unit(benchmark::kMillisecond);
    // Three collations times two databases gives six runs.
    benchmark::RegisterBenchmark("BM_OrderNames", BM_OrderNames)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
}
