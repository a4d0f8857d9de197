#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "../Variant.h"
#include "../text/Utf8.h"

namespace orv {

constexpr const char* EOFMarker = "<EOF>";
// Whether the end marker, in any letter case, starts at text[at].
bool IsEOFMarkerAt(std::string_view text, std::size_t at);
// The text without the end marker that ends it; the text itself when it does not end in one.
std::string_view WithoutEOFMarker(std::string_view text);

// One answer frame: the compact JSON object of the name/value pairs (in order) followed by
// "<EOF>". A value's kind decides its JSON type; a Null value raises error 94.
std::string BuildJSONString(const std::vector<Variant>& pairs);

// The text of a number value in an answer: its number text, where that reads back as a
// finite double.
std::string JsonNumberText(const Variant& v);

class JsonObject;
class JsonObjectWriter;
// Writes the members of BuildJSONString(pairs) into obj. True where that text reads back as it
// stands (every name and text UTF-8, every number in JSON's own form, no name twice): the
// members written are then what JsonObject::Load and Emit would give of it. A Null value
// raises error 94, as BuildJSONString does.
bool WriteJSONPairs(JsonObjectWriter& obj, const std::vector<Variant>& pairs);

// Appends one value to an object by the answer builder's typing rules.
void AppendTyped(JsonObjectWriter& obj, std::string_view name, const Variant& value);

}  // namespace orv
