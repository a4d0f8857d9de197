// Each action of the request processor on the demo company of scale 100, through GetData
// beside its own SQL on SQLite with the same reuse (ProcessorBench.h says what each side
// includes), alternated in every iteration; the ledger actions are in bench_ledgers. The
// document cases look their document up in the company: the invoice with the most lines,
// the sales order with the most scheduled lines and the voucher with the most adjustments;
// the "in turn" cases ask for sixteen such documents one after another.
//
// Run (Release build, the company written once into the temporary folder and kept):
//   build/release/bench/bench_processor --benchmark_repetitions=3
// and compare the counters getdata_us and sqlite_us (ratio: their quotient). Instruction
// counts of both sides of one case, steadier than times on a busy machine:
//   bash bench/callgrind.sh build/release/bench/bench_processor 'Document/invoice-most-lines$'
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ProcessorBench.h"
#include "demo/Installation.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/json/Json.h"

namespace {

using namespace orv;
using namespace orv::bench;

struct ActionCase {
    const char* name;
    Fields fields;
    // Members looked up in the company when the case first runs (a document's key).
    std::function<Fields()> lookUp = nullptr;
};

Fields FieldsOf(const ActionCase* c) {
    Fields fields = c->fields;
    if (c->lookUp) {
        static std::map<const ActionCase*, Fields> found;
        if (!found.count(c)) found[c] = c->lookUp();
        fields.insert(fields.end(), found[c].begin(), found[c].end());
    }
    return fields;
}

// The key of the document that the Jet query's first row names, the current company's.
std::function<Fields()> FirstDocument(std::string jetQuery) {
    return [jetQuery] {
        db::Connection c;
        c.Open(Installation().databases.at(0));
        db::Recordset rs;
        rs.Open(jetQuery, c);
        Fields key;
        for (const char* column : {"DocumentYear", "BranchCode", "DocumentType", "SeriesCode", "DocumentNo"})
            key.emplace_back(column, rs.Field(column).ToText());
        return key;
    };
}

// The documents with the most rows of a table: lines, scheduled lines, bill adjustments.
std::string MostRows(const std::string& from, const std::string& where, int top = 1) {
    const std::string key = "T.DocumentYear, T.BranchCode, T.DocumentType, T.SeriesCode, T.DocumentNo";
    return "SELECT TOP " + std::to_string(top) + " " + key + " FROM " + from + " WHERE " + where + " GROUP BY " + key +
           " ORDER BY COUNT(*) DESC, T.DocumentNo";
}

// The keys of the documents the Jet query's rows name, the current company's.
std::vector<Fields> Documents(const std::string& jetQuery) {
    db::Connection c;
    c.Open(Installation().databases.at(0));
    db::Recordset rs;
    rs.Open(jetQuery, c);
    std::vector<Fields> keys;
    for (; !rs.Eof(); rs.MoveNext()) {
        Fields key;
        for (const char* column : {"DocumentYear", "BranchCode", "DocumentType", "SeriesCode", "DocumentNo"})
            key.emplace_back(column, rs.Field(column).ToText());
        keys.push_back(std::move(key));
    }
    return keys;
}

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
        {"Document/invoice-most-lines", {{"Action", "Document"}},
         FirstDocument(MostRows("FaSalesInvoiceProducts AS T", "T.DocumentType = 'INV'"))},
        {"Document/order-schedules", {{"Action", "Document"}},
         FirstDocument(MostRows("FaSalesOrderSchedule AS T", "T.DocumentType = 'SAO'"))},
        {"Voucher/most-adjustments", {{"Action", "Voucher"}},
         FirstDocument(MostRows("FaOSReg AS T", "T.DocumentType IN ('BRE','BPA','CRE','CPA','JOV') AND T.Amount < 0"))},
    };
    return cases;
}

void BM_Action(benchmark::State& state, const ActionCase* c) { RunAction(state, FieldsOf(c)); }

// Requests for one document after another, as a company's users ask them: the texts differ
// in the documents' keys, so only what the layer keeps by the shape of a text is reused.
struct InTurnCase {
    const char* name;
    const char* action;
    std::string query;  // the documents, in the order they are asked for
};

const std::vector<InTurnCase>& InTurnCases() {
    static const std::vector<InTurnCase> cases = {
        {"Document/invoices-in-turn", "Document", MostRows("FaSalesInvoiceProducts AS T", "T.DocumentType = 'INV'", 16)},
        {"Document/orders-in-turn", "Document", MostRows("FaSalesOrderSchedule AS T", "T.DocumentType = 'SAO'", 16)},
        {"Voucher/vouchers-in-turn", "Voucher",
         MostRows("FaOSReg AS T", "T.DocumentType IN ('BRE','BPA','CRE','CPA','JOV') AND T.Amount < 0", 16)},
    };
    return cases;
}

void BM_ActionsInTurn(benchmark::State& state, const InTurnCase* c) {
    std::vector<Fields> requests;
    for (Fields key : Documents(c->query)) {
        key.emplace(key.begin(), "Action", c->action);
        requests.push_back(std::move(key));
    }
    RunActionsInTurn(state, requests);
}

}  // namespace

void orv::bench::RegisterBenchmarks() {
    Installation();  // before any connection opens: it watches every connection
    for (const ActionCase& c : Cases())
        benchmark::RegisterBenchmark(c.name, BM_Action, &c)->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (const InTurnCase& c : InTurnCases())
        benchmark::RegisterBenchmark(c.name, BM_ActionsInTurn, &c)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
