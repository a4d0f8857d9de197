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

namespace jet {
class Schema;
}

// One result column: its name, the Variant kind it comes back as (Empty: by value), and
// whether the query named it with AS (such a name wins over a same-named plain column).
struct ColumnInfo {
    std::string name;
    VarType kind = VarType::Empty;
    bool aliased = false;
};

// A prepared statement with its result columns.
class Statement {
public:
    Statement(std::shared_ptr<SqliteHandle> handle, sqlite3_stmt* stmt, std::vector<ColumnInfo> columns)
        : handle_(std::move(handle)), stmt_(stmt), columns_(std::move(columns)) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    sqlite3* db() const { return handle_->get(); }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    void Bind(const std::vector<Variant>& params);
    bool Step();  // true while a row is ready; errors throw

private:
    std::shared_ptr<SqliteHandle> handle_;
    sqlite3_stmt* stmt_;
    std::vector<ColumnInfo> columns_;
};

// What tells one state of a file from another: a file replaced or written since has
// another identity.
struct FileIdentity {
    unsigned long long device = 0, inode = 0;
    long long size = -1, mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
    static FileIdentity Of(const std::string& file);  // size -1 when the file is missing
};

struct Connection::Impl {
    std::shared_ptr<SqliteHandle> handle;
    std::shared_ptr<jet::Schema> schema;
    std::string path;
    bool readOnly = false;
    // Opened by OpenShared: the file opened (the mirror of an Access file) and its identity
    // then, so that Close can leave the handle for the next OpenShared of the same file.
    bool shared = false;
    std::string file;
    FileIdentity identity;

    ~Impl() { Close(); }
    void Open(const std::string& connectionTextOrPath, bool share = false);
    void Close();
    sqlite3* db() const;  // error 3704 when closed
    // Prepares one Jet statement, translated for SQLite; native tells whether it was not
    // Jet's dialect (a table definition) and ran as written.
    std::unique_ptr<Statement> Prepare(const std::string& jetSql, bool* native = nullptr);
};

}  // namespace orv::db
