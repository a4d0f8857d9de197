#include "TextShape.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace orv::db {

namespace {

constexpr char kMark = '\x01';

// The characters that end a plain run, looked up by byte: a search for any of a set
// calls the library once per character, and the texts run to kilobytes.
constexpr auto kSpecial = [] {
    std::array<bool, 256> special{};
    for (unsigned char c : std::string_view("'\"[`#?\x01\0", 8)) special[c] = true;
    return special;
}();

// Where the plain run from i ends: at the next special character, or at the end.
size_t PlainRunEnd(std::string_view all, size_t i) {
    const size_t n = all.size();
    while (i < n && !kSpecial[static_cast<unsigned char>(all[i])]) ++i;
    return i;
}

// The quoted text's stand-in, '<mark>index<mark>', written at once: a statement has dozens.
void AppendMarker(std::string& text, size_t index) {
    char marker[32] = {'\'', kMark};
    char* end = std::to_chars(marker + 2, marker + sizeof marker - 2, index).ptr;
    *end++ = kMark;
    *end++ = '\'';
    text.append(marker, end);
}

}  // namespace

// The quotes, names and dates are scanned as the tokenizer reads them. Plain runs between
// them are copied whole: the texts are long and built for every request.
std::optional<TextShape> ShapeOf(const std::string& jet) {
    TextShape shape;
    // A marker is longer than the quotes it stands for (an empty text's two bytes become five
    // or six): room for a few dozen of them, so that the text is not moved as it grows.
    shape.text.reserve(jet.size() + 128);
    shape.values.reserve(8);  // room for the texts of most statements at once
    const std::string_view all(jet);
    const size_t n = all.size();
    size_t i = 0;
    while (i < n) {
        const size_t at = PlainRunEnd(all, i);
        if (at == n) {
            shape.text.append(all.substr(i));
            break;
        }
        shape.text.append(all.substr(i, at - i));
        const char c = all[at];
        if (c == kMark || c == '\0' || c == '?') return std::nullopt;
        if (c == '\'' || c == '"') {
            // Quoted texts are short and a statement has dozens: their bytes are walked once,
            // the closing quote looked for and a marker or NUL refused on the way.
            std::string& value = shape.values.emplace_back();
            size_t j = at + 1;
            for (size_t k = j;; ++k) {
                if (k == n) return std::nullopt;
                const char v = all[k];
                if (v == kMark || v == '\0') return std::nullopt;
                if (v != c) continue;
                value.append(all.data() + j, k - j);
                if (k + 1 < n && all[k + 1] == c) {  // a doubled quote stands for one
                    value += c;
                    j = ++k + 1;
                    continue;
                }
                j = k + 1;
                break;
            }
            AppendMarker(shape.text, shape.values.size() - 1);
            i = j;
        } else {  // [name], `name` or #date#
            const size_t end = all.find(c == '[' ? ']' : c, at + 1);
            if (end == std::string_view::npos) return std::nullopt;
            const std::string_view inside = all.substr(at, end + 1 - at);
            if (inside.find(kMark) != std::string_view::npos || inside.find('\0') != std::string_view::npos)
                return std::nullopt;
            shape.text.append(inside);
            i = end + 1;
        }
    }
    if (shape.values.empty()) return std::nullopt;
    return shape;
}

// Everything before a text's first quote is its shape's as well (a quoted text is the first
// thing a shape changes), whatever the quote stands in.
std::size_t LeadSize(std::string_view jet) {
    const char* begin = jet.data();
    const auto quote = static_cast<const char*>(std::memchr(begin, '\'', jet.size()));
    const size_t lead = quote ? static_cast<size_t>(quote - begin) : jet.size();
    const auto dquote = static_cast<const char*>(std::memchr(begin, '"', lead));
    return dquote ? static_cast<size_t>(dquote - begin) : lead;
}

void QuotedText::CopyTo(std::string& value) const {
    if (!doubled) {
        value.assign(written);
        return;
    }
    value.clear();
    for (size_t i = 0; i < written.size(); ++i) {
        value += written[i];
        if (written[i] == quote) ++i;  // the second of a doubled quote
    }
}

// Between the markers the shape holds the text's own bytes, read by ShapeOf at the same places
// as here: equal runs mean that ShapeOf would find the quoted texts just where they are found here.
bool MatchesShape(std::string_view shape, std::string_view text, std::vector<QuotedText>& values) {
    values.clear();
    size_t s = 0, t = 0;
    for (size_t mark; (mark = shape.find(kMark, s)) != std::string_view::npos;) {
        const size_t run = mark - 1 - s;  // up to the marker's opening quote
        if (text.size() - t <= run || std::memcmp(shape.data() + s, text.data() + t, run) != 0) return false;
        t += run;
        const char quote = text[t];
        if (quote != '\'' && quote != '"') return false;
        const size_t start = ++t;
        bool doubled = false;
        for (;; ++t) {
            if (t == text.size()) return false;
            const char c = text[t];
            if (c == quote) {
                if (t + 1 == text.size() || text[t + 1] != quote) break;
                doubled = true;
                ++t;
            } else if (c == kMark || c == '\0') {
                return false;
            }
        }
        values.push_back({text.substr(start, t - start), quote, doubled});
        ++t;
        s = mark + 1;
        while (shape[s] != kMark) ++s;  // the marker's digits
        s += 2;  // past its closing quote
    }
    return shape.size() - s == text.size() - t && std::memcmp(shape.data() + s, text.data() + t, text.size() - t) == 0;
}

bool ParametersForMarkers(const std::string& sql, std::size_t values, std::string& out, std::vector<int>& slots) {
    out.clear();
    slots.clear();
    out.reserve(sql.size());
    for (size_t i = 0;;) {
        const size_t at = sql.find(kMark, i);
        if (at == std::string::npos) {
            out.append(sql, i, std::string::npos);
            return true;
        }
        const size_t end = sql.find(kMark, at + 1);
        if (at == 0 || sql[at - 1] != '\'' || at < i + 1 || end == std::string::npos || end == at + 1 ||
            end + 1 >= sql.size() || sql[end + 1] != '\'')
            return false;
        size_t index = 0;
        for (size_t k = at + 1; k < end; ++k) {
            if (sql[k] < '0' || sql[k] > '9' || end - at > 10) return false;
            index = index * 10 + static_cast<size_t>(sql[k] - '0');
        }
        if (index >= values) return false;
        out.append(sql, i, at - 1 - i);
        out += '?';
        slots.push_back(static_cast<int>(index));
        i = end + 2;
    }
}

bool HasMarker(const std::string& text) { return text.find(kMark) != std::string::npos; }

}  // namespace orv::db
