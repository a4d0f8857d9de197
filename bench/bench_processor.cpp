// Each action of the request processor on a demo company of scale 100: one request through
// GetData (database opened, user checked, queries run, answer built), beside the same SQL
// statements run directly on SQLite (connection opened, every row's columns read), and
// beside them on connections kept open (DirectSQLiteOpen), as GetData keeps its company's.
// The document cases look their document up in the company: the invoice with the most lines,
// the sales order with the most scheduled lines and the voucher with the most adjustments;
// the "in turn" cases ask for sixteen such documents one after another.
//
// The company is written once into a temporary folder and kept for later runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo/Installation.h"
#include "platform/Variant.h"
#include "setup/CompanyList.h"
#include "platform/db/Database.h"
#include "platform/db/SqliteExtensions.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "processor/clsClient.h"
#include "setup/clsSetup.h"

namespace {

namespace fsys = std::filesystem;
using namespace orv;

using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr int kScale = 100;

// Where the installation lies: the program folder and the companies' databases in the order
// of the package's company list (the current company first).
struct Layout {
    std::string programFolder;
    std::vector<std::string> databases;
    std::string currentFolder;
};

const Layout& Installation() {
    static Layout layout = [] {
        fsys::path dir = fsys::temp_directory_path() / ("orvandel_bench_processor_scale" + std::to_string(kScale));
        fsys::path done = dir / "written";
        if (!fsys::exists(done)) {
            fsys::remove_all(dir);
            fsys::create_directories(dir);
            demo::WriteInstallation(dir.string(), kScale);
            fs::WriteText(done.string(), "scale " + std::to_string(kScale));
        }
        Layout l;
        l.programFolder = (dir / "KESTROVALE/OrvandelMobileClient").string();
        for (const std::string& line : companylist::Lines(fs::ReadText((dir / "KESTROVALE/Orvandel4/System/CompanyList.txt").string())))
            l.databases.push_back(companylist::Line(line).Field(companylist::kDatabasePath));
        l.currentFolder = fs::ParentFolder(l.databases.at(0));
        return l;
    }();
    return layout;
}

JsonObject Request(const Fields& fields) {
    Fields all{{"MobileNo", "9876500001"},
               {"UserID", "ADMIN"},
               {"Password", "admin123"},
               {"FolderName", Installation().currentFolder}};
    for (const auto& [name, value] : fields) {
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& f) { return f.first == name; });
        if (it != all.end()) it->second = value;
        else all.emplace_back(name, value);
    }
    JsonObject request;
    for (const auto& [name, value] : all) request.AppendString(name, value);
    return request;
}

clsSetup& Setup() {
    static clsSetup setup(Installation().programFolder);
    return setup;
}

std::string Ask(const JsonObject& request) {
    clsClient client;
    client.Setup = &Setup();
    client.nPasswordShift = ProgramConfig::kDefaultPasswordShift;  // the demo's
    return client.GetData(request);
}

// The statements the layer hands to SQLite while one request runs, without its reading of
// the schema: every new connection gets a trace while capturing is on.
struct Capture {
    static inline bool on = false;
    static inline std::vector<std::pair<std::string, std::string>> statements;  // database, SQL

    static int Trace(unsigned, void*, void* stmt, void*) {
        if (!on) return 0;
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        std::string text = sql ? sql : "";
        sqlite3_free(sql);
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("sqlite_master") == std::string::npos && lower.rfind("pragma", 0) != 0)
            statements.emplace_back(sqlite3_db_filename(sqlite3_db_handle(static_cast<sqlite3_stmt*>(stmt)), "main"),
                                    text);
        return 0;
    }
    static int OnOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, Trace, nullptr);
        return SQLITE_OK;
    }
    // Before any connection opens: the processor keeps its company connections open between
    // requests, so a hook installed later would never see them.
    static void Install() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&OnOpen)); }
    static std::vector<std::pair<std::string, std::string>> Of(const JsonObject& request) {
        statements.clear();
        on = true;
        Ask(request);
        on = false;
        return statements;
    }
};

