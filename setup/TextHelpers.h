#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"

namespace orv {

// Doubles every single quote, for a text that goes between single quotes in SQL.
std::string FixSQLQuote(const std::string& text);
// The same appended to an SQL text being built.
std::string& AppendFixedSQLQuote(std::string& sql, std::string_view text);

// Replaces "@name" placeholders (any letter case, every occurrence) pair by pair, in the
// order given: {name, value, name, value, ...}. Numbers are written with a point whatever
// the locale, flags as True/False. An odd count raises error 9, a Null value error 94.
std::string ReplaceParameters(const std::string& query, const std::vector<Variant>& pairs);

// The package's password form: each character's 8-bit code in upper-case hex without
// leading zeros; unless hexOnly, each hex digit's code then moved by shift.
std::string EncodeString(std::string_view text, bool hexOnly, std::int16_t shift);
// A password as the package keeps it: upper case as the code page knows it (cp1252::UCase),
// then EncodeString's form moved by shift.
std::string EncodePassword(std::string_view password, std::int16_t shift);
// The same appended to out (a query's text), without a text of its own.
std::string& AppendEncodedPassword(std::string& out, std::string_view password, std::int16_t shift);

// A progress line as the run log and the event display keep it: a line longer than
// kLogLineMax characters is cut and ends with a mark that gives its whole length, so a value
// from outside cannot grow either by megabytes. A line already cut passes unchanged.
constexpr std::size_t kLogLineMax = 1000;
std::string CutLogLine(std::string text);
// The same without a copy of a line that needs no cut: the text itself, or the cut line held
// in `cut`.
const std::string& CutLogLine(const std::string& text, std::string& cut);

}  // namespace orv
