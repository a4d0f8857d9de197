// Importing an Access file as the first request after a change meets it (a connection opened
// on the file, its copy built by the import program), per MB of file and per 1,000 rows, beside
// the bare reader walking every row of every table in this process and beside mdb-export writing
// every table as text. The files: the fixtures, and a large one grown from a fixture (60 MB).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mdbtools.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "platform/db/Database.h"
#include "platform/db/FileKind.h"
#include "platform/db/access/AccessMirror.h"
#include "tests/GrownAccessFile.h"

extern char** environ;

namespace {

namespace fsys = std::filesystem;
using namespace orv;

const char* const kFixtures[] = {"DeletedColumns.accdb", "ASampleDatabase.accdb", "InsertedColumn.accdb",
                                 "DateTestDatabase.mdb"};

constexpr int kGrown = 4;  // the index of the grown file

fsys::path TempRoot();

std::string FixturePath(int index) {
    if (index == kGrown) {
        static const std::string grown = [] {
            const std::string path = (TempRoot() / "Grown.mdb").string();
            fsys::create_directories(TempRoot());
            std::ofstream(path, std::ios::binary) << test::GrownAccessFile(static_cast<std::size_t>(bench::Sized(60, 1)));
            return path;
        }();
        return grown;
    }
    return std::string(ORVANDEL_FIXTURES_DIR) + "/access/" + kFixtures[index];
}

// The copies' folders (made by the import) below one folder of this run, removed at its end.
struct Scratch {
    const fsys::path root = fsys::temp_directory_path() / ("orv_bench_access_" + std::to_string(::getpid()));
    ~Scratch() {
        std::error_code ec;
        fsys::remove_all(root, ec);
    }
};

fsys::path TempRoot() {
    static const Scratch scratch;
    return scratch.root;
}

// Rows of every table of the file, counted on its copy.
long long RowCount(const std::string& file) {
    const std::string mirror =
        db::AccessMirror::Ensure(file, db::DetectFileKind(file), (TempRoot() / "count").string());
    sqlite3* h = nullptr;
    sqlite3_open_v2(mirror.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &tables, nullptr);
    long long rows = 0;
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(h, ("SELECT COUNT(*) FROM \"" + name + "\"").c_str(), -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW) rows += sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_finalize(tables);
    sqlite3_close(h);
    return rows;
}

double ChildCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void SetCounters(benchmark::State& state, const std::string& file) {
    const double megabytes = static_cast<double>(fsys::file_size(file)) / (1 << 20);
    const double thousandRows = static_cast<double>(RowCount(file)) / 1000.0;
    using C = benchmark::Counter;
    state.counters["MB"] = megabytes;
    state.counters["rows"] = thousandRows * 1000.0;
    state.counters["s_per_MB"] = C(megabytes, C::kIsIterationInvariantRate | C::kInvert);
    state.counters["s_per_1000_rows"] = C(thousandRows, C::kIsIterationInvariantRate | C::kInvert);
    state.SetLabel(fsys::path(file).filename().string());
}

// What the user meets: the first open of the file after it changed.
void BM_OpenImportingAccessFile(benchmark::State& state) {
    const std::string file = FixturePath(static_cast<int>(state.range(0)));
    const fsys::path folder = TempRoot() / "mirrors";
    const double childBefore = ChildCpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        fsys::remove_all(folder);
        state.ResumeTiming();
        db::Connection cn;
        cn.SetMirrorFolder(folder.string());
        cn.Open(file);
        benchmark::DoNotOptimize(cn.IsOpen());
    }
    // The import's own work, apart from the waits of a busy machine.
    state.counters["child_cpu_ms"] =
        benchmark::Counter((ChildCpuSeconds() - childBefore) * 1000.0, benchmark::Counter::kAvgIterations);
    SetCounters(state, file);
}

// The bare baseline: the reader alone, every row of every user table, nothing written.
void BM_ReaderWalksEveryRow(benchmark::State& state) {
    const std::string file = FixturePath(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
        if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) {
            state.SkipWithError("the reader cannot open the file");
            if (mdb) mdb_close(mdb);
            return;
        }
        long long rows = 0;
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
            MdbTableDef* table = mdb_read_table(entry);
            if (!table) continue;
            mdb_read_columns(table);
            mdb_rewind_table(table);
            while (mdb_fetch_row(table)) ++rows;
            mdb_free_tabledef(table);
        }
        benchmark::DoNotOptimize(rows);
        mdb_close(mdb);
    }
    SetCounters(state, file);
}

// The tool the Access file's users know: mdb-export writing every user table as text (to
// nowhere), one run per table.
void BM_MdbExportEveryTable(benchmark::State& state) {
    const std::string file = FixturePath(static_cast<int>(state.range(0)));
    std::vector<std::string> tables;
    if (MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS)) {
        if (mdb_read_catalog(mdb, MDB_TABLE))
            for (unsigned i = 0; i < mdb->num_catalog; ++i) {
                auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
                if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) tables.emplace_back(entry->object_name);
            }
        mdb_close(mdb);
    }
    for (auto _ : state) {
        for (const std::string& table : tables) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            std::vector<char*> argv{const_cast<char*>("mdb-export"), const_cast<char*>(file.c_str()),
                                    const_cast<char*>(table.c_str()), nullptr};
            pid_t pid = 0;
            const int rc = posix_spawnp(&pid, "mdb-export", &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (rc != 0) {
                state.SkipWithError("mdb-export is not installed");
                return;
            }
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    SetCounters(state, file);
}

}  // namespace

void orv::bench::RegisterBenchmarks() {
    benchmark::RegisterBenchmark("BM_MdbExportEveryTable", BM_MdbExportEveryTable)
        ->DenseRange(0, kGrown)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenImportingAccessFile", BM_OpenImportingAccessFile)
        ->DenseRange(0, kGrown)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReaderWalksEveryRow", BM_ReaderWalksEveryRow)
        ->DenseRange(0, kGrown)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}
