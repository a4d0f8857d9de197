#pragma once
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

}  // namespace orv::db
