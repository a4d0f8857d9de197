#include "JsonWriter.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "../RuntimeError.h"
#include "../text/Cp1252.h"
#include "../text/Utf8.h"
#include "BuildJSONString.h"
#include "Json.h"
#include "JsonEscapes.h"
#include "JsonReader.h"

namespace orv {

namespace {

// The bytes that may need an escape: control characters, the quote, the backslash, the "<"
// that may start an end marker and the first byte of U+0080 to U+00BF.
constexpr unsigned char kLatinLead = 0xC2;
constexpr std::array<bool, 256> kMayEscape = [] {
    std::array<bool, 256> may{};
    for (int c = 0; c < 256; ++c)
        may[static_cast<size_t>(c)] = c < 0x20 || c == '"' || c == '\\' || c == '<' || c == kLatinLead;
    return may;
}();

// Whether any of eight bytes may need an escape.
bool AnyMayEscape(std::uint64_t w) {
    using namespace bytes8;
    return (Below(w, 0x20) | Equal(w, '"') | Equal(w, '\\') | Equal(w, '<') | Equal(w, kLatinLead)) != 0;
}

// The first byte at or after i that may need an escape, or s.size(). Eight bytes at a time:
// the texts of a large answer, megabytes of them, seldom need one.
size_t NextMayEscape(std::string_view s, size_t i) {
    for (std::uint64_t w; i + 8 <= s.size(); i += 8) {
        std::memcpy(&w, s.data() + i, 8);
        if (AnyMayEscape(w)) break;
    }
    while (i < s.size() && !kMayEscape[static_cast<unsigned char>(s[i])]) ++i;
    return i;
}

// Whether the UTF-8 text holds a C1 control character at i (its lead byte there).
bool IsC1ControlAt(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]) == kLatinLead && i + 1 < s.size() &&
           static_cast<unsigned char>(s[i + 1]) >= 0x80 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

char EscapeLetter(char c) {
    for (const auto& [character, letter] : kJsonLetterEscapes)
        if (character == c) return letter;
    return 0;
}

// The six-character escape of a code below 0x100.
void AppendCode(std::string& out, unsigned char code) {
    constexpr char kHex[] = "0123456789abcdef";
    const char escaped[6] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 15]};
    out.append(escaped, 6);
}

// The bytes of written text under a node: the most of a large answer, known before writing.
size_t WrittenBytes(const JsonNode& n) {
    size_t bytes = n.text.size();
    for (const auto& item : n.items) bytes += WrittenBytes(*item) + 1;
    for (const auto& member : n.members) bytes += WrittenBytes(*member.second);
    return bytes;
}

void EmitTo(const JsonNode& n, bool compact, int depth, std::string& out) {
    auto indent = [&](int d) {
        out += '\n';
        out.append(static_cast<size_t>(d) * 2, ' ');
    };
    switch (n.kind) {
    case JsonNode::Kind::Null: out += "null"; break;
    case JsonNode::Kind::Bool: out += n.boolean ? "true" : "false"; break;
    case JsonNode::Kind::Number: out += n.text; break;
    case JsonNode::Kind::String: AppendQuoted(out, n.text); break;
    case JsonNode::Kind::Array:
        out += '[';
        out += n.text;  // written objects, if any
        for (size_t i = 0; i < n.items.size(); ++i) {
            if (i || !n.text.empty()) out += ',';
            if (!compact) indent(depth + 1);
            EmitTo(*n.items[i], compact, depth + 1, out);
        }
        if (!compact && !n.items.empty()) indent(depth);
        out += ']';
        break;
    case JsonNode::Kind::Object:
        out += '{';
        for (size_t i = 0; i < n.members.size(); ++i) {
            if (i) out += ',';
            if (!compact) indent(depth + 1);
            AppendQuoted(out, n.members[i].first);
            out += compact ? ":" : ": ";
            EmitTo(*n.members[i].second, compact, depth + 1, out);
        }
        if (!compact && !n.members.empty()) indent(depth);
        out += '}';
        break;
    }
}

// The string literal of a text that needs an escape at i. Apart from AppendQuoted, whose
// every call would otherwise pay for this path's registers and frame.
[[gnu::noinline]] void AppendEscaped(std::string& out, std::string_view s, size_t i) {
    out += '"';
    size_t run = 0;  // the start of the bytes not yet copied
    for (; i < s.size(); i = NextMayEscape(s, i + 1)) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '<' && !IsEOFMarkerAt(s, i)) continue;
        const bool c1 = c == kLatinLead;
        if (c1 && !IsC1ControlAt(s, i)) continue;
        out.append(s.substr(run, i - run));
        run = i + (c1 ? 2 : 1);
        if (c1) {
            AppendCode(out, static_cast<unsigned char>(s[i + 1]));
        } else if (const char letter = EscapeLetter(static_cast<char>(c))) {
            out += '\\';
            out += letter;
        } else {
            AppendCode(out, c);
        }
    }
    out.append(s.substr(run));
    out += '"';
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view s) {
    const size_t i = NextMayEscape(s, 0);
    if (i < s.size()) return AppendEscaped(out, s, i);
    out += '"';  // most texts and every name
    out += s;
    out += '"';
}

std::string JsonQuote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    AppendQuoted(out, s);
    return out;
}

