#pragma once
#include <string_view>

#include "Ast.h"

namespace orv::db::jet {

// Parses one Jet statement into its syntax tree. SELECT, INSERT, UPDATE and DELETE are
// parsed; any other statement (table definitions of our own generators) is Native and runs
// as SQLite reads it. Errors are 3075 with the place, never the statement's text.
Statement Parse(std::string_view sql);

}  // namespace orv::db::jet
