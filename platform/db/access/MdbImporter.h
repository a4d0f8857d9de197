#pragma once
#include <functional>
#include <string>

struct sqlite3;

namespace orv::db {

// Copies every user table of an Access file (Jet 3, Jet 4, ACE) into an SQLite database
// with our storage convention: Jet type names as declared types, dates as the raw serial
// day numbers of the file, Currency from its exact scaled integer, Yes/No as 1/0, texts
// and memos whole in UTF-8. OLE objects and attachment fields are not copied (their
// columns stay, empty), nor columns of a type the reader does not know (they read as Null).
// Throws RuntimeError when the file cannot be read.
// openTarget gives the database to copy into; it is called once the Access file is open.
// Returns a line for the run log naming the columns of unknown types, "" when there are none.
class MdbImporter {
public:
    static std::string Import(const std::string& accessPath, const std::function<sqlite3*()>& openTarget);
};

}  // namespace orv::db
