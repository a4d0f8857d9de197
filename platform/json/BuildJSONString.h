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

}  // namespace orv
