#include "Json.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stack>

#include "../RuntimeError.h"
#include "../fs/Fs.h"
#include "../Variant.h"
#include "BuildJSONString.h"
#include "../text/Cp1252.h"

namespace orv {

namespace {

std::shared_ptr<JsonNode> MakeNode(JsonNode::Kind k) {
    auto n = std::make_shared<JsonNode>();
    n->kind = k;
    return n;
}

// A number text as an integer: 0 when it is no number, the nearest integer's bound when it
// lies beyond them (digits from outside may name any magnitude).
int NumberToInt(const std::string& text) {
    double d;
    if (!ParseNumber(text, d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

// Appends the string literal of s, copying runs that need no escape in one piece. The end
// marker inside a text is written with its "<" escaped: a frame's only marker is its end.
// The control characters U+0080 to U+009F are escaped as well: five of them stand for the
// bytes that Windows-1252 leaves without a character, which no strict reader of the answer
// could read. The bytes that may need an escape: control characters, the quote, the
// backslash, the "<" that may start an end marker and the first byte of U+0080 to U+00BF.
constexpr unsigned char kLatinLead = 0xC2;
constexpr std::array<bool, 256> kMayEscape = [] {
    std::array<bool, 256> may{};
    for (int c = 0; c < 256; ++c)
        may[static_cast<size_t>(c)] = c < 0x20 || c == '"' || c == '\\' || c == '<' || c == kLatinLead;
    return may;
}();

// Whether the UTF-8 text holds a C1 control character at i (its lead byte there).
bool IsC1ControlAt(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]) == kLatinLead && i + 1 < s.size() &&
           static_cast<unsigned char>(s[i + 1]) >= 0x80 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

// The characters JSON escapes with a letter after the backslash, and their letters.
constexpr std::pair<char, char> kLetterEscapes[] = {
    {'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};

char EscapeLetter(char c) {
    for (const auto& [character, letter] : kLetterEscapes)
        if (character == c) return letter;
    return 0;
}

// Texts from outside may nest without end; deeper than this is refused, since the tree's
// teardown and emitting recurse once per level.
constexpr std::size_t kMaxDepth = 512;

// Reads the first JSON value of a text straight into our tree: strict JSON (RFC 8259, the
// strings well-formed UTF-8), numbers keeping their digits (an integer's "-0" reads "0", a
// number beyond a double's range is refused), what follows the value left unread. A request
// is read at every arrival, so this reads each byte once and makes a node per value and
// nothing else.
class TreeReader {
public:
    TreeReader(std::string_view text, std::size_t at) : s_(text), at_(at) {}

    // The value at the start into n; false when the text is no JSON there.
    bool Read(JsonNode& n) { return Value(n, 0); }

private:
    // The next byte past blanks; '\0' at the end, which no valid token starts with.
    char Next() {
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
            ++at_;
        }
        return '\0';
    }
    bool Take(char c) {
        if (Next() != c) return false;
        ++at_;
        return true;
    }
    bool Word(std::string_view word) {
        if (s_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    bool Value(JsonNode& n, std::size_t depth) {
        switch (Next()) {
        case '{': n.kind = JsonNode::Kind::Object; return depth < kMaxDepth && Object(n, depth + 1);
        case '[': n.kind = JsonNode::Kind::Array; return depth < kMaxDepth && Array(n, depth + 1);
        case '"': n.kind = JsonNode::Kind::String; return String(n.text);
        case 't': n.kind = JsonNode::Kind::Bool; n.boolean = true; return Word("true");
        case 'f': n.kind = JsonNode::Kind::Bool; return Word("false");
        case 'n': return Word("null");
        default: n.kind = JsonNode::Kind::Number; return Number(n.text);
        }
    }

    bool Object(JsonNode& n, std::size_t depth) {
        ++at_;  // the brace
        if (Take('}')) return true;
        // A repeated name keeps its first place and takes the last value; past a few members
        // names are found by hash, so that an object of many members reads in linear time.
        constexpr std::size_t kScanned = 16, kFirstRoom = 8;
        std::unordered_map<std::string, std::size_t> positions;
        std::string name;
        do {
            if (Next() != '"' || !String(name) || !Take(':')) return false;
            auto value = MakeNode(JsonNode::Kind::Null);
            if (!Value(*value, depth)) return false;
            auto& members = n.members;
            std::size_t repeated = members.size();
            if (members.size() <= kScanned) {
                for (std::size_t i = 0; i < members.size(); ++i)
                    if (members[i].first == name) repeated = i;
            } else {
                if (positions.empty())
                    for (std::size_t i = 0; i < members.size(); ++i) positions.emplace(members[i].first, i);
                repeated = positions.try_emplace(name, members.size()).first->second;
            }
            if (repeated < members.size()) {
                members[repeated].second = std::move(value);
                continue;
            }
            // The first object's room for a request's members at once, without regrowing.
            if (members.empty() && depth == 1) members.reserve(kFirstRoom);
            members.emplace_back(std::move(name), std::move(value));
        } while (Take(','));
        return Take('}');
    }

    bool Array(JsonNode& n, std::size_t depth) {
        ++at_;  // the bracket
        if (Take(']')) return true;
        do {
            auto item = MakeNode(JsonNode::Kind::Null);
            if (!Value(*item, depth)) return false;
            n.items.push_back(std::move(item));
        } while (Take(','));
        return Take(']');
    }

    // A number into out, as its digits were written.
    bool Number(std::string& out) {
        bool integer = false;
        const std::size_t end = JsonNumberEnd(s_, at_, integer);
        if (end == std::string_view::npos) return false;
        const bool negative = s_[at_] == '-';
        out.assign(s_.substr(at_, end - at_));
        at_ = end;
        if (integer) {
            // An integer in range reads as its value's digits; one beyond is taken as a double.
            if (out == "-0") out = "0";
            if (out.size() <= 18) return true;
            std::int64_t signedValue;
            std::uint64_t unsignedValue;
            const char* last = out.data() + out.size();
            if (negative ? std::from_chars(out.data(), last, signedValue).ec == std::errc()
                         : std::from_chars(out.data(), last, unsignedValue).ec == std::errc())
                return true;
        }
        // Whatever the program's locale: the decimal point of JSON is the full stop.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        return std::isfinite(strtod_l(out.c_str(), nullptr, c));
    }

    // Four hex digits after "\u".
    bool Hex4(std::uint32_t& code) {
        if (s_.size() - at_ < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[at_++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            code = code << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    static void PutUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // The character of an escape, from just past its backslash.
    bool Escape(std::string& out) {
        if (at_ >= s_.size()) return false;
        const char e = s_[at_++];
        if (e == 'u') {
            std::uint32_t code;
            if (!Hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
            if (code >= 0xD800 && code <= 0xDBFF) {  // a surrogate pair, or nothing
                std::uint32_t low;
                if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            PutUtf8(out, code);
            return true;
        }
        if (e == '/') {
            out += '/';
            return true;
        }
        for (const auto& [character, letter] : kLetterEscapes)
            if (letter == e) {
                out += character;
                return true;
            }
        return false;
    }

    // A well-formed UTF-8 character of two to four bytes at at_, whose lead is lead.
    bool Multibyte(unsigned char lead) {
        auto in = [this](std::size_t i, unsigned char low, unsigned char high) {
            if (at_ + i >= s_.size()) return false;
            const auto c = static_cast<unsigned char>(s_[at_ + i]);
            return c >= low && c <= high;
        };
        std::size_t length;
        bool ok;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2, ok = in(1, 0x80, 0xBF);
        else if (lead == 0xE0) length = 3, ok = in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF);
        else if (lead == 0xED) length = 3, ok = in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF);
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3, ok = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF);
        else if (lead == 0xF0) length = 4, ok = in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF);
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4, ok = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF);
        else if (lead == 0xF4) length = 4, ok = in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF);
        else return false;
        if (ok) at_ += length;
        return ok;
    }

    // A string literal at its opening quote, into out (replaced).
    bool String(std::string& out) {
        out.clear();
        ++at_;  // the quote
        for (;;) {
            // A run that needs no look is copied whole.
            std::size_t run = at_;
            while (run < s_.size()) {
                const auto c = static_cast<unsigned char>(s_[run]);
                if (c < 0x20 || c == '"' || c == '\\') break;
                if (c >= 0x80) {
                    const std::size_t before = at_;
                    at_ = run;
                    if (!Multibyte(c)) return false;
                    run = at_;
                    at_ = before;
                    continue;
                }
                ++run;
            }
            out.append(s_.substr(at_, run - at_));
            at_ = run;
            if (at_ >= s_.size()) return false;
            const char c = s_[at_++];
            if (c == '"') return true;
            if (c != '\\' || !Escape(out)) return false;
        }
    }

    std::string_view s_;
    std::size_t at_;
};

// Whether any of eight bytes may need an escape. It may say so of a word that needs none
// after a byte that does (a borrow runs on), never the other way round.
inline bool AnyMayEscape(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    auto zeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    return (((w - kOnes * 0x20) & ~w & kHigh) | zeroByte(w ^ (kOnes * '"')) | zeroByte(w ^ (kOnes * '\\')) |
            zeroByte(w ^ (kOnes * '<')) | zeroByte(w ^ (kOnes * kLatinLead))) != 0;
}

// The first byte at or after i that may need an escape, or s.size(); eight bytes at a time,
// as the texts of a large answer seldom need one.
size_t NextMayEscape(std::string_view s, size_t i) {
    while (i + 8 <= s.size()) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (!AnyMayEscape(w)) {
            i += 8;
            continue;
        }
        for (const size_t end = i + 8; i < end; ++i)
            if (kMayEscape[static_cast<unsigned char>(s[i])]) return i;
    }
    for (; i < s.size(); ++i)
        if (kMayEscape[static_cast<unsigned char>(s[i])]) return i;
    return s.size();
}

// Writes the string literal of s to a sink that takes texts and characters, copying runs that
// need no escape in one piece; first: the first byte that may need one, when already found.
template <class Sink>
void PutQuoted(Sink& out, std::string_view s, size_t first) {
    auto putCode = [&out](unsigned char code) {  // the six-character escape of a code below 0x100
        constexpr char kHex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 15]};
        out.Put(std::string_view(escaped, 6));
    };
    out.Put('"');
    size_t run = 0;
    for (size_t i = first; i < s.size(); i = NextMayEscape(s, i + 1)) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '<' && !IsEOFMarkerAt(s, i)) continue;
        const bool c1 = c == kLatinLead;
        if (c1 && !IsC1ControlAt(s, i)) continue;
        out.Put(s.substr(run, i - run));
        run = i + (c1 ? 2 : 1);
        if (c1) {
            putCode(static_cast<unsigned char>(s[i + 1]));
        } else if (const char letter = EscapeLetter(static_cast<char>(c))) {
            const char escaped[2] = {'\\', letter};
            out.Put(std::string_view(escaped, 2));
        } else {
            putCode(c);
        }
    }
    out.Put(s.substr(run));
    out.Put('"');
}

template <class Sink>
void PutQuoted(Sink& out, std::string_view s) {
    PutQuoted(out, s, NextMayEscape(s, 0));
}

struct StringSink {
    std::string& text;
    void Put(std::string_view s) { text.append(s); }
    void Put(char c) { text += c; }
};

void AppendQuoted(std::string& out, std::string_view s) {
    const size_t first = NextMayEscape(s, 0);
    if (first == s.size()) {  // most texts and every member name: one piece
        const size_t at = out.size();
        out.resize(at + s.size() + 2);
        char* p = out.data() + at;
        *p = '"';
        std::char_traits<char>::copy(p + 1, s.data(), s.size());
        p[s.size() + 1] = '"';
        return;
    }
    StringSink sink{out};
    PutQuoted(sink, s, first);
}

// Writes the indented text of the SAX events as they come. It gives up (and the caller reads
// the text into a tree instead) where the tree would differ from the events in order: a
// member name repeated in one object, which keeps its first place and takes the last value;
// nesting beyond the tree's depth and malformed text, which the tree refuses.
class IndentWriter : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit IndentWriter(std::string& out) : out_(out) {}

