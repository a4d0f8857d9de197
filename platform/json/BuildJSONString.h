#pragma once
#include <cstddef>
#include <string>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "../Variant.h"

namespace orv {

constexpr const char* EOFMarker = "<EOF>";
// Whether the end marker, in any letter case, starts at text[at].
bool IsEOFMarkerAt(std::string_view text, std::size_t at);
// The text without the end marker that ends it; the text itself when it does not end in one.
std::string_view WithoutEOFMarker(std::string_view text);

// One answer frame: the compact JSON object of the name/value pairs (in order) followed by
// "<EOF>". A value's kind decides its JSON type; a Null value raises error 94.
std::string BuildJSONString(const std::vector<Variant>& pairs);

class JsonObject;
struct JsonNode;

// The members JsonObject::Load reads from BuildJSONString(pairs), made without writing and
// reading the text back; where a value would not read back as it is (a text that is no
// UTF-8, a number JSON writes otherwise), the text itself, for Load. A Null value raises
// error 94 here, as BuildJSONString does.
struct JsonPairs {
    std::vector<std::pair<std::string, std::shared_ptr<JsonNode>>> members;
    std::optional<std::string> text;
};
JsonPairs BuildJSONPairs(const std::vector<Variant>& pairs);
// obj holds exactly what obj.Load(BuildJSONString(pairs)) would leave in it.
void LoadJSONPairs(JsonObject& obj, JsonPairs built);

// Appends one value to an object by the answer builder's typing rules.
class JsonArray;
class JsonObjectWriter;
void AppendTyped(JsonObject& obj, const std::string& name, const Variant& value);
void AddTypedAt(JsonArray& arr, int index, const Variant& value);
void AppendTyped(JsonObjectWriter& obj, std::string_view name, const Variant& value);

}  // namespace orv
