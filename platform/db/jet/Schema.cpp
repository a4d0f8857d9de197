#include "Schema.h"

#include <sqlite3.h>

#include <unordered_map>

#include "platform/db/DbError.h"
#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/db/sqlite/StatementPtr.h"

namespace orv::db::jet {

namespace {

// Process-wide map from layout text to Schema; nextId gives each new Schema a distinct Id,
// starting at 1.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<Schema>> byLayout;
    unsigned long long nextId = 1;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

// A NULL value comes back as an empty string, so a row whose sql is NULL still adds its field to
// the layout.
std::string Column(sqlite3_stmt* stmt, int i) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return p ? std::string(p) : std::string();
}

}  // namespace

const ColumnSchema* TableSchema::Find(const std::string& column) const {
    for (const auto& c : columns)
        if (CompareNoCase(c.name.data(), static_cast<int>(c.name.size()), column.data(),
                          static_cast<int>(column.size())) == 0)
            return &c;
    return nullptr;
}

std::shared_ptr<Schema> Schema::Of(sqlite3* db) {
    std::string layout;
    std::map<std::string, std::string> objects;
    {
        StatementPtr stmt;
        // Ordering by name makes the layout text independent of the order in which objects were
        // created.
        int rc = PrepareStatement(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name", stmt);
        if (rc != SQLITE_OK) throw SqliteError(db, rc);
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            std::string type = Column(stmt.get(), 0), name = Column(stmt.get(), 1);
            layout += type + '\x1f' + name + '\x1f' + Column(stmt.get(), 2) + '\x1e';
            // Only tables and views are kept for lookup; the key is folded so lookups ignore case,
            // while the value keeps the spelling used to read the columns.
            if (type == "table" || type == "view") objects.emplace(FoldCase(name), name);
        }
        if (rc != SQLITE_DONE) throw SqliteError(db, rc);
    }

    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byLayout.find(layout);
    // An existing Schema wins and the objects just read are dropped, so tables that Schema has
    // already read stay shared.
    if (it != r.byLayout.end()) return it->second;
    auto schema = std::make_shared<Schema>(r.nextId++, std::move(objects));
    r.byLayout.emplace(std::move(layout), schema);
    return schema;
}

const TableSchema* Schema::Table(sqlite3* db, const std::string& name) const {
    std::string key = FoldCase(name);
    std::lock_guard lock(mutex_);
    auto cached = tables_.find(key);
    if (cached != tables_.end()) return cached->second.get();
    auto object = objects_.find(key);
    if (object == objects_.end()) return nullptr;

    auto table = std::make_unique<TableSchema>();
    table->name = object->second;
    StatementPtr stmt;
    if (PrepareStatement(db, "SELECT name, type, pk FROM pragma_table_info(?)", stmt) != SQLITE_OK)
        throw SqliteError(db, sqlite3_errcode(db));
    sqlite3_bind_text(stmt.get(), 1, table->name.c_str(), -1, SQLITE_TRANSIENT);
    // Counted so that only a single-column primary key of Integer type becomes Counter: (id
    // INTEGER pk 1, name TEXT) turns id into Counter, while a two-column key leaves both columns
    // Integer.
    int primaryKeys = 0;
    std::vector<int> pk;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        ColumnSchema c;
        c.name = Column(stmt.get(), 0);
        c.type = JetTypeFromDeclared(Column(stmt.get(), 1));
        pk.push_back(sqlite3_column_int(stmt.get(), 2));
        if (pk.back()) ++primaryKeys;
        table->columns.push_back(std::move(c));
    }
    stmt.reset();
    // "INTEGER PRIMARY KEY" is how an SQLite table spells an AutoNumber column.
    for (size_t i = 0; i < pk.size(); ++i)
        if (pk[i] && primaryKeys == 1 && table->columns[i].type == JetType::Integer)
            table->columns[i].type = JetType::Counter;
    const TableSchema* result = table.get();
    // The cache owns the TableSchema, and entries are never removed, so the returned pointer lives
    // as long as the Schema.
    tables_.emplace(std::move(key), std::move(table));
    return result;
}

}  // namespace orv::db::jet