    bool null() override { return Value("null"); }
    bool boolean(bool val) override { return Value(val ? "true" : "false"); }
    bool number_integer(number_integer_t val) override { return Value(std::to_string(val)); }
    bool number_unsigned(number_unsigned_t val) override { return Value(std::to_string(val)); }
    bool number_float(number_float_t, const string_t& s) override { return Value(s); }
    bool string(string_t& val) override {
        if (!Item()) return false;
        AppendQuoted(out_, val);
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open('{'); }
    bool key(string_t& val) override {
        Level& top = levels_.back();
        if (!top.names.insert(val).second) return false;
        if (top.count++) out_ += ',';
        Indent(levels_.size());
        AppendQuoted(out_, val);
        out_ += ": ";
        return true;
    }
    bool end_object() override { return Close('}'); }
    bool start_array(std::size_t) override { return Open('['); }
    bool end_array() override { return Close(']'); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Level {
        bool object;
        std::size_t count = 0;
        std::unordered_set<std::string> names;
    };
    void Indent(std::size_t depth) {
        out_ += '\n';
        out_.append(depth * 2, ' ');
    }
    // Before a value: in an array, its separator and line; in an object the name wrote them.
    bool Item() {
        if (levels_.empty()) return false;  // the first value is an object
        Level& top = levels_.back();
        if (!top.object) {
            if (top.count++) out_ += ',';
            Indent(levels_.size());
        }
        return true;
    }
    bool Value(const std::string& text) {
        if (!Item()) return false;
        out_ += text;
        return true;
    }
    bool Open(char bracket) {
        if (levels_.size() >= kMaxDepth) return false;
        if (levels_.empty()) {
            if (std::exchange(rootDone_, true) || bracket != '{') return false;
        } else if (!Item()) {
            return false;
        }
        out_ += bracket;
        levels_.push_back(Level{bracket == '{', 0, {}});
        return true;
    }
    bool Close(char bracket) {
        if (levels_.back().count) Indent(levels_.size() - 1);
        out_ += bracket;
        levels_.pop_back();
        return true;
    }
    std::string& out_;
    std::vector<Level> levels_;
    bool rootDone_ = false;
};

// Hands the events of the first value from start on to the handler; what follows is ignored.
bool ParseFirstValue(const std::string& text, size_t start, nlohmann::json_sax<nlohmann::json>& handler) {
    try {
        return nlohmann::json::sax_parse(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), &handler,
                                         nlohmann::json::input_format_t::json, false);
    } catch (const std::exception&) {
        return false;
    }
}

