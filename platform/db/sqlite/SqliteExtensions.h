#pragma once
#include <cstdint>
#include <string>

struct sqlite3;

namespace orv::db {

// The collation every text column of our databases declares, Jet's General sort order: case
// is ignored, an accented letter sorts with its base letter and after it ("e" < "é" < "f"),
// and hyphens and apostrophes are passed over until everything else is equal. Two texts are
// equal (for =, IN, grouping and DISTINCT) exactly when CompareNoCase finds them equal.
constexpr const char* kTextCollation = "JETTEXT";

// Registers our collation and SQL functions on a raw SQLite handle. Every handle that reads
// or writes our files must call it (the layer does; a generator writing directly does too).
// A registration SQLite refuses raises its error.
void RegisterSqliteExtensions(sqlite3* db);

// The order of kTextCollation.
int CompareText(const char* a, int alen, const char* b, int blen);

// Folds one UTF-8 text for comparison without regard to case (Unicode's simple case folding,
// ICU's); CompareNoCase compares the folded code points.
std::string FoldCase(const std::string& utf8);
// The character of a UTF-8 text at p (bounded by end) as FoldCase folds it; p moves past it.
// Reads the folded characters of a text where it lies.
std::uint32_t NextFolded(const unsigned char*& p, const unsigned char* end);
int CompareNoCase(const char* a, int alen, const char* b, int blen);

}  // namespace orv::db
