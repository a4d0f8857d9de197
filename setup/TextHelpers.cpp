#include "TextHelpers.h"


#include "platform/RuntimeError.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Utf8.h"

namespace orv {

std::string FixSQLQuote(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 4);
    return AppendFixedSQLQuote(out, text);
}

std::string& AppendFixedSQLQuote(std::string& sql, std::string_view text) {
    // The runs between quotes are copied whole.
    for (size_t quote; (quote = text.find('\'')) != std::string_view::npos; text.remove_prefix(quote + 1))
        sql.append(text.substr(0, quote + 1)) += '\'';
    return sql.append(text);
}

namespace {

std::string ValueText(const Variant& v) {
    switch (v.Type()) {
    case VarType::Null: throw RuntimeError(err::InvalidUseOfNull, "Invalid use of Null");
    case VarType::Boolean: return v.RawBool() ? "True" : "False";
    default: return v.IsNumberKind() ? v.NumberText() : v.ToText();
    }
}

// Placeholder names are plain ASCII: their letter case is ASCII's, whatever the locale.
bool MatchesNoCase(const std::string& text, size_t at, const std::string& what) {
    return at + what.size() <= text.size() && SameAsciiNoCase(std::string_view(text).substr(at, what.size()), what);
}

}  // namespace

std::string ReplaceParameters(const std::string& query, const std::vector<Variant>& pairs) {
    if (pairs.size() % 2 != 0) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
    std::string text = query;
    std::string out;
    for (size_t i = 0; i < pairs.size(); i += 2) {
        const std::string placeholder = "@" + pairs[i].ToText();
        const std::string value = ValueText(pairs[i + 1]);
        // One pair over the whole text, as each pair before it left it; the runs between the
        // '@' signs are copied whole (a document's queries run to kilobytes).
        out.clear();
        size_t copied = 0;
        bool replaced = false;
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
            if (!MatchesNoCase(text, at, placeholder)) {
                ++at;
                continue;
            }
            out.append(text, copied, at - copied);
            out += value;
            at += placeholder.size();
            copied = at;
            replaced = true;
        }
        if (!replaced) continue;
        out.append(text, copied, std::string::npos);
        text.swap(out);
    }
    return text;
}

namespace {

// The code-page bytes of a text, each as map gives it, in capital hex without a leading zero
// (as "%X" writes it), each digit's code moved by `by`, appended to out: one pass into room
// made once (a password from a request may be megabytes long).
template <class Map>
void AppendHexDigits(std::string& out, std::string_view bytes, int by, Map map) {
    constexpr char kHex[] = "0123456789ABCDEF";
    const size_t start = out.size();
    out.resize(start + 2 * bytes.size());
    char* at = out.data() + start;
    // The digits' codes rise from '0' to 'F': when both ends move within ASCII, so do all, and
    // nothing is checked digit by digit.
    if ('0' + by >= 0 && 'F' + by < 0x80) {
        for (const unsigned char c : bytes) {
            const unsigned char b = map(c);
            if (b >= 0x10) *at++ = static_cast<char>(kHex[b >> 4] + by);
            *at++ = static_cast<char>(kHex[b & 0xF] + by);
        }
        out.resize(at - out.data());
        return;
    }
    bool ascii = true;
    auto put = [&](char digit) {
        const int code = digit + by;
        if (code < 0 || code > 255) throw RuntimeError(err::InvalidProcedureCall, "Invalid procedure call or argument");
        *at++ = static_cast<char>(code);
        ascii = ascii && code < 0x80;
    };
    for (const unsigned char c : bytes) {
        const unsigned char b = map(c);
        if (b >= 0x10) put(kHex[b >> 4]);
        put(kHex[b & 0xF]);
    }
    out.resize(at - out.data());
    // A text that stays within ASCII is already its own UTF-8.
    if (ascii) return;
    const std::string utf8 = cp1252::ToUtf8(out.substr(start));
    out.replace(start, std::string::npos, utf8);
}

template <class Map>
std::string HexDigits(std::string_view bytes, int by, Map map) {
    std::string encoded;
    AppendHexDigits(encoded, bytes, by, map);
    return encoded;
}

}  // namespace

std::string EncodeString(std::string_view text, bool hexOnly, std::int16_t shift) {
    const auto same = [](unsigned char c) { return c; };
    const int by = hexOnly ? 0 : shift;
    // Plain ASCII (a password as a rule) is already in the 8-bit set: no converted copy.
    if (cp1252::SameInBoth(text)) return HexDigits(text, by, same);
    std::string bytes;
    bytes.reserve(text.size());
    cp1252::AppendFromUtf8(bytes, text);
    return HexDigits(bytes, by, same);
}

std::string& AppendEncodedPassword(std::string& out, std::string_view password, std::int16_t shift) {
    if (!cp1252::SameInBoth(password)) return out.append(EncodeString(cp1252::UCase(password), false, shift));
    // Plain ASCII is upper-cased as it is encoded, without an upper-case copy.
    AppendHexDigits(out, password, shift, [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c; });
    return out;
}

std::string EncodePassword(std::string_view password, std::int16_t shift) {
    std::string encoded;
    return AppendEncodedPassword(encoded, password, shift);
}

const std::string& CutLogLine(const std::string& text, std::string& cut) {
    if (text.size() <= kLogLineMax) return text;
    cut = CutLogLine(std::string(text));
    return cut;
}

std::string CutLogLine(std::string text) {
    if (text.size() <= kLogLineMax) return text;
    const std::size_t characters = Utf8Length(text);
    if (characters <= kLogLineMax) return text;
    const std::string mark = " ...[cut, " + std::to_string(characters) + " characters]";
    std::size_t keep = kLogLineMax - mark.size();  // the mark stays within the limit too
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;  // whole characters
    text.resize(keep);
    return text + mark;
}

}  // namespace orv
