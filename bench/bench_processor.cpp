// Each action of the request processor on a demo company of scale 100: one request through
// GetData (database opened, user checked, queries run, answer built), beside the same SQL
// statements run directly on SQLite (connection opened, every row's columns read).
//
// The company is written once into a temporary folder and kept for later runs.
#include <string>
#include <vector>

#include "ProcessorBench.h"
#include "demo/Installation.h"
#include "platform/Variant.h"

namespace {

using namespace orv;
using namespace orv::bench;

struct ActionCase {
    const char* name;
    Fields fields;
};

Fields WholeYear(Fields f) {
    f.insert(f.end(), {{"StartDate", DayOfYear(4, 1)}, {"LastDate", DayOfYear(3, 31)}});
    return f;
}

// From and to the middle of a month: the ledgers add the incomplete months.
Fields MidMonths(Fields f) {
    f.insert(f.end(), {{"StartDate", DayOfYear(4, 10)}, {"LastDate", DayOfYear(2, 20)}});
    return f;
}

const std::vector<ActionCase>& Cases() {
    static const std::vector<ActionCase> cases = {
        {"CompanyList", {{"Action", "CompanyList"}}},
        {"BranchList", {{"Action", "BranchList"}}},
        {"StoreList", {{"Action", "StoreList"}}},
        {"PartyList", {{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}}},
        {"PartyList/restricted",
         {{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}, {"UserID", "CLERK"}, {"Password", "clerk123"}}},
        {"PartyDetail", {{"Action", "PartyDetail"}, {"AccountCode", "D0002"}}},
        {"SalesmanList", {{"Action", "SalesmanList"}}},
        {"AgentList", {{"Action", "AgentList"}}},
        {"SeriesList", {{"Action", "SeriesList"}, {"DocumentType", "INV"}}},
        {"ItemList", {{"Action", "ItemList"}}},
        {"ItemList/restricted",
         {{"Action", "ItemList"}, {"StoreCode", "S01"}, {"UserID", "CLERK"}, {"Password", "clerk123"}}},
        {"ItemDetail",
         {{"Action", "ItemDetail"}, {"AccountCode", "D0002"}, {"ItemCode", "I0001"}, {"GSTSupplyType", "IS"},
          {"DocumentType", "INV"}}},
        {"SupplyTypes", {{"Action", "SupplyTypes"}, {"AccountCode", "D0002"}}},
        {"GSTList", {{"Action", "GSTList"}, {"FieldName", "GSTCode"}, {"GSTSupplyType", "IS"}}},
        {"GSTDetail", {{"Action", "GSTDetail"}, {"GSTCode", "CG090"}}},
        {"DashBoard/year", WholeYear({{"Action", "DashBoard"}})},
        {"DashBoard/mid-months", MidMonths({{"Action", "DashBoard"}})},
        {"DashBoard/restricted", MidMonths({{"Action", "DashBoard"}, {"UserID", "CLERK"}, {"Password", "clerk123"}})},
        {"AccountSummary/SD", MidMonths({{"Action", "AccountSummary"}, {"GroupType", "SD"}})},
        {"AccountSummary/SA", MidMonths({{"Action", "AccountSummary"}, {"GroupType", "SA"}})},
        {"AccountSummary/OP", WholeYear({{"Action", "AccountSummary"}, {"GroupType", "OP"}})},
        {"AccountSummary/RT",
         {{"Action", "AccountSummary"}, {"GroupType", "RT"}, {"StartDate", FormatDateIso(demo::TodaysDate())},
          {"LastDate", DayOfYear(3, 31)}}},
        {"ItemSummary/ST", MidMonths({{"Action", "ItemSummary"}, {"GroupType", "ST"}})},
    };
    return cases;
}

void BM_GetData(benchmark::State& state, const ActionCase* c) { RunGetData(state, c->fields); }

void BM_DirectSQLite(benchmark::State& state, const ActionCase* c) { RunDirectSQLite(state, c->fields); }

[[maybe_unused]] const bool registered = [] {
    for (const ActionCase& c : Cases()) {
        benchmark::RegisterBenchmark((std::string("GetData/") + c.name).c_str(), BM_GetData, &c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("DirectSQLite/") + c.name).c_str(), BM_DirectSQLite, &c)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
BENCHMARK_MAIN();
