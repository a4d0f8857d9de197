/*
 * Converts between Variants and SQLite values: BindVariant puts a Variant into a statement
 * parameter, and ReadColumnValue reads a column of the current row as the Jet kind the column
 * declares. It falls back to SQLite's own storage type when the kind does not fit the stored
 * value. A ColumnValue holds the result without allocating: its text is a view into the
 * statement's row, so ToVariant must run before the statement steps or resets.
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
        return sqlite3_bind_null(stmt, index);
    case VarType::Boolean:
        return sqlite3_bind_int(stmt, index, v.RawBool() ? 1 : 0);
    case VarType::Byte: case VarType::Integer: case VarType::Long:
        return sqlite3_bind_int64(stmt, index, v.RawInt());
    // A Currency goes in as the double its scaled whole converts to, the form ReadColumnValue
    // reads back with FromDouble.
    case VarType::Currency:
        return sqlite3_bind_double(stmt, index, Currency{v.RawInt()}.ToDouble());
    case VarType::Single: case VarType::Double: case VarType::Date:
        return sqlite3_bind_double(stmt, index, v.RawDouble());
    case VarType::String:
        // SQLITE_TRANSIENT makes SQLite copy the text, so the Variant need not outlive the
        // binding.
        return sqlite3_bind_text(stmt, index, v.RawString().data(), static_cast<int>(v.RawString().size()),
                                 SQLITE_TRANSIENT);
    }
    // This is reached only for a VarType outside the cases above.
    return SQLITE_MISUSE;
}

namespace {

// sqlite3_column_text comes before sqlite3_column_bytes, so the length is that of the UTF-8 text;
// a NULL column gives an empty view.
std::string_view Text(sqlite3_stmt* stmt, int col) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string_view();
}

ColumnValue Whole(VarType type, std::int64_t value) {
    ColumnValue v;
    v.type = type;
    v.whole = value;
    return v;
}

ColumnValue Number(VarType type, double value) {
    ColumnValue v;
    v.type = type;
    v.number = value;
    return v;
}

// For example, 42 stays a Long, while 2147483648 does not fit 32 bits and comes back as the Double
// 2147483648.0.
ColumnValue Long(std::int64_t i) {
    if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
        return Whole(VarType::Long, i);
    return Number(VarType::Double, static_cast<double>(i));
}

ColumnValue String(sqlite3_stmt* stmt, int col) {
    ColumnValue v;
    v.type = VarType::String;
    v.text = Text(stmt, col);
    return v;
}

// A whole number that does not fit the kind comes back as a Double rather than wrapped.
ColumnValue ByValue(sqlite3_stmt* stmt, int col, int type) {
    switch (type) {
    case SQLITE_INTEGER: return Long(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return Number(VarType::Double, sqlite3_column_double(stmt, col));
    case SQLITE_NULL: return ColumnValue{};
    default: return String(stmt, col);
    }
}

}  // namespace

Variant ColumnValue::ToVariant() const {
    switch (type) {
    case VarType::Empty: return Variant();
    case VarType::Null: return Variant::Null();
    case VarType::Boolean: return Variant(whole != 0);
    case VarType::Byte: return Variant::Byte(static_cast<std::uint8_t>(whole));
    case VarType::Integer: return Variant(static_cast<std::int16_t>(whole));
    case VarType::Long: return Variant::Long(static_cast<std::int32_t>(whole));
    case VarType::Currency: return Variant(Currency{whole});
    case VarType::Single: return Variant(static_cast<float>(number));
    case VarType::Double: return Variant(number);
    case VarType::Date: return Variant::Date(number);
    case VarType::String: return Variant(text);
    }
    return Variant();
}

ColumnValue ReadColumnValue(sqlite3_stmt* stmt, int col, VarType kind) {
    const int type = sqlite3_column_type(stmt, col);
    // NULL reads as Null whatever the kind.
    if (type == SQLITE_NULL) return ColumnValue{};
    const bool number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    switch (kind) {
    case VarType::String:
        return String(stmt, col);
    case VarType::Date:  // Jet's overflow for a number outside its dates, as for a Currency
        if (number) return Number(VarType::Date, JetDate(sqlite3_column_double(stmt, col)));
        break;
    case VarType::Boolean:
        if (number) return Whole(VarType::Boolean, sqlite3_column_double(stmt, col) != 0);
        break;
    case VarType::Currency:
        if (number) return Whole(VarType::Currency, Currency::FromDouble(sqlite3_column_double(stmt, col)).scaled);
        break;
    case VarType::Double:
        if (number) return Number(VarType::Double, sqlite3_column_double(stmt, col));
        break;
    case VarType::Single:
        // The value goes through Variant's ToSingle and is then kept in number as a double.
        if (number) return Number(VarType::Single, Variant(sqlite3_column_double(stmt, col)).ToSingle());
        break;
    case VarType::Byte: case VarType::Integer: case VarType::Long: {
        if (!number) break;
        double d = sqlite3_column_double(stmt, col);
        // A fraction in a whole-number column stays a Double (2.5 in an Integer column). A whole
        // value outside the kind's range widens instead: 300 in a Byte column comes back as a
        // Long.
        if (d != std::nearbyint(d)) return Number(VarType::Double, d);
        sqlite3_int64 i = sqlite3_column_int64(stmt, col);
        if (kind == VarType::Byte && i >= 0 && i <= 255) return Whole(VarType::Byte, i);
        if (kind == VarType::Integer && i >= -32768 && i <= 32767) return Whole(VarType::Integer, i);
        return Long(i);
    }
    default:
        break;
    }
    // A kind that does not fit the value, such as text stored in a number column or the kind
    // Empty, reads by SQLite's own type.
    return ByValue(stmt, col, type);
}

Variant ReadColumn(sqlite3_stmt* stmt, int col, VarType kind) { return ReadColumnValue(stmt, col, kind).ToVariant(); }

}  // namespace orv::db
