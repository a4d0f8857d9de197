// Writing the demo installation: the whole installation at scale N (the main company has
// about N x 10 000 account ledger lines). Run with --benchmark_filter=/100 for the large one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sqlite3.h>

#include "demo/Installation.h"

static void WriteDemoInstallation(benchmark::State& state) {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // as the program does; refused once SQLite runs
    std::string templ = (std::filesystem::temp_directory_path() / "orvbenchXXXXXX").string();
    std::string dir = mkdtemp(templ.data());
    long long lines = 0;
    for (auto _ : state) {
        orv::demo::DemoOptions o;
        o.scale = static_cast<int>(state.range(0));
        orv::demo::InstallationInfo info = orv::demo::WriteInstallation(dir, o);
        lines = 0;
        for (const auto& c : info.companies) lines += c.ledgerLines;
    }
    state.counters["ledger_lines"] = static_cast<double>(lines);
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(dir);
}
BENCHMARK(WriteDemoInstallation)->Arg(1)->Arg(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WriteDemoInstallation)->Arg(100)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
