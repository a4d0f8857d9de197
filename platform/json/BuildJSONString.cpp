/*
 * Builds answer frames as a JSON object of name/value pairs closed by the end marker, and finds or
 * strips that marker in a text.
 */
#include "BuildJSONString.h"

#include "../text/AsciiCase.h"
#include "JsonWriter.h"

namespace orv {

bool IsEOFMarkerAt(std::string_view text, std::size_t at) {
    // An at past the end would make substr throw, so it is refused first.
    return at <= text.size() && SameAsciiNoCase(text.substr(at, std::string_view(EOFMarker).size()), EOFMarker);
}

std::string_view WithoutEOFMarker(std::string_view text) {
    // Unlike IsEOFMarkerAt, this matches the marker only in its exact letter case.
    if (text.ends_with(EOFMarker)) text.remove_suffix(std::string_view(EOFMarker).size());
    return text;
}

std::string BuildJSONString(const std::vector<Variant>& pairs) {
    JsonObjectWriter obj;
    // Even positions hold the names and odd ones the values; an unpaired last item is skipped.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) AppendTyped(obj, pairs[i].ToText(), pairs[i + 1]);
    return obj.Text() + EOFMarker;
}

}  // namespace orv
