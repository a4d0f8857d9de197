#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv::db {

// An open SQLite handle, shared by the connection and the statements it prepared, so that
// closing the connection never pulls the handle from under a statement.
class SqliteHandle {
public:
    explicit SqliteHandle(sqlite3* db) : db_(db) {}
    ~SqliteHandle();
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_;
};

// A prepared statement with the Variant kind of each result column (Empty: by value).
class Statement {
public:
    Statement(std::shared_ptr<SqliteHandle> handle, sqlite3_stmt* stmt, std::vector<VarType> kinds)
        : handle_(std::move(handle)), stmt_(stmt), kinds_(std::move(kinds)) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    sqlite3* db() const { return handle_->get(); }
    const std::vector<VarType>& kinds() const { return kinds_; }
    void Bind(const std::vector<Variant>& params);
    bool Step();  // true while a row is ready; errors throw

private:
    std::shared_ptr<SqliteHandle> handle_;
    sqlite3_stmt* stmt_;
    std::vector<VarType> kinds_;
};

struct Connection::Impl {
    std::shared_ptr<SqliteHandle> handle;
    std::string path;
    bool readOnly = false;

    void Open(const std::string& connectionTextOrPath);
    void Close() { handle.reset(); }
    sqlite3* db() const;  // error 3704 when closed
    // Prepares one Jet statement.
    std::unique_ptr<Statement> Prepare(const std::string& jetSql);
};

}  // namespace orv::db
