/*
 * Turns database values and recordset rows into short strings that tests compare. Show marks each
 * value's kind with a suffix or delimiters, and Rows joins a row's fields as name=value pairs, one
 * string per row.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/Variant.h"
#include "platform/db/Database.h"

namespace orv::dbtest {

// A value with its kind: 'text', 5% Integer, 5& Long, 5! Single, 5# Double, 5@ Currency,
// #yyyy-mm-dd# Date, true/false, null.
inline std::string Show(const Variant& v) {
    switch (v.Type()) {
    case VarType::Null: return "null";
    case VarType::Empty: return "empty";
    case VarType::Boolean: return v.RawBool() ? "true" : "false";
    case VarType::String: return "'" + v.RawString() + "'";
    case VarType::Date: return "#" + v.ToString() + "#";
    case VarType::Byte: return v.NumberText() + "b";
    case VarType::Integer: return v.NumberText() + "%";
    case VarType::Long: return v.NumberText() + "&";
    case VarType::Single: return v.NumberText() + "!";
    case VarType::Double: return v.NumberText() + "#";
    case VarType::Currency: return v.NumberText() + "@";
    }
    // Reached only for a type none of the cases above names.
    return "?";
}

inline std::vector<std::string> Rows(db::Recordset& rs) {
    std::vector<std::string> rows;
    // Reads from the recordset's current row onward and leaves it at Eof, so a second call on the
    // same recordset returns an empty list.
    for (; !rs.Eof(); rs.MoveNext()) {
        std::string row;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            if (i) row += ", ";
            // A Long field N holding 5 followed by a String field S holding x reads "N=5&, S='x'".
            row += rs.FieldName(i) + "=" + Show(rs.FieldValue(i));
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace orv::dbtest
