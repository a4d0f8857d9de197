#pragma once
#include "Ast.h"
#include "Schema.h"

namespace orv::db::jet {

// Gives every expression of the statement its Jet kind, expands stars to the columns they
// stand for and names and types the result columns. Names it cannot resolve stay untyped
// (SQLite then reports them). Errors: 3085 for an unknown function, 3075 for a wrong
// number of arguments.
void AnnotateTypes(Statement& statement, const Schema& schema, sqlite3* db);

}  // namespace orv::db::jet
