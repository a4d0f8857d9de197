#include "BuildJSONString.h"

#include <cctype>

#include "../RuntimeError.h"
#include "Json.h"

namespace orv {

namespace {

// The JSON form of a value by its kind (never its content): numbers keep their text form,
// dates become "yyyy-mm-dd[ hh:mm:ss]", flags true/false, everything else a string. Handed
// to out as out.Number(text), out.String(text) or out.Bool(flag).
template <class Out>
void WriteTyped(const Variant& v, Out&& out) {
    switch (v.Type()) {
    case VarType::Null:
        throw RuntimeError(err::InvalidUseOfNull, "Invalid use of Null");
    case VarType::Integer: case VarType::Long: case VarType::Single: case VarType::Double: case VarType::Currency:
        out.Number(v.NumberText());
        break;
    case VarType::Date:
        out.String(FormatDateIso(v.RawDouble()));
        break;
    case VarType::Boolean:
        out.Bool(v.RawBool());
        break;
    case VarType::String:
        out.String(v.RawString());
        break;
    default:  // Byte, Empty
        out.String(v.ToText());
        break;
    }
}

std::shared_ptr<JsonNode> TypedNode(const Variant& v) {
    struct Node {
        std::shared_ptr<JsonNode> n = std::make_shared<JsonNode>();
        void Number(std::string_view text) { Set(JsonNode::Kind::Number, text); }
        void String(std::string_view text) { Set(JsonNode::Kind::String, text); }
        void Bool(bool flag) {
            n->kind = JsonNode::Kind::Bool;
            n->boolean = flag;
        }
        void Set(JsonNode::Kind kind, std::string_view text) {
            n->kind = kind;
            n->text = text;
        }
    } node;
    WriteTyped(v, node);
    return node.n;
}

}  // namespace

void AppendTyped(JsonObject& obj, const std::string& name, const Variant& v) {
    obj.Node()->members.emplace_back(name, TypedNode(v));
}

void AddTypedAt(JsonArray& arr, int index, const Variant& v) { arr.AddNodeAt(index, TypedNode(v)); }

void AppendTyped(JsonObjectWriter& obj, std::string_view name, const Variant& v) {
    struct Member {
        JsonObjectWriter& obj;
        std::string_view name;
        void Number(std::string_view text) { obj.AppendNumber(name, text); }
        void String(std::string_view text) { obj.AppendString(name, text); }
        void Bool(bool flag) { obj.AppendBool(name, flag); }
    };
    WriteTyped(v, Member{obj, name});
}

bool IsEOFMarkerAt(std::string_view text, std::size_t at) {
    constexpr std::size_t kLength = std::string_view(EOFMarker).size();
    if (at + kLength > text.size()) return false;
    for (std::size_t i = 0; i < kLength; ++i)
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(EOFMarker[i]))
            return false;
    return true;
}

std::string_view WithoutEOFMarker(std::string_view text) {
    if (text.ends_with(EOFMarker)) text.remove_suffix(std::string_view(EOFMarker).size());
    return text;
}

std::string BuildJSONString(const std::vector<Variant>& pairs) {
    JsonObjectWriter obj;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) AppendTyped(obj, pairs[i].ToText(), pairs[i + 1]);
    return obj.Text() + EOFMarker;
}

}  // namespace orv
