#pragma once

struct sqlite3;

namespace orv::db {

// The SQL functions the Jet translation writes (jet_str, jet_concat, jet_div, jet_round,
// jet_dateadd, ...) and a LIKE that ignores case in every alphabet and reads Jet's [..]
// character lists. Errors carry VB's numbers (11 division by zero, 5 invalid argument).
// A registration SQLite refuses raises its error.
void RegisterJetFunctions(sqlite3* db);

// Rounds half to even on the value's decimal form (15 significant digits), so that 0.125
// rounds to 0.12 and 2.675 to 2.68, as Jet's ROUND does.
double RoundHalfEven(double value, int decimals);

}  // namespace orv::db
