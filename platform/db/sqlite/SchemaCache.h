#pragma once
#include <cstddef>
#include <memory>
#include <string>

struct sqlite3;

namespace orv::db {

namespace jet {
class Schema;
}  // namespace jet

// The layout of a file read from its catalogue is kept per file, so a file opened for every
// request (a company database) is not read again each time. The key holds the file's
// identity, size, modification time and schema version: a file replaced or written since
// is read afresh.
std::shared_ptr<jet::Schema> SchemaOf(sqlite3* db, const std::string& file);

// The files whose layout is kept, at most: the least recently used goes first. Few files are
// opened afresh (the handle pool keeps its files' layouts with their handles), and a layout
// dropped costs one read of the catalogue when its file comes back: the tables already read
// stay with the schema that every file of that layout shares.
constexpr std::size_t kMaxSchemaFiles = 16;
// Whether the layout of the file is kept, and of how many files it is.
bool SchemaKept(const std::string& file);
std::size_t SchemasKept();

}  // namespace orv::db
