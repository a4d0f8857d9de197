#include "BuildJSONString.h"

#include <cctype>

#include "../RuntimeError.h"
#include "Json.h"

namespace orv {

namespace {

// The JSON form of a value by its kind (never its content): numbers keep their text form,
// dates become "yyyy-mm-dd[ hh:mm:ss]", flags true/false, everything else a string.
std::shared_ptr<JsonNode> TypedNode(const Variant& v) {
    auto n = std::make_shared<JsonNode>();
    switch (v.Type()) {
    case VarType::Null:
        throw RuntimeError(err::InvalidUseOfNull, "Invalid use of Null");
    case VarType::Integer: case VarType::Long: case VarType::Single: case VarType::Double: case VarType::Currency:
        n->kind = JsonNode::Kind::Number;
        n->text = v.NumberText();
        break;
    case VarType::Date:
        n->kind = JsonNode::Kind::String;
        n->text = FormatDateIso(v.RawDouble());
        break;
    case VarType::Boolean:
        n->kind = JsonNode::Kind::Bool;
        n->boolean = v.RawBool();
        break;
    default:  // String, Byte, Empty
        n->kind = JsonNode::Kind::String;
        n->text = v.ToText();
        break;
    }
    return n;
}

}  // namespace

void AppendTyped(JsonObject& obj, const std::string& name, const Variant& v) {
    obj.Node()->members.emplace_back(name, TypedNode(v));
}

void AddTypedAt(JsonArray& arr, int index, const Variant& v) { arr.AddNodeAt(index, TypedNode(v)); }

bool IsEOFMarkerAt(std::string_view text, std::size_t at) {
    constexpr std::size_t kLength = 5;
    if (at + kLength > text.size()) return false;
    for (std::size_t i = 0; i < kLength; ++i)
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(EOFMarker[i]))
            return false;
    return true;
}

std::string BuildJSONString(const std::vector<Variant>& pairs) {
    JsonObject obj;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) AppendTyped(obj, pairs[i].ToText(), pairs[i + 1]);
    return obj.Emit() + EOFMarker;
}

}  // namespace orv