// ---- JsonName, JsonObjectWriter ----

namespace {

// Before a member: its comma, or for the first one room for an answer's header or a row at
// once (measured: growing the text from nothing cost a tenth of a short list's answer).
void StartMember(std::string& members) {
    if (members.empty()) members.reserve(256);
    else members += ',';
}

}  // namespace

JsonName::JsonName(std::string_view name) {
    AppendQuoted(text_, name);
    text_ += ':';
}

void JsonObjectWriter::Name(const JsonName& name) {
    StartMember(members_);
    members_ += name.text_;
}

void JsonObjectWriter::Name(std::string_view name) {
    StartMember(members_);
    AppendQuoted(members_, name);
    members_ += ':';
}

void JsonObjectWriter::AppendString(const JsonName& name, std::string_view value) {
    Name(name);
    AppendQuoted(members_, value);
}

void JsonObjectWriter::AppendInt(const JsonName& name, long long value) {
    Name(name);
    char digits[24];
    members_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void JsonObjectWriter::AppendBool(const JsonName& name, bool value) {
    Name(name);
    members_ += value ? "true" : "false";
}

void JsonObjectWriter::AppendNumber(const JsonName& name, std::string_view digits) {
    Name(name);
    members_ += digits;
}

void JsonObjectWriter::AppendObjects(const JsonName& name, std::string_view objects) {
    Name(name);
    members_ += '[';
    members_ += objects;
    members_ += ']';
}

void JsonObjectWriter::AppendString(std::string_view name, std::string_view value) {
    Name(name);
    AppendQuoted(members_, value);
}

void JsonObjectWriter::AppendInt(std::string_view name, long long value) {
    Name(name);
    char digits[24];
    members_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void JsonObjectWriter::AppendBool(std::string_view name, bool value) {
    Name(name);
    members_ += value ? "true" : "false";
}

void JsonObjectWriter::AppendNumber(std::string_view name, std::string_view digits) {
    Name(name);
    members_ += digits;
}

std::string JsonObjectWriter::Text() const {
    std::string text;
    text.reserve(members_.size() + 2);
    text += '{';
    text += members_;
    text += '}';
    return text;
}

void JsonObjectWriter::AppendObjectTo(std::string& list) {
    list += list.empty() ? "{" : ",{";
    list += members_;
    list += '}';
    members_.clear();
}

// ---- Emitting a tree ----

std::string EmitJson(const JsonNode& node, bool compact) {
    std::string out;
    EmitTo(node, compact, 0, out);
    return out;
}

std::string EmitJsonAfter(const JsonObjectWriter& first, JsonNode& object, std::string_view end) {
    const std::string_view head = first.Members();
    if (object.members.size() == 1) {
        // An answer of one list of written rows (most answers, a ledger's tens of megabytes among
        // them) whose text has room for the rest: that text becomes the answer, the head moved in
        // front of the rows within its room, rather than all of it copied into a new text.
        auto& [name, list] = object.members.front();
        if (list->kind == JsonNode::Kind::Array && list->items.empty()) {
            std::string front;
            front.reserve(head.size() + name.size() + 8);  // quotes, braces, commas: one block
            front += '{';
            front += head;
            if (!head.empty()) front += ',';
            AppendQuoted(front, name);
            front += ":[";
            const size_t size = front.size() + list->text.size() + 2 + end.size();
            if (list->text.capacity() >= size) {
                std::string out = std::move(list->text);
                [[maybe_unused]] const char* const room = out.data();
                out.insert(0, front);
                out += "]}";
                out += end;
                assert(out.data() == room && out.size() == size);  // written in the rows' own room
                return out;
            }
        }
    }
    std::string out;
    // The header and the written rows are measured; the room beyond them is for the members
    // held as nodes, short as a rule: a small answer's text stays a small block.
    out.reserve(2 + head.size() + WrittenBytes(object) + end.size() + 512);
    out += '{';
    out += head;
    for (size_t i = 0; i < object.members.size(); ++i) {
        if (i || !head.empty()) out += ',';
        AppendQuoted(out, object.members[i].first);
        out += ':';
        EmitTo(*object.members[i].second, true, 1, out);
    }
    out += '}';
    out += end;
    return out;
}

// ---- Values by their kind ----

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

std::string EscapeBeyond8Bit(const std::string& jsonText) {
    std::string out;
    out.reserve(jsonText.size());
    auto escape = [&out](std::uint32_t unit) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
        out += buf;
    };
    for (size_t i = 0; i < jsonText.size();) {
        const Utf8Char c = DecodeUtf8(jsonText, i);
        // ASCII, a character the set holds, and bytes that are no UTF-8 stay as they are.
        if (!c.whole || c.code > 0x10FFFF || (c.code >= 0xD800 && c.code <= 0xDFFF) || cp1252::Holds(c.code)) {
            const size_t take = c.whole ? c.size : 1;
            out.append(jsonText, i, take);
            i += take;
            continue;
        }
        if (c.code >= 0x10000) {
            escape(0xD800 + ((c.code - 0x10000) >> 10));
            escape(0xDC00 + ((c.code - 0x10000) & 0x3FF));
        } else {
            escape(c.code);
        }
        i += c.size;
    }
    return out;
}

}  // namespace orv
