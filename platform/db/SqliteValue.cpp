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
        return sqlite3_bind_null(stmt, index);
    case VarType::Boolean:
        return sqlite3_bind_int(stmt, index, v.RawBool() ? 1 : 0);
    case VarType::Byte: case VarType::Integer: case VarType::Long:
        return sqlite3_bind_int64(stmt, index, v.RawInt());
    case VarType::Currency:
        return sqlite3_bind_double(stmt, index, Currency{v.RawInt()}.ToDouble());
    case VarType::Single: case VarType::Double: case VarType::Date:
        return sqlite3_bind_double(stmt, index, v.RawDouble());
    case VarType::String:
        return sqlite3_bind_text(stmt, index, v.RawString().data(), static_cast<int>(v.RawString().size()),
                                 SQLITE_TRANSIENT);
    }
    return SQLITE_MISUSE;
}

namespace {

std::string Text(sqlite3_stmt* stmt, int col) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
}

// A whole number that does not fit the kind comes back as a Double rather than wrapped.
Variant ByValue(sqlite3_stmt* stmt, int col) {
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: {
        sqlite3_int64 i = sqlite3_column_int64(stmt, col);
        if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
            return Variant::Long(static_cast<std::int32_t>(i));
        return Variant(static_cast<double>(i));
    }
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(stmt, col));
    case SQLITE_NULL:
        return Variant::Null();
    default:
        return Variant(Text(stmt, col));
    }
}

}  // namespace

Variant ReadColumn(sqlite3_stmt* stmt, int col, VarType kind) {
    int type = sqlite3_column_type(stmt, col);
    if (type == SQLITE_NULL) return Variant::Null();
    bool number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    switch (kind) {
    case VarType::String:
        return Variant(Text(stmt, col));
    case VarType::Date:
        if (number) return Variant::Date(sqlite3_column_double(stmt, col));
        break;
    case VarType::Boolean:
        if (number) return Variant(sqlite3_column_double(stmt, col) != 0);
        break;
    case VarType::Currency:
        if (number) return Variant(Currency::FromDouble(sqlite3_column_double(stmt, col)));
        break;
    case VarType::Double:
        if (number) return Variant(sqlite3_column_double(stmt, col));
        break;
    case VarType::Single:
        if (number) return Variant(static_cast<float>(sqlite3_column_double(stmt, col)));
        break;
    case VarType::Byte: case VarType::Integer: case VarType::Long: {
        if (!number) break;
        double d = sqlite3_column_double(stmt, col);
        if (d != std::nearbyint(d)) return Variant(d);
        sqlite3_int64 i = sqlite3_column_int64(stmt, col);
        if (kind == VarType::Byte && i >= 0 && i <= 255) return Variant::Byte(static_cast<std::uint8_t>(i));
        if (kind == VarType::Integer && i >= -32768 && i <= 32767) return Variant(static_cast<std::int16_t>(i));
        if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
            return Variant::Long(static_cast<std::int32_t>(i));
        return Variant(static_cast<double>(i));
    }
    default:
        break;
    }
    return ByValue(stmt, col);
}

}  // namespace orv::db
