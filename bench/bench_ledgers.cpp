// The ledger actions on the scale-100 demo company, each for its largest answer: the busiest
// cash account's ledger, the debtor with most bills, the party with most pending order lines
// and the busiest item (its ledger and its stock per store: as at a day in a month not yet
// whole, and received and issued on its busiest day). Each request through GetData beside
// its own SQL on SQLite with the same reuse (ProcessorBench.h says what each side
// includes), alternated in every iteration; and the bare building of its answer's rows as
// JSON (the share of the answer text). A quarter of the cash ledger shows that the time per
// row stays the same.
//
// Run (Release build, the company written once into the temporary folder and kept):
//   build/release/bench/bench_ledgers --benchmark_repetitions=3
// Instruction counts of both sides of one case (see bench/callgrind.sh):
//   bash bench/callgrind.sh build/release/bench/bench_ledgers 'ItemStoreSummary/ST'
#include <map>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ProcessorBench.h"
#include "demo/Installation.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"

namespace {

using namespace orv;
using namespace orv::bench;

struct LedgerCase {
    std::string name;
    Fields fields;
};

// The code with the most records of a query "SELECT code, ... FROM ..." (one row per record).
std::string Busiest(db::Connection& c, const std::string& sql) {
    db::Recordset rs;
    rs.Open(sql, c);
    std::map<std::string, long> count;
    for (; !rs.Eof(); rs.MoveNext()) ++count[rs.FieldValue(0).ToText()];
    std::string best;
    for (const auto& [code, n] : count)
        if (best.empty() || n > count[best]) best = code;
    return best;
}

const std::vector<LedgerCase>& Cases() {
    static const std::vector<LedgerCase> cases = [] {
        db::Connection c;
        c.Open(Installation().currentFolder + "/Orvandel.mdb");
        const std::string cash = Busiest(
            c, "SELECT L.AccountCode FROM (FaAccountLedger AS L LEFT JOIN FaAccountMaster AS M ON "
               "L.AccountCode = M.AccountCode) LEFT JOIN FaAccountGroupMaster AS G ON M.ParentGroupCode = "
               "G.AccountGroupCode WHERE G.GroupType = 'CH'");
        const std::string debtor = Busiest(c, "SELECT AccountCode FROM FaOSReg WHERE Amount > 0 AND AccountCode LIKE 'D%'");
        const std::string buyer = Busiest(
            c, "SELECT R.AccountCode FROM FaSalesOrderProducts AS P LEFT JOIN FaSalesOrderRegister AS R ON "
               "P.DocumentYear = R.DocumentYear AND P.BranchCode = R.BranchCode AND P.DocumentType = R.DocumentType "
               "AND P.SeriesCode = R.SeriesCode AND P.DocumentNo = R.DocumentNo WHERE P.PendingQuantity > 0");
        const std::string item = Busiest(c, "SELECT ItemCode FROM FaItemLedger");
        db::Recordset days;
        days.Open("SELECT TOP 1 DocumentDate FROM FaItemLedger WHERE ItemCode = '" + item +
                      "' GROUP BY DocumentDate ORDER BY COUNT(*) DESC, DocumentDate",
                  c);
        const std::string busiestDay = FormatDateIso(days.Field("DocumentDate").ToDate());
        const std::string today = FormatDateIso(demo::TodaysDate());
        const Fields year{{"StartDate", DayOfYear(4, 1)}, {"LastDate", DayOfYear(3, 31)}};
        auto with = [](Fields f, const Fields& more) {
            f.insert(f.end(), more.begin(), more.end());
            return f;
        };
        return std::vector<LedgerCase>{
            {"AccountLedger/CH-year/" + cash,
             with({{"Action", "AccountLedger"}, {"AccountCode", cash}, {"GroupType", "CH"}}, year)},
            {"AccountLedger/CH-quarter/" + cash,
             {{"Action", "AccountLedger"}, {"AccountCode", cash}, {"GroupType", "CH"},
              {"StartDate", DayOfYear(7, 1)}, {"LastDate", DayOfYear(9, 30)}}},
            {"Outstanding/SD/" + debtor,
             {{"Action", "Outstanding"}, {"AccountCode", debtor}, {"GroupType", "SD"}, {"StartDate", DayOfYear(4, 1)},
              {"LastDate", today}}},
            {"Order/OP-year/" + buyer, with({{"Action", "Order"}, {"AccountCode", buyer}, {"GroupType", "OP"}}, year)},
            {"ItemLedger/ST-year/" + item,
             with({{"Action", "ItemLedger"}, {"ItemCode", item}, {"GroupType", "ST"}, {"StoreCode", ""}}, year)},
            {"ItemStoreSummary/ST/" + item,
             {{"Action", "ItemStoreSummary"}, {"ItemCode", item}, {"GroupType", "ST"}, {"StoreCode", ""},
              {"StartDate", DayOfYear(4, 1)}, {"LastDate", DayOfYear(2, 20)}}},
            {"ItemStoreSummary/RQ/" + item,
             {{"Action", "ItemStoreSummary"}, {"ItemCode", item}, {"GroupType", "RQ"}, {"StoreCode", ""},
              {"StartDate", busiestDay}, {"LastDate", busiestDay}}},
            {"ItemStoreSummary/IQ/" + item,
             {{"Action", "ItemStoreSummary"}, {"ItemCode", item}, {"GroupType", "IQ"}, {"StoreCode", ""},
              {"StartDate", busiestDay}, {"LastDate", busiestDay}}},
        };
    }();
    return cases;
}

void BM_Action(benchmark::State& state, const LedgerCase* c) { RunAction(state, c->fields); }

// One row's members handed to a row of a new answer, as the handlers hand theirs.
template <class Row>
void AddMembers(Row& row, const JsonObject& from) {
    for (const auto& [name, node] : from.Node()->members) {
        if (node->kind == JsonNode::Kind::Number) row.AppendNumber(name, node->text);
        else if (node->kind == JsonNode::Kind::Bool) row.AppendBool(name, node->boolean);
        else row.AppendString(name, node->text);
    }
}

// The case's answer rows built again into a JSON object and emitted: as nodes, or written
// as text as the handlers write them now.
void RunJsonRows(benchmark::State& state, const LedgerCase* c, bool written) {
    JsonObject parsed;
    parsed.Load(Ask(Request(c->fields)));
    const JsonArray data = parsed.ArrayOf("Data");
    for (auto _ : state) {
        JsonObject answer;
        JsonArray rows = answer.AppendArray("Data");
        JsonObjectWriter writer;
        for (int i = 0; i < data.Size(); ++i) {
            if (written) {
                AddMembers(writer, data.ObjectAt(i));
                rows.AddWrittenObject(writer);
            } else {
                JsonObject row = rows.AddObjectAt(rows.Size());
                AddMembers(row, data.ObjectAt(i));
            }
        }
        benchmark::DoNotOptimize(answer.Emit());
    }
    state.counters["rows"] = data.Size();
}

void BM_JsonRows(benchmark::State& state, const LedgerCase* c) { RunJsonRows(state, c, false); }

void BM_JsonWrittenRows(benchmark::State& state, const LedgerCase* c) { RunJsonRows(state, c, true); }

}  // namespace

void orv::bench::RegisterBenchmarks() {
    Installation();  // before any connection opens: it watches every connection
    for (const LedgerCase& c : Cases()) {
        benchmark::RegisterBenchmark(c.name.c_str(), BM_Action, &c)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("JsonRows/" + c.name).c_str(), BM_JsonRows, &c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("JsonWrittenRows/" + c.name).c_str(), BM_JsonWrittenRows, &c)
            ->Unit(benchmark::kMillisecond);
    }
}
