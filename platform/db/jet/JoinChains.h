#pragma once
#include "Ast.h"

namespace orv::db::jet {

// Turns A LEFT JOIN (B LEFT JOIN C ON p) ON q into (A LEFT JOIN B ON q) LEFT JOIN C ON p
// wherever both give the same rows: q names no column of C, p names only columns of B and
// C, and p cannot hold when every column of B is Null. Done where B reads a table that A
// reads too: SQLite would otherwise build the bracketed join, as large as that table, in
// full for every query instead of looking up B by q. Runs on a typed statement; joins that
// do not qualify stay as written.
void FlattenLeftJoinChains(Statement& statement);

}  // namespace orv::db::jet
