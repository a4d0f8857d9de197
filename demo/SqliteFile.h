#pragma once
#include <string>
#include <vector>

#include "demo/JetSchema.h"

struct sqlite3;

namespace orv::demo {

// A new SQLite database file written in one go: any earlier file at the path is replaced,
// our collation and functions are registered, and writing runs without a journal.
class SqliteFile {
public:
    explicit SqliteFile(const std::string& path);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    sqlite3* Handle() const { return db_; }
    void Exec(const std::string& sql);
    void CreateTables(const std::vector<TableDef>& tables);
    void CreateIndexes(const std::vector<TableDef>& tables);
    // Makes everything written so far durable and closes the file.
    void Close();

private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

}  // namespace orv::demo
