#pragma once
// What the request-processor benchmarks share: a demo installation, requests through
// GetData, and the SQL statements a request hands to SQLite, captured and run again
// directly with the reuse GetData has.
//
// The two sides of each action, alternated in every iteration (Action/<case>):
// - GetData: a new request processor answering the parsed request, as the server asks it:
//   the company database taken from the handles kept open, the user checked, the queries
//   translated from Jet (or taken kept by the shape of their text) and run, every value
//   read into the answer, the answer text written. The run log is not written (no log file
//   is open), nor the request log (the server's part).
// - SQLite: the same statements as GetData handed them to SQLite (parameters written in),
//   prepared once on connections kept open, each run from a reset and stepped in the order
//   GetData stepped them (so queries open at once share a read lock as they did in GetData):
//   every row GetData read stepped and every column of it read in its stored type, a query
//   GetData walked to its end stepped to its end, one it left early reset there. Nothing is
//   translated or written. The rows must be the ones GetData read, statement by statement,
//   or the case fails.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/json/Json.h"

struct sqlite3_stmt;

namespace orv::bench {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One statement a request ran: its database, its text, the rows the request read of it and
// whether it stepped on to the end of them.
struct Step {
    std::string database, sql;
    long rows = 0;
    bool toEnd = false;
};
// A step of the request: statement `step` gave `rows` rows one after another, or (rows 0)
// ended, at its end or by a reset.
struct Move {
    size_t step;
    long rows;
};
struct Steps {
    std::vector<Step> statements;
    std::vector<Move> order;
};

// Where the installation lies: the program folder and the companies' databases in the order
// of the package's company list (the current company first). Scale 100 (1 in a smoke
// run), written once into a temporary folder and kept for later runs. The first call also
// sets the process's memory as the program sets its own (KeepFreedMemoryForReuse).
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
Steps CapturedSteps(const JsonObject& request);

// The steps prepared once, on connections that stay open for the whole run.
class PreparedSteps {
public:
    explicit PreparedSteps(const Steps& steps);
    ~PreparedSteps();
    PreparedSteps(const PreparedSteps&) = delete;
    PreparedSteps& operator=(const PreparedSteps&) = delete;

    // Empty when every statement prepared.
    const std::string& Error() const { return error_; }
    // Runs every statement once; false when the rows are not the ones the request read.
    bool Run();

private:
    struct Prepared {
        sqlite3_stmt* statement;
        bool toEnd;
    };
    std::vector<Prepared> statements_;
    std::vector<Move> order_;
    std::string error_;
};

// One case of an action: GetData and its SQL alternated in every iteration, each side first
// in every other one. The time shown is GetData's mean; the counters give the medians of
// both sides (getdata_us, sqlite_us) and their ratio, the answer's rows and bytes and the
// statements. On a busy machine the medians still move from run to run: instruction counts
// (bench/callgrind.sh) are the steadier measure of one side against the other.
void RunAction(benchmark::State& state, const Fields& fields);
// Requests for several documents asked one after the other, the same way.
void RunActionsInTurn(benchmark::State& state, const std::vector<Fields>& requests);

// A day of the current demo company's year (April to March) as "yyyy-mm-dd".
std::string DayOfYear(int month, int day);

}  // namespace orv::bench
