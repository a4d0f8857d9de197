#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::db {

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

// The length of a statement's lead: what comes before its first quote, in a name or not (the
// whole text when it has none). A text and its shape lead alike, so a shape is looked up by
// its texts' lead, without the shape being made.
std::size_t LeadSize(std::string_view jetSql);

// A quoted text as a statement writes it: the bytes between its quotes (a doubled quote still
// doubled) and the quote.
struct QuotedText {
    std::string_view written;
    char quote = '\'';
    bool doubled = false;  // holds a doubled quote
    void CopyTo(std::string& value) const;    // the text, quotes undone
};

// Whether shape is the text of ShapeOf(text), found with the text read in place: the plain runs
// compared, the quoted texts collected in values, as written. A text asked again with other
// codes in its quotes is matched without a shape being built.
bool MatchesShape(std::string_view shape, std::string_view text, std::vector<QuotedText>& values);

// The SQL translated from a shape with each marker made a "?" parameter; slots tells which
// value each parameter takes, in order. False when a marker is not where a quoted text
// would be written.
bool ParametersForMarkers(const std::string& sql, std::size_t values, std::string& out, std::vector<int>& slots);

// Whether a text (a column name of a shape's translation) holds a marker.
bool HasMarker(const std::string& text);

}  // namespace orv::db
