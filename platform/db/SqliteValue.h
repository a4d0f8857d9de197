#pragma once
#include "platform/Variant.h"

struct sqlite3_stmt;

namespace orv::db {

// Binds a Variant to parameter index (from 1) as our storage convention keeps it.
int BindVariant(sqlite3_stmt* stmt, int index, const Variant& v);
// Reads column col of the current row as the given kind; Empty reads by SQLite's value type.
Variant ReadColumn(sqlite3_stmt* stmt, int col, VarType kind);

}  // namespace orv::db