// Runs the captured statements; with keepOpen the connections opened stay for the next call,
// as the processor keeps its company connections.
void RunDirect(const std::vector<std::pair<std::string, std::string>>& steps, benchmark::State& state,
               bool keepOpen = false) {
    static std::map<std::string, sqlite3*> kept;
    sqlite3* db = nullptr;
    std::string open;
    long long cells = 0;
    for (const auto& [database, sql] : steps) {
        if (database != open) {
            if (db && !keepOpen) sqlite3_close(db);
            sqlite3*& reused = kept[database];
            if (keepOpen && reused) {
                db = reused;
            } else {
                sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
                db::RegisterSqliteExtensions(db);
                if (keepOpen) reused = db;
            }
            open = database;
        }
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK) {
            state.SkipWithError("a captured statement does not prepare");
            break;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                ++cells;
            }
        }
        sqlite3_finalize(s);
    }
    if (db && !keepOpen) sqlite3_close(db);
    benchmark::DoNotOptimize(cells);
}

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

// A day of the current demo company's year (April to March) as "yyyy-mm-dd".
std::string DayOfYear(int month, int day) {
    DateParts t = SplitDate(demo::TodaysDate());
    int fy = t.month >= 4 ? t.year : t.year - 1;
    return FormatDateIso(DateSerial(month >= 4 ? fy : fy + 1, month, day));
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

void BM_GetData(benchmark::State& state, const ActionCase* c) {
    JsonObject request = Request(FieldsOf(c));
    std::string answer = Ask(request);
    JsonObject parsed;
    parsed.Load(answer);
    if (parsed.IntOf("Status") != 1) {
        state.SkipWithError(parsed.StringOf("Message").c_str());
        return;
    }
    state.counters["rows"] = parsed.HasMember("Data")       ? parsed.ArrayOf("Data").Size()
                             : parsed.HasMember("Products") ? parsed.ArrayOf("Products").Size()
                             : parsed.HasMember("Accounts") ? parsed.ArrayOf("Accounts").Size()
                                                            : 0;
    state.counters["bytes"] = static_cast<double>(answer.size());
    for (auto _ : state) benchmark::DoNotOptimize(Ask(request));
}

void BM_DirectSQLite(benchmark::State& state, const ActionCase* c) {
    JsonObject request = Request(FieldsOf(c));
    const auto steps = Capture::Of(request);
    state.counters["statements"] = static_cast<double>(steps.size());
    for (auto _ : state) RunDirect(steps, state);
}

// The same statements on connections that stay open, the way GetData finds its company's.
void BM_DirectSQLiteOpen(benchmark::State& state, const ActionCase* c) {
    JsonObject request = Request(FieldsOf(c));
    const auto steps = Capture::Of(request);
    state.counters["statements"] = static_cast<double>(steps.size());
    RunDirect(steps, state, true);
    for (auto _ : state) RunDirect(steps, state, true);
}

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

std::vector<JsonObject> InTurnRequests(const InTurnCase* c) {
    std::vector<JsonObject> requests;
    for (Fields key : Documents(c->query)) {
        key.emplace(key.begin(), "Action", c->action);
        requests.push_back(Request(key));
    }
    return requests;
}

void BM_GetDataInTurn(benchmark::State& state, const InTurnCase* c) {
    const auto requests = InTurnRequests(c);
    if (requests.empty()) {
        state.SkipWithError("no documents");
        return;
    }
    size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Ask(requests[next++ % requests.size()]));
    state.counters["documents"] = static_cast<double>(requests.size());
}

void BM_DirectSQLiteOpenInTurn(benchmark::State& state, const InTurnCase* c) {
    std::vector<std::vector<std::pair<std::string, std::string>>> steps;
    for (const JsonObject& request : InTurnRequests(c)) steps.push_back(Capture::Of(request));
    if (steps.empty()) {
        state.SkipWithError("no documents");
        return;
    }
    for (const auto& s : steps) RunDirect(s, state, true);
    size_t next = 0;
    for (auto _ : state) RunDirect(steps[next++ % steps.size()], state, true);
    state.counters["documents"] = static_cast<double>(steps.size());
}

[[maybe_unused]] const bool registered = [] {
    Capture::Install();
    for (const ActionCase& c : Cases()) {
        benchmark::RegisterBenchmark((std::string("GetData/") + c.name).c_str(), BM_GetData, &c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("DirectSQLite/") + c.name).c_str(), BM_DirectSQLite, &c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("DirectSQLiteOpen/") + c.name).c_str(), BM_DirectSQLiteOpen, &c)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const InTurnCase& c : InTurnCases()) {
        benchmark::RegisterBenchmark((std::string("GetData/") + c.name).c_str(), BM_GetDataInTurn, &c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("DirectSQLiteOpen/") + c.name).c_str(), BM_DirectSQLiteOpenInTurn, &c)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
BENCHMARK_MAIN();
