#pragma once
// The company database's tables with two rows each, for the harnesses that run Jet statements:
// one row of plain values, one of Nulls.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo/JetSchema.h"

namespace orv::fuzz {

inline void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "");
        std::abort();
    }
}

inline void AddCompanyTables(sqlite3* db) {
    for (const auto& table : demo::CompanyTables(12)) {
        Exec(db, demo::CreateTableSql(table));
        std::string values, nulls;
        for (const auto& c : table.columns) {
            if (!values.empty()) values += ", ", nulls += ", ";
            nulls += "NULL";
            switch (c.type) {
            case demo::JetType::Text: case demo::JetType::Memo: values += "'01'"; break;
            case demo::JetType::DateTime: values += "45383"; break;
            case demo::JetType::YesNo: values += "1"; break;
            case demo::JetType::Currency: case demo::JetType::Double: values += "12.5"; break;
            default: values += "1"; break;
            }
        }
        Exec(db, "INSERT INTO [" + table.name + "] VALUES (" + values + "), (" + nulls + ")");
    }
}

}  // namespace orv::fuzz
