/*
 * Maps a declared column type to its Jet type, and that Jet type to the Variant kind its values
 * come back as. The name is the declared text's first word, uppercased, up to '(' or a space. For
 * example, "Text(50)" gives TEXT, "MEMO TEXT" gives MEMO and "INTEGER PRIMARY KEY" gives INTEGER.
 * A name not in the table gives JetType::Unknown, which VarTypeOf maps to Empty.
 */
#include "JetType.h"

#include <cctype>
#include <string>

namespace orv::db {

JetType JetTypeFromDeclared(std::string_view declared) {
    std::string name;
    for (char c : declared) {
        if (c == '(' || c == ' ') break;
        // The cast through unsigned char keeps bytes above 127 from reaching toupper as negative
        // values.
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Entry { const char* name; JetType type; };
    static constexpr Entry kTypes[] = {
        {"TEXT", JetType::Text},         {"MEMO", JetType::Memo},       {"BYTE", JetType::Byte},
        {"INTEGER", JetType::Integer},   {"LONG", JetType::Long},       {"COUNTER", JetType::Counter},
        {"SINGLE", JetType::Single},     {"DOUBLE", JetType::Double},   {"CURRENCY", JetType::Currency},
        {"DATETIME", JetType::DateTime}, {"YESNO", JetType::YesNo},
    };
    for (const auto& e : kTypes)
        if (name == e.name) return e.type;
    return JetType::Unknown;
}

VarType VarTypeOf(JetType t) {
    switch (t) {
    // Both Text and Memo come back as String.
    case JetType::Text: case JetType::Memo: return VarType::String;
    case JetType::Byte: return VarType::Byte;
    case JetType::Integer: return VarType::Integer;
    // Counter, the AutoNumber type, comes back as Long like LONG.
    case JetType::Long: case JetType::Counter: return VarType::Long;
    case JetType::Single: return VarType::Single;
    case JetType::Double: return VarType::Double;
    case JetType::Currency: return VarType::Currency;
    case JetType::DateTime: return VarType::Date;
    case JetType::YesNo: return VarType::Boolean;
    case JetType::Unknown: break;
    }
    return VarType::Empty;
}

}  // namespace orv::db