// Reads back a string literal AppendQuoted wrote, from just past its opening quote; every
// byte that needed no escape comes back as it was, whatever the character set.
std::string ReadQuoted(const std::string& text, size_t& at) {
    std::string out;
    while (at < text.size() && text[at] != '"') {
        if (text[at] != '\\') {
            out += text[at++];
            continue;
        }
        const char e = text[at + 1];
        at += 2;
        if (e == 'u') {  // only for characters below U+00A0
            const int code = std::stoi(text.substr(at, 4), nullptr, 16);
            if (code >= 0x80) out += static_cast<char>(kLatinLead);
            out += static_cast<char>(code >= 0x80 ? 0x80 | (code & 0x3F) : code);
            at += 4;
            continue;
        }
        for (const auto& [character, letter] : kLetterEscapes)
            if (letter == e) out += character;
    }
    ++at;  // the closing quote
    return out;
}

std::shared_ptr<JsonNode> ReadWritten(const std::string& text, size_t& at);

// The members of a written object into object, from just past its opening brace to past its
// closing one.
void ReadMembers(const std::string& text, size_t& at, JsonNode& object) {
    while (at < text.size() && text[at] == '"') {
        ++at;
        std::string name = ReadQuoted(text, at);
        ++at;  // the colon
        object.members.emplace_back(std::move(name), ReadWritten(text, at));
        if (text[at] == ',') ++at;
    }
    ++at;  // the closing brace
}

