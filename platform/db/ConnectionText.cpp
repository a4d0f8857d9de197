#include "ConnectionText.h"

#include <algorithm>

#include "platform/text/AsciiCase.h"

namespace orv::db {

namespace {

// White space as the C locale's isspace has it, without a call per character.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Reads the value at the start of rest (after its key's '='): a quoted value up to its closing
// quote (written into unquoted, which the view returned then shows), anything else up to the
// next ';', trimmed. rest is left after the pair's ';'.
std::string_view ReadValue(std::string_view& rest, std::string& unquoted) {
    const std::string_view lead = Trim(rest.substr(0, rest.find(';')));
    if (!lead.empty() && (lead.front() == '"' || lead.front() == '\'')) {
        const char quote = lead.front();
        unquoted.clear();
        for (std::size_t i = lead.data() - rest.data() + 1; i < rest.size(); ++i) {
            if (rest[i] != quote) {
                unquoted += rest[i];
                continue;
            }
            if (i + 1 < rest.size() && rest[i + 1] == quote) {
                unquoted += quote;
                ++i;
                continue;
            }
            // Closed: what follows up to the pair's ';' is not part of the value.
            const std::size_t semi = rest.find(';', i + 1);
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            return unquoted;
        }
        // A quote never closed is read as a plain value.
    }
    const std::size_t semi = rest.find(';');
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    return lead;
}

}  // namespace

std::string JetConnectionText(std::string_view path) {
    static constexpr std::string_view kBefore = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=", kAfter = ";User ID=;Password=;";
    // One memchr per character sought: find_first_of would test every character against the set.
    const bool quoted = path.find(';') != std::string_view::npos || path.find('"') != std::string_view::npos ||
                        path.find('\'') != std::string_view::npos ||
                        (!path.empty() && (IsBlank(path.front()) || IsBlank(path.back())));
    std::string text;
    text.reserve(kBefore.size() + path.size() + kAfter.size() + (quoted ? 2 + path.size() : 0));
    text.append(kBefore);
    if (!quoted) {
        text.append(path);
    } else {
        text += '"';
        for (char c : path) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    text.append(kAfter);
    return text;
}

bool IsConnectionText(std::string_view text) {
    // A connection text starts with a key: its first '=' comes before any ';' or folder
    // separator. Anything else is a path, whatever ';' or '=' its names hold: a path from the
    // root at once, without a search through it.
    if (!text.empty() && text.front() == '/') return false;
    const std::size_t firstEq = text.find('=');
    return firstEq != std::string_view::npos &&
           std::none_of(text.begin(), text.begin() + firstEq, [](char c) { return c == ';' || c == '/' || c == '\\'; });
}

std::string DataSourceOf(const std::string& text) {
    if (!IsConnectionText(text)) return text;
    std::string_view rest(text);
    std::string unquoted;
    while (!rest.empty()) {
        const std::size_t eq = rest.find('='), semi = rest.find(';');
        if (eq == std::string_view::npos || semi < eq) {  // a part without a key
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            continue;
        }
        const std::string_view key = Trim(rest.substr(0, eq));
        rest.remove_prefix(eq + 1);
        const std::string_view value = ReadValue(rest, unquoted);
        if (SameAsciiNoCase(key, "Data Source")) return std::string(value);
    }
    return text.find("Provider") != std::string::npos ? std::string() : text;
}

}  // namespace orv::db
