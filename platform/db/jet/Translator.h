#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Ast.h"

struct sqlite3;

namespace orv::db::jet {

class Schema;

// A Jet statement as SQLite runs it, with the names and kinds of its result columns.
struct Translation {
    std::string sql;
    bool native = false;         // not Jet's dialect: run as written
    bool columnsKnown = false;   // columns hold every result column
    std::vector<ResultColumn> columns;
};

// Translates Jet SQL for one database layout, keeping the latest translations: the Parts
// build the same texts again and again.
class Translator {
public:
    static std::shared_ptr<const Translation> Translate(const std::string& jetSql, const Schema& schema, sqlite3* db);
    // Without the cache, for measuring and testing.
    static Translation TranslateUncached(const std::string& jetSql, const Schema& schema, sqlite3* db);
    static void ClearCache();
};

}  // namespace orv::db::jet
