// Writing the demo installation: the whole installation at scale N (the main company has
// about N x 10 000 account ledger lines).
//
// Run (Release build):  build/release/bench/bench_demo   (--benchmark_filter=/100 for the large one)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sqlite3.h>

#include "BenchMain.h"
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

void orv::bench::RegisterBenchmarks() {
    auto* small = benchmark::RegisterBenchmark("WriteDemoInstallation", WriteDemoInstallation)->Arg(1);
    small->UseRealTime()->Unit(benchmark::kMillisecond);
    if (Smoke()) return;
    small->Arg(10);
    benchmark::RegisterBenchmark("WriteDemoInstallation", WriteDemoInstallation)
        ->Arg(100)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
}
