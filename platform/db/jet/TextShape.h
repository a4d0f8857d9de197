#pragma once
#include <optional>
#include <string>
#include <vector>

namespace orv::db::jet {

// A Jet statement with its quoted texts taken out: texts that differ only in quoted values
// (a document's key, a code) share one shape, so one translation and one prepared statement,
// the values bound as parameters. The front end never looks inside a quoted text (it is
// typed as text and written back quoted), so the shape translates as the statement does.
struct TextShape {
    std::string text;                 // each quoted text replaced by a marker
    std::vector<std::string> values;  // the quoted texts, in order, quotes undone
};

// None when there is nothing to take out, or the statement has "?" parameters of its own,
// a NUL or a marker character, or a quote, name or date that is not closed.
std::optional<TextShape> ShapeOf(const std::string& jetSql);

// The SQL translated from a shape with each marker made a "?" parameter; slots tells which
// value each parameter takes, in order. False when a marker is not where a quoted text
// would be written.
bool ParametersForMarkers(const std::string& sql, std::size_t values, std::string& out, std::vector<int>& slots);

// Whether a text (a column name of a shape's translation) holds a marker.
bool HasMarker(const std::string& text);

}  // namespace orv::db::jet
