#pragma once
#include <string>

namespace orv::db {

// The file a connection names: the "Data Source" of a Jet connection text
// ("Provider=...;Data Source=<path>;User ID=;Password=;"), or the text itself as a path.
std::string DataSourceOf(const std::string& connectionTextOrPath);

}  // namespace orv::db
