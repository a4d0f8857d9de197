// The JSON pieces every request passes: the answer builder and the request's reading.
//
// Run (Release build):  build/release/bench/bench_platform
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "platform/Variant.h"
#include "platform/json/BuildJSONString.h"
#include "platform/json/Json.h"

namespace {

// Times building one answer from a flat list in which names and values alternate, with text, a
// 16-bit integer, a double and a date among the values.
void BM_BuildJSONString(benchmark::State& state) {
    std::vector<orv::Variant> pairs{"Action", "PartyList", "MobileNo", "9800000001", "Status", std::int16_t{1},
                                    "Message", "Success", "Amt", 1234.5, "Dt", orv::Variant::Date(45383.5)};
    for (auto _ : state) benchmark::DoNotOptimize(orv::BuildJSONString(pairs));
}

// Times reading a typical request with its dates and an escaped folder path, the text ending in
// the <EOF> marker as sent.
void BM_JsonLoad(benchmark::State& state) {
    std::string text =
        R"({"Action":"AccountLedger","MobileNo":"9800000001","IMEINo":"356938035643809","UserID":"ADMIN",)"
        R"("Password":"x","FolderName":"D:\\Data\\Comp1","StartDate":"2024-04-01","LastDate":"2025-03-31"}<EOF>)";
    for (auto _ : state) {
        // A new object each iteration, so every Load starts from an empty one.
        orv::JsonObject o;
        benchmark::DoNotOptimize(o.Load(text));
    }
}

}  // namespace

void orv::bench::RegisterBenchmarks() {
    benchmark::RegisterBenchmark("BM_BuildJSONString", BM_BuildJSONString);
    benchmark::RegisterBenchmark("BM_JsonLoad", BM_JsonLoad);
}
