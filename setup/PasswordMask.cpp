#include "PasswordMask.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "platform/text/AsciiCase.h"

namespace orv {

namespace {

constexpr size_t npos = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t SkipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// i at an opening quote; the position after the closing quote, or npos. A backslash takes
// the character after it; the runs between are searched whole, as a text may be megabytes long.
size_t SkipString(std::string_view s, size_t i) {
    size_t quote = i;  // the next quote at or after j, once searched
    for (size_t j = i + 1; j < s.size();) {
        if (quote < j && (quote = s.find('"', j)) == npos) return npos;
        const size_t escape = s.substr(0, quote).find('\\', j);
        if (escape == npos) return quote + 1;
        j = escape + 2;
    }
    return npos;
}

// The position after the value that starts at i, or npos when the text breaks off.
size_t SkipValue(std::string_view s, size_t i) {
    if (i >= s.size()) return npos;
    if (s[i] == '"') return SkipString(s, i);
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        for (size_t j = i; j < s.size(); ++j) {
            char c = s[j];
            if (c == '"') {
                j = SkipString(s, j);
                if (j == npos) return npos;
                --j;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return j + 1;
            }
        }
        return npos;
    }
    size_t j = i;
    while (j < s.size() && !IsBlank(s[j]) && s[j] != ',' && s[j] != '}' && s[j] != ']') ++j;
    return j == i ? npos : j;
}

bool IsPasswordName(std::string_view name) { return SameAsciiNoCase(name, "password"); }

// literal: a key with its quotes. A password is one in any letter case: a member the app
// spells otherwise may still carry it.
bool IsPasswordKey(std::string_view literal) {
    // Without an escape the key is the text between the quotes.
    if (literal.find('\\') == std::string_view::npos) return IsPasswordName(literal.substr(1, literal.size() - 2));
    try {
        return IsPasswordName(nlohmann::json::parse(literal).get<std::string>());
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string MaskPassword(std::string_view text) {
    struct Span { size_t begin, end; };
    std::vector<Span> masked;
    size_t i = text.find('{');
    if (i != npos) {
        i = SkipBlanks(text, i + 1);
        while (i < text.size() && text[i] == '"') {
            size_t keyEnd = SkipString(text, i);
            if (keyEnd == npos) break;
            bool password = IsPasswordKey(text.substr(i, keyEnd - i));
            i = SkipBlanks(text, keyEnd);
            if (i >= text.size() || text[i] != ':') break;
            size_t valueStart = SkipBlanks(text, i + 1);
            size_t valueEnd = SkipValue(text, valueStart);
            if (password && valueStart < text.size()) masked.push_back({valueStart, valueEnd == npos ? text.size() : valueEnd});
            if (valueEnd == npos) break;
            i = SkipBlanks(text, valueEnd);
            if (i >= text.size() || text[i] != ',') break;
            i = SkipBlanks(text, i + 1);
        }
    }
    if (masked.empty()) return std::string(text);
    std::string out;
    size_t from = 0;
    for (auto& m : masked) {
        out.append(text.substr(from, m.begin - from));
        out += kPasswordMask;
        from = m.end;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace orv