// One value of written text, at left just past it: a text, a number or flag, or a list of
// objects that a writer took in as JSON text.
std::shared_ptr<JsonNode> ReadWritten(const std::string& text, size_t& at) {
    std::shared_ptr<JsonNode> value;
    if (text[at] == '"') {
        ++at;
        value = MakeNode(JsonNode::Kind::String);
        value->text = ReadQuoted(text, at);
    } else if (text[at] == '[') {
        value = MakeNode(JsonNode::Kind::Array);
        ++at;
        while (text[at] == '{') {
            ++at;
            auto object = MakeNode(JsonNode::Kind::Object);
            ReadMembers(text, at, *object);
            value->items.push_back(std::move(object));
            if (text[at] == ',') ++at;
        }
        ++at;  // the closing bracket
    } else {
        const size_t end = text.find_first_of(",}]", at);
        const std::string word = text.substr(at, end - at);
        at = end;
        if (word == "true" || word == "false") {
            value = MakeNode(JsonNode::Kind::Bool);
            value->boolean = word == "true";
        } else {
            value = MakeNode(JsonNode::Kind::Number);
            value->text = word;
        }
    }
    return value;
}

// An array's Written items split into one item per object, so that items and positions
// agree again.
void Split(JsonNode& array) {
    if (array.moreObjects == 0 && array.text.empty()) return;
    std::vector<std::shared_ptr<JsonNode>> items;
    items.reserve(array.items.size() + array.moreObjects + 1);
    auto splitText = [&items](const std::string& text) {
        for (size_t at = 0; at < text.size();) {
            const size_t start = at++;  // past the opening brace
            JsonNode skipped;
            ReadMembers(text, at, skipped);
            auto one = MakeNode(JsonNode::Kind::Written);
            one->text.assign(text, start, at - start);
            items.push_back(std::move(one));
            if (at < text.size()) ++at;  // past the comma
        }
    };
    splitText(array.text);
    for (auto& item : array.items) {
        if (item->kind == JsonNode::Kind::Written) splitText(item->text);
        else items.push_back(std::move(item));
    }
    std::string().swap(array.text);
    array.items = std::move(items);
    array.moreObjects = 0;
}

// A Written node of one object read as that object: its members in nodes, in place, so that
// every handle on the node sees the object.
void Expand(JsonNode& n) {
    if (n.kind != JsonNode::Kind::Written) return;  // one object: its array was split
    JsonNode object;
    size_t at = 1;  // past the opening brace
    ReadMembers(n.text, at, object);
    n.kind = JsonNode::Kind::Object;
    std::string().swap(n.text);
    n.members = std::move(object.members);
}

// The bytes of Written text under a node: the most of a large answer, known before writing.
size_t WrittenBytes(const JsonNode& n) {
    if (n.kind == JsonNode::Kind::Written) return n.text.size();
    size_t bytes = n.kind == JsonNode::Kind::Array ? n.text.size() : 0;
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
        if (!compact && (n.moreObjects || !n.text.empty())) {  // each object on its own lines
            JsonNode copy = n;
            Split(copy);
            EmitTo(copy, compact, depth, out);
            break;
        }
        out += '[';
        out += n.text;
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
    case JsonNode::Kind::Written:
        if (compact) {
            out += n.text;
        } else {  // one object: its array was split
            JsonNode copy = n;
            Expand(copy);
            EmitTo(copy, compact, depth, out);
        }
        break;
    }
}

[[noreturn]] void NoSuchMember(const std::string& what) {
    throw RuntimeError(err::ObjectRequired, "Object required: " + what);
}

}  // namespace

bool IsPlainText(std::string_view s) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if ((w & kHigh) || AnyMayEscape(w)) return false;
    }
    for (; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80 || kMayEscape[c]) return false;
    }
    return true;
}

