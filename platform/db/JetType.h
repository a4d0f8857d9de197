#pragma once
#include <string_view>

#include "platform/Variant.h"

namespace orv::db {

// The column types of the Jet engine, as our files declare them.
enum class JetType { Unknown, Text, Memo, Byte, Integer, Long, Counter, Single, Double, Currency, DateTime, YesNo };

// Reads a declared column type ("TEXT", "text(50)", "DATETIME", ...); Unknown for others.
JetType JetTypeFromDeclared(std::string_view declared);
// The Variant kind a value of this column comes back as; Empty for Unknown (by value).
VarType VarTypeOf(JetType t);

}  // namespace orv::db
