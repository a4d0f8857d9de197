/*
 * Creates a new SQLite file in one pass: the constructor opens it without journal or syncing,
 * under an exclusive lock, and starts a single transaction that stays open while tables, indexes
 * and rows are written through Exec. Close commits that transaction, runs ANALYZE and closes the
 * handle; the destructor only closes, so nothing is committed unless Close has run. Every engine
 * failure becomes a RuntimeError numbered kSqliteError.
 */
#include "SqliteFile.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/RuntimeError.h"
#include "platform/db/sqlite/SqliteExtensions.h"

namespace orv::demo {

namespace {
constexpr long kSqliteError = 3000;  // our number for a failure of the database engine
}

SqliteFile::SqliteFile(const std::string& path) : path_(path) {
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing.
    std::filesystem::remove(path, ec);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A handle can exist even when opening fails, so it is closed here; it is null only when
        // SQLite could not allocate one.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw RuntimeError(kSqliteError, "Cannot create database " + path + ": " + message);
    }
    db::RegisterSqliteExtensions(db_);
    Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
         " PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY;");
    // Every later statement runs inside this transaction until Close commits it.
    Exec("BEGIN");
}

SqliteFile::~SqliteFile() {
    if (db_) sqlite3_close(db_);
}

void SqliteFile::Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw RuntimeError(kSqliteError, "Database error in " + path_ + ": " + text);
    }
}

void SqliteFile::CreateTables(const std::vector<TableDef>& tables) {
    for (const TableDef& t : tables) Exec(CreateTableSql(t));
}

void SqliteFile::CreateIndexes(const std::vector<TableDef>& tables) {
    for (const TableDef& t : tables)
        for (const std::string& sql : CreateIndexSql(t)) Exec(sql);
}

void SqliteFile::Close() {
    if (!db_) return;
    Exec("COMMIT");
    // Runs after COMMIT, so the statistics cover every written row.
    Exec("ANALYZE");
    if (sqlite3_close(db_) != SQLITE_OK) throw RuntimeError(kSqliteError, "Cannot close database " + path_);
    // Cleared only after a successful close; if closing fails, the destructor still holds the
    // handle and closes it.
    db_ = nullptr;
}

}  // namespace orv::demo