std::shared_ptr<JsonNode> JsonNode::DeepCopy() const {
    auto n = std::make_shared<JsonNode>();
    n->kind = kind;
    n->boolean = boolean;
    n->text = text;
    n->moreObjects = moreObjects;
    for (auto& i : items) n->items.push_back(i->DeepCopy());
    for (auto& m : members) n->members.emplace_back(m.first, m.second->DeepCopy());
    return n;
}

std::string JsonQuote(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 2);
    AppendQuoted(out, s);
    return out;
}

std::string EmitJson(const JsonNode& node, bool compact) {
    std::string out;
    // Room for the written rows and the rest (an answer's header and end marker): a large
    // answer is written once, without growing.
    if (const size_t written = WrittenBytes(node)) out.reserve(written + written / 16 + 4096);
    EmitTo(node, compact, 0, out);
    return out;
}

std::string EmitJsonAfter(const JsonObjectWriter& first, JsonNode& object, std::string_view end) {
    const std::string_view head = first.Members();
    // The common answer, its other members lists of objects written as text under plain names:
    // measured, then written at its size.
    size_t size = 1 + head.size() + 1 + end.size();
    bool written = true;
    for (const auto& [name, value] : object.members) {
        written = value->kind == JsonNode::Kind::Array && value->items.empty() && IsPlainText(name);
        if (!written) break;
        size += 6 + name.size() + value->text.size();  // ,"name":[text]
    }
    if (head.empty() && !object.members.empty()) --size;  // no comma before the first member
    if (written && object.members.size() == 1 && object.members.front().second->text.capacity() >= size) {
        // An answer of one list whose rows' text has the room for it: that text becomes the
        // answer, moved up for the head in front of it rather than copied into a new text.
        const auto& [name, value] = object.members.front();
        std::string out = std::move(value->text);
        const size_t rows = out.size(), front = size - rows - 2 - end.size();
        out.resize(size);
        std::memmove(out.data() + front, out.data(), rows);
        char* at = out.data();
        *at++ = '{';
        at = std::copy(head.begin(), head.end(), at);
        if (!head.empty()) *at++ = ',';
        *at++ = '"';
        at = std::copy(name.begin(), name.end(), at);
        std::copy_n("\":[", 3, at);
        at = out.data() + front + rows;
        *at++ = ']';
        *at++ = '}';
        std::copy(end.begin(), end.end(), at);
        return out;
    }
    if (written) {
        std::string out;
        out.reserve(size + size / 16 + 512);  // the room the general way below gives it
        out.resize(size);
        char* at = out.data();
        *at++ = '{';
        at = std::copy(head.begin(), head.end(), at);
        for (const auto& [name, value] : object.members) {
            if (at - out.data() > 1) *at++ = ',';
            *at++ = '"';
            at = std::copy(name.begin(), name.end(), at);
            at = std::copy_n("\":[", 3, at);
            at = std::copy(value->text.begin(), value->text.end(), at);
            *at++ = ']';
        }
        *at++ = '}';
        std::copy(end.begin(), end.end(), at);
        return out;
    }
    const size_t rows = WrittenBytes(object);
    std::string out;
    // The header is measured; the room beyond the written rows is for the members held as
    // nodes, short as a rule: a small answer's text stays a small block.
    out.reserve(head.size() + rows + rows / 16 + end.size() + 512);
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

std::size_t JsonNumberEnd(std::string_view text, std::size_t at, bool& integer) {
    auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at > from;
    };
    if (at < text.size() && text[at] == '-') ++at;
    if (at < text.size() && text[at] == '0') ++at;  // a leading zero stands alone
    else if (!(at < text.size() && text[at] >= '1' && text[at] <= '9') || !digits()) return std::string_view::npos;
    integer = true;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits()) return std::string_view::npos;
        integer = false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!digits()) return std::string_view::npos;
        integer = false;
    }
    return at;
}

// ---- JsonObject ----

JsonObject::JsonObject() : node_(MakeNode(JsonNode::Kind::Object)) {}

int JsonObject::Load(const std::string& text) {
    node_->members.clear();
    // Skip to the first '{': the first object of the text is read, what follows is ignored.
    size_t start = text.find('{');
    if (start == std::string::npos) return 0;
    // The members go straight into this object's node (the text's first value is an object).
    if (TreeReader(text, start).Read(*node_)) return 1;
    node_->members.clear();
    return 0;
}

std::string IndentFirstObject(const std::string& text) {
    const size_t start = text.find('{');
    if (start != std::string::npos) {
        std::string out;
        // Room for the indenting of a text of short members; pages never written cost nothing.
        out.reserve(2 * (text.size() - start) + 64);
        IndentWriter writer(out);
        if (ParseFirstValue(text, start, writer)) return out;
    }
    JsonObject tree;
    tree.EmitCompact = false;
    tree.Load(text);
    return tree.Emit();
}

int JsonObject::LoadFile(const std::string& path) {
    return Load(fs::ReadText(path));
}

// The member's node as the object holds it (no share taken); an empty pointer when none.
const std::shared_ptr<JsonNode>& JsonObject::Find(std::string_view name) const {
    static const std::shared_ptr<JsonNode> none;
    // Names of one length mostly differ in their first letter: compared whole only then.
    for (auto& m : node_->members)
        if (m.first.size() == name.size() && (name.empty() || m.first[0] == name[0]) && m.first == name)
            return m.second;
    return none;
}

