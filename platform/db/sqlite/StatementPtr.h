#pragma once
#include <memory>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace orv::db {

// The one owner of a prepared SQLite statement: it is finalized when its owner goes, on every
// way out.
struct FinalizeStatement {
    void operator()(sqlite3_stmt* stmt) const;
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Prepares sql on db into stmt. SQLite's result code; stmt holds none for a text without a
// statement or a failure.
int PrepareStatement(sqlite3* db, std::string_view sql, StatementPtr& stmt);

}  // namespace orv::db
