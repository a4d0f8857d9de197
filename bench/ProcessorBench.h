#pragma once
// What the request-processor benchmarks share: the scale-100 demo installation, requests
// through GetData, and the statements a request hands to SQLite replayed directly.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/json/Json.h"

namespace orv::bench {

using Fields = std::vector<std::pair<std::string, std::string>>;
using Statements = std::vector<std::pair<std::string, std::string>>;  // database, SQL

constexpr int kScale = 100;

// Where the installation lies: the program folder and the companies' databases in the order
// of the package's company list (the current company first). Written once into a temporary
// folder and kept for later runs. The first call also sets the process's memory as the
// program sets its own (KeepFreedMemoryForReuse).
struct Layout {
    std::string programFolder;
    std::vector<std::string> databases;
    std::string currentFolder;
};
const Layout& Installation();

// A request of the demo's first mobile and the supervisor on the current company.
JsonObject Request(const Fields& fields);
// The answer text of a fresh request processor.
std::string Ask(const JsonObject& request);
// The statements the layer hands to SQLite while the request runs, without its schema reads.
Statements CapturedStatements(const JsonObject& request);
// Runs the statements on SQLite directly, reading every column of every row; with keepOpen
// the connections opened stay for the next call, as the processor keeps its company's.
void RunDirect(const Statements& steps, benchmark::State& state, bool keepOpen = false);

// One request through GetData per iteration, with the answer's rows (of Data, or of a
// document's Products or a voucher's Accounts) and bytes; and the
// statements it hands to SQLite run directly, on a new connection each time and on
// connections kept open.
void RunGetData(benchmark::State& state, const Fields& fields);
void RunDirectSQLite(benchmark::State& state, const Fields& fields);
void RunDirectSQLiteOpen(benchmark::State& state, const Fields& fields);

// A day of the current demo company's year (April to March) as "yyyy-mm-dd".
std::string DayOfYear(int month, int day);

}  // namespace orv::bench
