#include "BuildJSONString.h"

#include <algorithm>

#include "../RuntimeError.h"
#include "../text/AsciiCase.h"
#include "Json.h"
#include "JsonReader.h"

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
        out.Number(JsonNumberText(v));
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

// Whether a JSON reader gives back these very digits: a number by JSON's grammar, and not a
// negative zero written as an integer (read as 0).
bool ReadsBackAsIs(std::string_view n) {
    bool integer = false;
    return JsonNumberEnd(n, 0, integer) == n.size() && !(integer && n == "-0");
}

// A pair's name as text, without a copy when it is a text.
const std::string& NameText(const Variant& v, std::string& converted) {
    if (v.Type() == VarType::String) return v.RawString();
    converted = v.ToText();
    return converted;
}

}  // namespace

bool WriteJSONPairs(JsonObjectWriter& obj, const std::vector<Variant>& pairs) {
    struct Member {
        JsonObjectWriter& obj;
        std::string_view name;
        bool& asIs;
        void Number(std::string_view text) {
            asIs = asIs && ReadsBackAsIs(text);
            obj.AppendNumber(name, text);
        }
        void String(std::string_view text) {
            asIs = asIs && IsStrictUtf8(text);
            obj.AppendString(name, text);
        }
        void Bool(bool flag) { obj.AppendBool(name, flag); }
    };
    bool asIs = true;
    std::string converted, earlier;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const std::string& name = NameText(pairs[i], converted);
        asIs = asIs && IsStrictUtf8(name);
        // A reader keeps one member of a repeated name.
        for (size_t j = 0; asIs && j < i; j += 2) asIs = NameText(pairs[j], earlier) != name;
        WriteTyped(pairs[i + 1], Member{obj, name, asIs});
    }
    return asIs;
}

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

std::string JsonNumberText(const Variant& v) {
    std::string text = v.NumberText();
    // Fifteen digits round the doubles at the top of the range past the largest one, to a
    // number that no reader takes as finite: those go out one unit of the last digit lower.
    constexpr std::string_view kPastLargest = "1.79769313486232E+308", kBelowLargest = "1.79769313486231E+308";
    if (v.Type() == VarType::Double && text.ends_with(kPastLargest))
        text.replace(text.size() - kPastLargest.size(), kPastLargest.size(), kBelowLargest);
    return text;
}

bool IsEOFMarkerAt(std::string_view text, std::size_t at) {
    return at <= text.size() && SameAsciiNoCase(text.substr(at, std::string_view(EOFMarker).size()), EOFMarker);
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
