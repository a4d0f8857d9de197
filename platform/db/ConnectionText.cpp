#include "ConnectionText.h"

#include <cctype>

#include "platform/text/AsciiCase.h"

namespace orv::db {

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Reads the value at the start of rest (after its key's '='): a quoted value up to its closing
// quote, anything else up to the next ';', trimmed. rest is left after the pair's ';'.
std::string ReadValue(std::string_view& rest) {
    const std::string_view lead = Trim(rest.substr(0, rest.find(';')));
    if (!lead.empty() && (lead.front() == '"' || lead.front() == '\'')) {
        const char quote = lead.front();
        std::string value;
        for (std::size_t i = lead.data() - rest.data() + 1; i < rest.size(); ++i) {
            if (rest[i] != quote) {
                value += rest[i];
                continue;
            }
            if (i + 1 < rest.size() && rest[i + 1] == quote) {
                value += quote;
                ++i;
                continue;
            }
            // Closed: what follows up to the pair's ';' is not part of the value.
            const std::size_t semi = rest.find(';', i + 1);
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            return value;
        }
        // A quote never closed is read as a plain value.
    }
    const std::size_t semi = rest.find(';');
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    return std::string(lead);
}

}  // namespace

std::string JetConnectionText(std::string_view path) {
    static constexpr std::string_view kBefore = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=", kAfter = ";User ID=;Password=;";
    const bool quoted = path.find_first_of(";\"'") != std::string_view::npos ||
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
    return text.append(kAfter);
}

std::string DataSourceOf(const std::string& text) {
    // A connection text starts with a key: its first '=' comes before any ';' or folder
    // separator. Anything else is a path, whatever ';' or '=' its names hold.
    const std::size_t firstEq = text.find('=');
    if (firstEq == std::string::npos || text.find_first_of(";/\\") < firstEq) return text;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t eq = rest.find('='), semi = rest.find(';');
        if (eq == std::string_view::npos || semi < eq) {  // a part without a key
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            continue;
        }
        const std::string_view key = Trim(rest.substr(0, eq));
        rest.remove_prefix(eq + 1);
        std::string value = ReadValue(rest);
        if (SameAsciiNoCase(key, "Data Source")) return value;
    }
    return text.find("Provider") != std::string::npos ? std::string() : text;
}

}  // namespace orv::db
