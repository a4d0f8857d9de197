#include "PasswordMask.h"

#include <algorithm>
#include <vector>

#include "platform/json/Json.h"
#include "platform/json/JsonReader.h"
#include "platform/text/AsciiCase.h"

namespace orv {

namespace {

// A password is one in any letter case: a member the app spells otherwise may still carry it.
bool IsPasswordName(std::string_view name) { return SameAsciiNoCase(name, "password"); }

// Whether a member named password may stand in a text that the reader cannot follow: the word
// in any letter case, or an escape that may spell it.
bool MayNamePassword(std::string_view rest) {
    constexpr std::string_view kWord = "password";
    if (rest.find('\\') != std::string_view::npos) return true;
    for (std::size_t i = 0; i + kWord.size() <= rest.size(); ++i)
        if (SameAsciiNoCase(rest.substr(i, kWord.size()), kWord)) return true;
    return false;
}

}  // namespace

std::string MaskPassword(std::string_view text) {
    struct Span {
        std::size_t begin, end;
    };
    std::vector<Span> masked;
    // Where the text stops being JSON (from; the reader gave up at stop): a password may still
    // follow, which no reader finds, so the rest is masked then, as it is after a password's
    // name. A text that merely breaks off there keeps what it has.
    auto lost = [&](std::size_t from, std::size_t stop, bool password) {
        if (!password && !MayNamePassword(text.substr(std::min(stop, text.size())))) return;
        if (!masked.empty() && masked.back().begin == from) masked.back().end = text.size();
        else if (from < text.size()) masked.push_back({from, text.size()});
    };
    const std::size_t open = text.find('{');
    JsonCursor c{text, open == std::string_view::npos ? text.size() : open + 1};
    bool more = open != std::string_view::npos && c.Next() != '}';
    while (more) {
        const std::size_t nameAt = c.at_;
        JsonNode name, value;
        std::size_t stop = 0;
        if (!ReadJsonValue(text, nameAt, name, &stop) || name.kind != JsonNode::Kind::String) {
            lost(nameAt, name.kind == JsonNode::Kind::String ? stop : nameAt, false);
            break;
        }
        const bool password = IsPasswordName(name.text);
        c.at_ = stop;
        if (!c.Take(':')) {
            lost(c.at_, c.at_, password);
            break;
        }
        c.Next();
        const std::size_t valueAt = c.at_;
        const bool read = ReadJsonValue(text, valueAt, value, &stop);
        // A text that breaks off inside the password is masked from there to its end.
        if (!read) {
            lost(valueAt, stop, password);
            break;
        }
        if (password) masked.push_back({valueAt, stop});
        c.at_ = stop;
        more = c.Take(',');
        // Neither another member nor the end: the value is where the text stops being JSON.
        if (!more && !c.Take('}')) lost(valueAt, c.at_, false);
    }
    if (masked.empty()) return std::string(text);
    std::string out;
    std::size_t from = 0;
    for (const Span& m : masked) {
        out.append(text.substr(from, m.begin - from));
        out += kPasswordMask;
        from = m.end;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace orv
