#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Variant.h"
#include "platform/db/JetType.h"

struct sqlite3;

namespace orv::db::jet {

struct ColumnSchema {
    std::string name;
    JetType type = JetType::Unknown;
};

struct TableSchema {
    std::string name;
    std::vector<ColumnSchema> columns;
    const ColumnSchema* Find(const std::string& column) const;  // ignoring case
};

// The tables of one database layout. Files with the same layout (every company database)
// share one Schema, and so share translations. Tables are read on first use.
class Schema {
public:
    // The schema of the database open on db, shared with every file of the same layout.
    static std::shared_ptr<Schema> Of(sqlite3* db);

    unsigned long long Id() const { return id_; }
    // The table or view of that name (ignoring case), read through db; null when there is none.
    const TableSchema* Table(sqlite3* db, const std::string& name) const;

    Schema(unsigned long long id, std::map<std::string, std::string> objects)
        : id_(id), objects_(std::move(objects)) {}

private:
    unsigned long long id_;
    std::map<std::string, std::string> objects_;  // folded name -> real name
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::unique_ptr<TableSchema>> tables_;  // folded name
};

}  // namespace orv::db::jet
