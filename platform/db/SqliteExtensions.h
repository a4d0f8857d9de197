#pragma once
#include <string>

struct sqlite3;

namespace orv::db {

// The collation every text column of our databases declares: case-insensitive over the
// letters of the Latin, Greek and Cyrillic alphabets, binary otherwise.
constexpr const char* kTextCollation = "JETTEXT";

// Registers our collation and SQL functions on a raw SQLite handle. Every handle that reads
// or writes our files must call it (the layer does; a generator writing directly does too).
void RegisterSqliteExtensions(sqlite3* db);

// Folds one UTF-8 text for comparison without regard to case.
std::string FoldCase(const std::string& utf8);
int CompareNoCase(const char* a, int alen, const char* b, int blen);

}  // namespace orv::db