std::string JsonObject::StringOf(const std::string& name) const {
    std::string spill;
    const std::string_view text = TextOf(name, spill);
    return text.data() == spill.data() ? std::move(spill) : std::string(text);
}

std::string_view JsonObject::TextOf(std::string_view name, std::string& spill) const {
    const auto& n = Find(name);
    if (!n) return {};
    return TextOfValue(*n, spill);
}

std::string_view JsonObject::TextOfValue(const JsonNode& value, std::string& spill) {
    switch (value.kind) {
    case JsonNode::Kind::String: case JsonNode::Kind::Number: return value.text;
    case JsonNode::Kind::Bool: return value.boolean ? "true" : "false";
    case JsonNode::Kind::Null: return {};
    default: return spill = EmitJson(value, true);
    }
}

int JsonObject::IntOf(const std::string& name) const {
    const auto& n = Find(name);
    if (!n) return 0;
    if (n->kind == JsonNode::Kind::Bool) return n->boolean ? 1 : 0;
    if (n->kind != JsonNode::Kind::Number && n->kind != JsonNode::Kind::String) return 0;
    return NumberToInt(n->text);
}

bool JsonObject::BoolOf(const std::string& name) const {
    const auto& n = Find(name);
    if (!n) return false;
    if (n->kind == JsonNode::Kind::Bool) return n->boolean;
    if (n->kind == JsonNode::Kind::String) return n->text == "true" || n->text == "True" || n->text == "1";
    if (n->kind == JsonNode::Kind::Number) {
        double d;
        return ParseNumber(n->text, d) && d != 0;
    }
    return false;
}

JsonArray JsonObject::ArrayOf(const std::string& name) const {
    const auto& n = Find(name);
    if (!n || n->kind != JsonNode::Kind::Array) NoSuchMember(name);
    return JsonArray(n);
}

JsonObject JsonObject::ObjectOf(const std::string& name) const {
    const auto& n = Find(name);
    if (!n || n->kind != JsonNode::Kind::Object) NoSuchMember(name);
    return JsonObject(n);
}

int JsonObject::HasMember(const std::string& name) const { return Find(name) ? 1 : 0; }

int JsonObject::Size() const { return static_cast<int>(node_->members.size()); }

std::string JsonObject::NameAt(int index) const {
    if (index < 0 || index >= Size()) return {};
    return node_->members[static_cast<size_t>(index)].first;
}

void JsonObject::AppendString(const std::string& name, const std::string& value) {
    auto n = MakeNode(JsonNode::Kind::String);
    n->text = value;
    node_->members.emplace_back(name, std::move(n));
}

void JsonObject::AppendInt(const std::string& name, long long value) {
    AppendNumber(name, std::to_string(value));
}

void JsonObject::AppendBool(const std::string& name, bool value) {
    auto n = MakeNode(JsonNode::Kind::Bool);
    n->boolean = value;
    node_->members.emplace_back(name, std::move(n));
}

void JsonObject::AppendNumber(const std::string& name, const std::string& digits) {
    auto n = MakeNode(JsonNode::Kind::Number);
    n->text = digits;
    node_->members.emplace_back(name, std::move(n));
}

// The new member's node is handed to the object and then shared once, with the handle.
JsonArray JsonObject::AppendArray(const std::string& name) {
    return JsonArray(node_->members.emplace_back(name, MakeNode(JsonNode::Kind::Array)).second);
}

JsonObject JsonObject::AppendObject(const std::string& name) {
    return JsonObject(node_->members.emplace_back(name, MakeNode(JsonNode::Kind::Object)).second);
}

void JsonObject::AddArrayCopyAt(int position, const std::string& name, const JsonArray& array) {
    auto copy = array.Node()->DeepCopy();
    auto& m = node_->members;
    if (position < 0 || position >= static_cast<int>(m.size()))
        m.emplace_back(name, copy);
    else
        m.insert(m.begin() + position, {name, copy});
}

void JsonObject::UpdateString(const std::string& name, const std::string& value) {
    for (auto& m : node_->members)
        if (m.first == name) {
            auto n = MakeNode(JsonNode::Kind::String);
            n->text = value;
            m.second = std::move(n);
            return;
        }
    AppendString(name, value);
}

std::string JsonObject::Emit() const { return EmitJson(*node_, EmitCompact); }

void JsonObject::Clear() { node_->members.clear(); }

// ---- JsonArray ----

JsonArray::JsonArray() : node_(MakeNode(JsonNode::Kind::Array)) {}

int JsonArray::Size() const {
    return static_cast<int>(node_->items.size() + node_->moreObjects + (node_->text.empty() ? 0 : 1));
}

std::shared_ptr<JsonNode> JsonArray::At(int index) const {
    if (index < 0 || index >= Size()) return nullptr;
    Split(*node_);
    return node_->items[static_cast<size_t>(index)];
}

