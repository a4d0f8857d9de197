#pragma once
#include <cstdint>
#include <string_view>

#include "platform/Variant.h"

struct sqlite3_stmt;

namespace orv::db {

// Binds a Variant to parameter index (from 1) as our storage convention keeps it.
int BindVariant(sqlite3_stmt* stmt, int index, const Variant& v);
// Reads column col of the current row as the given kind; Empty reads by SQLite's value type.
Variant ReadColumn(sqlite3_stmt* stmt, int col, VarType kind);

// The same reading without building a Variant: the kind it comes back as and its value
// (whole numbers, Currency scaled, and Boolean in whole; Single, Double and Date in number;
// a String in text, which points into the statement's row until it steps or resets).
struct ColumnValue {
    VarType type = VarType::Null;
    std::int64_t whole = 0;
    double number = 0;
    std::string_view text;
    Variant ToVariant() const;
};
ColumnValue ReadColumnValue(sqlite3_stmt* stmt, int col, VarType kind);

}  // namespace orv::db
