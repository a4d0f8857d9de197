// The Jet front end (tokenizer, parser, type pass, generator) on any statement text, over
// the company database's tables with a few rows. The generated SQLite SQL prepares or gives
// a numbered error, and runs without a crash; nothing here may write or attach a file.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "FuzzCompanyTables.h"
#include "platform/RuntimeError.h"
#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/db/sqlite/SqliteValue.h"
#include "platform/db/jet/Schema.h"
#include "platform/db/jet/Translator.h"

namespace {

constexpr int kMaxRows = 64;
constexpr int kProgressSteps = 1000;   // VM steps between checks
constexpr int kMaxProgressCalls = 200;  // a statement that runs longer is stopped

int progressCalls = 0;

int Progress(void*) { return ++progressCalls > kMaxProgressCalls ? 1 : 0; }

// Reading is all a statement may do.
int Authorize(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
    case SQLITE_SELECT: case SQLITE_READ: case SQLITE_FUNCTION: case SQLITE_RECURSIVE: return SQLITE_OK;
    default: return SQLITE_DENY;
    }
}

struct Database {
    sqlite3* db = nullptr;
    std::shared_ptr<orv::db::jet::Schema> schema;
    Database() {
        sqlite3_open(":memory:", &db);
        sqlite3_extended_result_codes(db, 1);
        orv::db::RegisterSqliteExtensions(db);
        orv::fuzz::AddCompanyTables(db);
        schema = orv::db::jet::Schema::Of(db);
        sqlite3_set_authorizer(db, Authorize, nullptr);
        sqlite3_progress_handler(db, kProgressSteps, Progress, nullptr);
    }
};

Database& Db() {
    static Database database;
    return database;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string jet(reinterpret_cast<const char*>(data), size);
    Database& d = Db();
    orv::db::jet::Translation t;
    try {
        t = orv::db::jet::Translator::TranslateUncached(jet, *d.schema, d.db);
    } catch (const orv::RuntimeError& e) {
        FUZZ_CHECK(e.Number() != 0, "a refused statement gives a numbered error");
        return 0;
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(d.db, t.sql.c_str(), static_cast<int>(t.sql.size()), &stmt, nullptr);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt, sqlite3_finalize);
    if (rc != SQLITE_OK || !stmt || t.native) return 0;
    FUZZ_CHECK(sqlite3_stmt_readonly(stmt), "a translated statement that passed the reader's authorizer reads only");
    const int count = sqlite3_column_count(stmt);
    // The layer takes the front end's kinds only when they cover every column, as here.
    const bool typed = t.columnsKnown && static_cast<int>(t.columns.size()) == count;
    progressCalls = 0;
    for (int row = 0; row < kMaxRows && sqlite3_step(stmt) == SQLITE_ROW; ++row) {
        for (int col = 0; col < count; ++col) {
            const orv::VarType kind = typed ? t.columns[static_cast<std::size_t>(col)].type : orv::VarType::Empty;
            try {
                (void)orv::db::ReadColumn(stmt, col, kind);
            } catch (const orv::RuntimeError& e) {
                FUZZ_CHECK(e.Number() != 0, "a value that cannot be read gives a numbered error");
            }
        }
    }
    return 0;
}
