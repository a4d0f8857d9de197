#pragma once
#include <cstddef>
#include <string_view>

namespace orv {

struct JsonNode;

// Reads the JSON value that starts at text[at] (blanks first allowed) into node: strict JSON
// (RFC 8259, the strings well-formed UTF-8), numbers keeping their digits (an integer's "-0"
// reads "0", a number beyond a double's range is refused), what follows the value left
// unread. False when the text holds no such value there; node is then partly filled.
bool ReadJsonValue(std::string_view text, std::size_t at, JsonNode& node);

// The end of the JSON number that starts at `at` (-? int frac? exp?), or npos when none
// starts there; integer: it has neither fraction nor exponent.
std::size_t JsonNumberEnd(std::string_view text, std::size_t at, bool& integer);

}  // namespace orv
