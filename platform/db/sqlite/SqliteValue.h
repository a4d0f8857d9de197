#pragma once
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/Variant.h"
#include "platform/db/Database.h"

namespace orv::db {

// Binds a Variant to parameter index (from 1) as our storage convention keeps it.
int BindVariant(sqlite3_stmt* stmt, int index, const Variant& v);
// Reads column col of the current row as the given kind; Empty reads by SQLite's value type.
Variant ReadColumn(sqlite3_stmt* stmt, int col, VarType kind);

// ReadColumnValue is inlined wherever it is called (the compiler is not left to weigh it): every
// cell of a row read whole, and every value read, goes through it.
namespace sqlite_value {

// A column is read through its value in the statement's row, taken once: each sqlite3_column_*
// call finds the column again, and a cell needs two or three of them. On a connection opened
// without a mutex (as ours are) SQLite's unprotected values are read as any other.
inline std::string_view Text(sqlite3_value* value) {
    auto p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

inline ColumnValue Whole(VarType type, std::int64_t value) {
    ColumnValue v;
    v.type = type;
    v.whole = value;
    return v;
}

inline ColumnValue Number(VarType type, double value) {
    ColumnValue v;
    v.type = type;
    v.number = value;
    return v;
}

inline ColumnValue Long(std::int64_t i) {
    if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
        return Whole(VarType::Long, i);
    return Number(VarType::Double, static_cast<double>(i));
}

inline ColumnValue String(sqlite3_value* value) {
    ColumnValue v;
    v.type = VarType::String;
    v.text = Text(value);
    return v;
}

// A whole number that does not fit the kind comes back as a Double rather than wrapped.
inline ColumnValue ByValue(sqlite3_value* value, int type) {
    switch (type) {
    case SQLITE_INTEGER: return Long(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return Number(VarType::Double, sqlite3_value_double(value));
    case SQLITE_NULL: return ColumnValue{};
    default: return String(value);
    }
}

}  // namespace sqlite_value


[[gnu::always_inline]] inline ColumnValue ReadColumnValue(sqlite3_stmt* stmt, int col, VarType kind) {
    using namespace sqlite_value;
    sqlite3_value* value = sqlite3_column_value(stmt, col);
    // A text column's value is asked for its text at once, whatever it holds: SQLite gives no
    // text for a Null (nor when out of memory), and the value's type is asked only then.
    if (kind == VarType::String) {
        const ColumnValue v = String(value);
        return v.text.data() || sqlite3_value_type(value) != SQLITE_NULL ? v : ColumnValue{};
    }
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) return ColumnValue{};
    const bool number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    switch (kind) {
    case VarType::Date:  // Jet's overflow for a number outside its dates, as for a Currency
        if (number) return Number(VarType::Date, JetDate(sqlite3_value_double(value)));
        break;
    case VarType::Boolean:
        if (number) return Whole(VarType::Boolean, sqlite3_value_double(value) != 0);
        break;
    case VarType::Currency:  // a whole amount is kept as an INTEGER (the column's numeric affinity)
        if (type == SQLITE_INTEGER) return Whole(VarType::Currency, Currency::FromWhole(sqlite3_value_int64(value)).scaled);
        if (number) return Whole(VarType::Currency, Currency::FromDouble(sqlite3_value_double(value)).scaled);
        break;
    case VarType::Double:
        if (number) return Number(VarType::Double, sqlite3_value_double(value));
        break;
    case VarType::Single:
        if (number) return Number(VarType::Single, Variant(sqlite3_value_double(value)).ToSingle());
        break;
    case VarType::Byte: case VarType::Integer: case VarType::Long: {
        if (!number) break;
        if (type == SQLITE_FLOAT) {  // a whole number needs no test
            const double d = sqlite3_value_double(value);
            if (d != std::nearbyint(d)) return Number(VarType::Double, d);
        }
        sqlite3_int64 i = sqlite3_value_int64(value);
        if (kind == VarType::Byte && i >= 0 && i <= 255) return Whole(VarType::Byte, i);
        if (kind == VarType::Integer && i >= -32768 && i <= 32767) return Whole(VarType::Integer, i);
        return Long(i);
    }
    default:
        break;
    }
    return ByValue(value, type);
}


}  // namespace orv::db
