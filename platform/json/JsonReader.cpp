#include "JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <unordered_map>

#include "../text/Utf8.h"
#include "Json.h"
#include "JsonEscapes.h"

namespace orv {

namespace {

// Whether any of eight bytes of a string literal needs a look: a control character, the quote,
// the backslash or a byte of a character beyond ASCII. A request's texts are passed eight plain
// bytes at a time: every request is read twice (its reading and the request log's mask).
bool AnyNeedsLook(std::uint64_t w) {
    using namespace bytes8;
    return (High(w) | Below(w, 0x20) | Equal(w, '"') | Equal(w, '\\')) != 0;
}

// A byte of a string literal that stands for itself and is ASCII.
bool IsPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// Reads one value into our tree. A request is read at every arrival, so this reads each
// byte once and makes a node per value and nothing else.
class TreeReader : JsonCursor {
public:
    TreeReader(std::string_view text, std::size_t at) : JsonCursor{text, at} {}

    // The value at the start into n; false when the text is no JSON there.
    bool Read(JsonNode& n) { return Value(n, 0); }
    std::size_t At() const { return at_; }

private:

    bool Value(JsonNode& n, std::size_t depth) {
        switch (Next()) {
        case '{': n.kind = JsonNode::Kind::Object; return depth < kJsonMaxDepth && Object(n, depth + 1);
        case '[': n.kind = JsonNode::Kind::Array; return depth < kJsonMaxDepth && Array(n, depth + 1);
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
            auto value = std::make_shared<JsonNode>();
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
            auto item = std::make_shared<JsonNode>();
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
            AppendUtf8(out, code);
            return true;
        }
        if (e == '/') {
            out += '/';
            return true;
        }
        for (const auto& [character, letter] : kJsonLetterEscapes)
            if (letter == e) {
                out += character;
                return true;
            }
        return false;
    }

    // A string literal at its opening quote, into out (replaced).
    bool String(std::string& out) {
        out.clear();
        ++at_;  // the quote
        for (;;) {
            // A run that needs no look is copied whole. Its plain bytes are passed eight at a
            // time, then one at a time up to the byte that stopped the eight.
            std::size_t run = at_;
            for (;;) {
                for (std::uint64_t w; run + 8 <= s_.size(); run += 8) {
                    std::memcpy(&w, s_.data() + run, 8);
                    if (AnyNeedsLook(w)) break;
                }
                while (run < s_.size() && IsPlain(static_cast<unsigned char>(s_[run]))) ++run;
                if (run >= s_.size() || static_cast<unsigned char>(s_[run]) < 0x80) break;
                const Utf8Char character = DecodeUtf8(s_, run);
                if (!character.WellFormed()) return false;
                run += character.size;
            }
            out.append(s_.substr(at_, run - at_));
            at_ = run;
            if (at_ >= s_.size()) return false;
            const char c = s_[at_++];
            if (c == '"') return true;
            if (c != '\\' || !Escape(out)) return false;
        }
    }
};

}  // namespace

bool ReadJsonValue(std::string_view text, std::size_t at, JsonNode& node, std::size_t* stop) {
    TreeReader reader(text, at);
    const bool read = reader.Read(node);
    if (stop) *stop = reader.At();
    return read;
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

}  // namespace orv