std::string JsonArray::StringAt(int index) const {
    auto n = At(index);
    if (!n) return {};
    if (n->kind == JsonNode::Kind::String || n->kind == JsonNode::Kind::Number) return n->text;
    if (n->kind == JsonNode::Kind::Bool) return n->boolean ? "true" : "false";
    if (n->kind == JsonNode::Kind::Null) return {};
    return EmitJson(*n, true);
}

int JsonArray::IntAt(int index) const {
    auto n = At(index);
    if (!n || (n->kind != JsonNode::Kind::Number && n->kind != JsonNode::Kind::String)) return 0;
    return NumberToInt(n->text);
}

bool JsonArray::BoolAt(int index) const {
    auto n = At(index);
    return n && n->kind == JsonNode::Kind::Bool && n->boolean;
}

JsonArray JsonArray::ArrayAt(int index) const {
    auto n = At(index);
    if (!n || n->kind != JsonNode::Kind::Array) NoSuchMember("[" + std::to_string(index) + "]");
    return JsonArray(n);
}

JsonObject JsonArray::ObjectAt(int index) const {
    auto n = At(index);
    if (n) Expand(*n);
    if (!n || n->kind != JsonNode::Kind::Object) NoSuchMember("[" + std::to_string(index) + "]");
    return JsonObject(n);
}

void JsonArray::AddNodeAt(int index, std::shared_ptr<JsonNode> n) {
    auto& v = node_->items;
    if (index < 0 || index >= Size()) {
        v.push_back(std::move(n));
        return;
    }
    Split(*node_);
    v.insert(v.begin() + index, std::move(n));
}

void JsonArray::AddStringAt(int index, const std::string& value) {
    auto n = MakeNode(JsonNode::Kind::String);
    n->text = value;
    AddNodeAt(index, std::move(n));
}

void JsonArray::AddIntAt(int index, long long value) { AddNumberAt(index, std::to_string(value)); }

void JsonArray::AddBoolAt(int index, bool value) {
    auto n = MakeNode(JsonNode::Kind::Bool);
    n->boolean = value;
    AddNodeAt(index, std::move(n));
}

void JsonArray::AddNumberAt(int index, const std::string& digits) {
    auto n = MakeNode(JsonNode::Kind::Number);
    n->text = digits;
    AddNodeAt(index, std::move(n));
}

JsonArray JsonArray::AddArrayAt(int index) {
    auto n = MakeNode(JsonNode::Kind::Array);
    AddNodeAt(index, n);
    return JsonArray(n);
}

JsonObject JsonArray::AddObjectAt(int index) {
    auto n = MakeNode(JsonNode::Kind::Object);
    AddNodeAt(index, n);
    return JsonObject(n);
}

void JsonArray::AddWrittenObject(JsonObjectWriter& writer) {
    // Blocks of about a megabyte: a large answer's rows then never need one block of tens of
    // megabytes, nor copying it whole as it grows.
    constexpr size_t kBlock = 1 << 20;
    // The first block is the array's own text, while it has no items; the next ones are items.
    auto& items = node_->items;
    std::string* block = items.empty()                                  ? &node_->text
                         : items.back()->kind == JsonNode::Kind::Written ? &items.back()->text
                                                                         : nullptr;
    const bool full = block && block->size() >= kBlock;
    if (!block || full) {
        // A block after a full one is made at its size at once rather than grown by copies; a
        // first one has room for a short list's rows at once.
        items.push_back(MakeNode(JsonNode::Kind::Written));
        block = &items.back()->text;
        block->reserve(full ? kBlock + kBlock / 8 : 1024);
    } else if (block->empty())
        block->reserve(1024);
    else
        ++node_->moreObjects;
    std::string& text = *block;
    const std::string_view open = text.empty() ? "{" : ",{";
    const size_t at = text.size();
    // One resize for the object, braces and comma included, its members copied once.
    text.resize(at + open.size() + writer.used_ + 1);
    char* out = std::copy(open.begin(), open.end(), text.data() + at);
    out = std::copy(writer.data_, writer.data_ + writer.used_, out);
    *out = '}';
    writer.used_ = 0;
}

std::string JsonArray::Emit() const { return EmitJson(*node_, EmitCompact); }

// ---- JsonObjectWriter ----

JsonName::JsonName(std::string_view name) {
    AppendQuoted(text_, name);
    text_ += ':';
    size_ = text_.size();
    text_.resize((size_ + 7) / 8 * 8);
}

void JsonObjectWriter::Grow(size_t n) {
    const size_t size = std::max(2 * size_, used_ + n + 256);
    auto room = std::make_unique_for_overwrite<char[]>(size);  // only the used bytes are read
    std::char_traits<char>::copy(room.get(), data_, used_);
    more_ = std::move(room);
    data_ = more_.get();
    size_ = size;
}

struct JsonObjectWriter::Sink {
    JsonObjectWriter& writer;
    void Put(std::string_view s) { writer.Put(s); }
    void Put(char c) { writer.Put(c); }
};

void JsonObjectWriter::Name(const JsonName& name) {
    if (used_) Put(',');
    Put(name.Text());
}

