#pragma once
#include <string>
#include <string_view>

namespace orv::db {

// The Jet connection text of a database file:
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>;User ID=;Password=;". A path that the
// text could not hold as it stands (a ';', a quote, blanks at either end) is written in double
// quotes, a quote inside doubled, so that DataSourceOf reads back the very path.
std::string JetConnectionText(std::string_view path);

// The file a connection names: the "Data Source" of a Jet connection text (a value in
// double or single quotes may hold ';', its quote doubled inside), or the text itself when it
// is a path (it does not start with a "key=").
std::string DataSourceOf(const std::string& connectionTextOrPath);
// Whether DataSourceOf reads the text as a connection text rather than as a path.
bool IsConnectionText(std::string_view connectionTextOrPath);

}  // namespace orv::db
