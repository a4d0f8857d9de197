/*
 * Converts between Variants and SQLite statements: BindVariant binds a Variant by its type, and
 * ReadColumn reads a cell through ReadColumnValue and turns it into a Variant.
 */
#include "SqliteValue.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace orv::db {

int BindVariant(sqlite3_stmt* stmt, int index, const Variant& v) {
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
        // Empty and Null are both stored as SQL NULL.
        return sqlite3_bind_null(stmt, index);
    case VarType::Boolean:
        return sqlite3_bind_int(stmt, index, v.RawBool() ? 1 : 0);
    case VarType::Byte: case VarType::Integer: case VarType::Long:
        return sqlite3_bind_int64(stmt, index, v.RawInt());
    case VarType::Currency:
        // A Currency is bound as its amount in a double, not its scaled integer.
        return sqlite3_bind_double(stmt, index, Currency{v.RawInt()}.ToDouble());
    case VarType::Single: case VarType::Double: case VarType::Date:
        return sqlite3_bind_double(stmt, index, v.RawDouble());
    case VarType::String:
        // SQLITE_TRANSIENT has SQLite copy the text, so the Variant need not outlive the run.
        return sqlite3_bind_text(stmt, index, v.RawString().data(), static_cast<int>(v.RawString().size()),
                                 SQLITE_TRANSIENT);
    }
    // Reached only for a type the switch does not name.
    return SQLITE_MISUSE;
}

Variant ReadColumn(sqlite3_stmt* stmt, int col, VarType kind) { return ReadColumnValue(stmt, col, kind).ToVariant(); }

}  // namespace orv::db