void JsonObjectWriter::Name(std::string_view name) {
    if (used_) Put(',');
    Quoted(name);
    Put(':');
}

void JsonObjectWriter::Quoted(std::string_view value) {
    const size_t first = NextMayEscape(value, 0);
    if (first == value.size()) {  // most texts: one copy
        char* at = Room(value.size() + 2);
        *at = '"';
        std::char_traits<char>::copy(at + 1, value.data(), value.size());
        at[value.size() + 1] = '"';
        used_ += value.size() + 2;
        return;
    }
    Sink sink{*this};
    PutQuoted(sink, value, first);
}

void JsonObjectWriter::AppendString(const JsonName& name, std::string_view value) {
    // Most members: the comma, name and text in one piece of room, the name and the text copied
    // a word at a time (the room has a word to spare), the text checked for escapes as it is
    // copied.
    const size_t nameSize = name.size_;
    char* at = Room(nameSize + value.size() + 3 + 2 * sizeof(std::uint64_t));
    if (used_) *at++ = ',';
    for (size_t i = 0; i < nameSize; i += 8) std::memcpy(at + i, name.text_.data() + i, 8);
    at += nameSize;
    const size_t afterName = static_cast<size_t>(at - data_);
    *at++ = '"';
    const size_t size = value.size();
    size_t i = 0;
    if (size >= 8) {  // whole words, then the last eight bytes (over the word before)
        std::uint64_t w;
        for (; i + 8 <= size; i += 8) {
            std::memcpy(&w, value.data() + i, 8);
            if (AnyMayEscape(w)) break;
            std::memcpy(at + i, &w, 8);
        }
        if (i < size && i + 8 > size) {
            std::memcpy(&w, value.data() + size - 8, 8);
            if (!AnyMayEscape(w)) {
                std::memcpy(at + size - 8, &w, 8);
                i = size;
            }
        }
    } else {
        for (; i < size && !kMayEscape[static_cast<unsigned char>(value[i])]; ++i) at[i] = value[i];
    }
    if (i == size) {
        at[i] = '"';
        used_ = afterName + value.size() + 2;
        return;
    }
    used_ = afterName;
    Sink sink{*this};
    PutQuoted(sink, value, NextMayEscape(value, i));
}

void JsonObjectWriter::Int(long long value) {
    char* at = Room(24);
    used_ = static_cast<size_t>(std::to_chars(at, at + 24, value).ptr - data_);
}

void JsonObjectWriter::AppendInt(const JsonName& name, long long value) {
    Name(name);
    Int(value);
}

void JsonObjectWriter::AppendBool(const JsonName& name, bool value) {
    Name(name);
    Put(value ? std::string_view("true") : std::string_view("false"));
}

void JsonObjectWriter::AppendNumber(const JsonName& name, std::string_view digits) {
    Name(name);
    Put(digits);
}

void JsonObjectWriter::AppendWritten(std::initializer_list<std::string_view> pieces) {
    size_t size = 1;
    for (const std::string_view piece : pieces) size += piece.size();
    char* at = Room(size);
    if (used_) *at++ = ',';
    for (const std::string_view piece : pieces) at = std::copy(piece.begin(), piece.end(), at);
    used_ = static_cast<size_t>(at - data_);
}

void JsonObjectWriter::AppendString(std::string_view name, std::string_view value) {
    Name(name);
    Quoted(value);
}

void JsonObjectWriter::AppendInt(std::string_view name, long long value) {
    Name(name);
    Int(value);
}

void JsonObjectWriter::AppendBool(std::string_view name, bool value) {
    Name(name);
    Put(value ? std::string_view("true") : std::string_view("false"));
}

void JsonObjectWriter::AppendNumber(std::string_view name, std::string_view digits) {
    Name(name);
    Put(digits);
}

void JsonObjectWriter::AppendObjects(const JsonName& name, std::string_view objects) {
    Name(name);
    Put('[');
    Put(objects);
    Put(']');
}

std::string JsonObjectWriter::Text() const {
    std::string text;
    text.reserve(used_ + 2);
    text += '{';
    text.append(data_, used_);
    text += '}';
    return text;
}

void JsonObjectWriter::AppendObjectTo(std::string& list) {
    list += list.empty() ? "{" : ",{";
    list.append(data_, used_);
    list += '}';
    used_ = 0;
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
        const unsigned char c = static_cast<unsigned char>(jsonText[i]);
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        std::uint32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        bool whole = len > 1 && i + len <= jsonText.size();
        for (size_t k = 1; whole && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(jsonText[i + k]);
            whole = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // ASCII, a character the set holds, and bytes that are no UTF-8 stay as they are.
        if (!whole || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp1252::Holds(cp)) {
            const size_t take = whole ? len : 1;
            out.append(jsonText, i, take);
            i += take;
            continue;
        }
        if (cp >= 0x10000) {
            escape(0xD800 + ((cp - 0x10000) >> 10));
            escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            escape(cp);
        }
        i += len;
    }
    return out;
}

}  // namespace orv
