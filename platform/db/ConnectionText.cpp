#include "ConnectionText.h"

#include <cctype>
#include <string_view>

#include "platform/text/AsciiCase.h"

namespace orv::db {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string DataSourceOf(const std::string& text) {
    std::string_view rest(text);
    bool keyed = false;
    while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::string_view part = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        size_t eq = part.find('=');
        if (eq == std::string_view::npos) continue;
        keyed = true;
        std::string_view key = Trim(part.substr(0, eq));
        if (SameAsciiNoCase(key, "Data Source")) {
            std::string_view value = Trim(part.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
    }
    return keyed && text.find("Provider") != std::string::npos ? std::string() : text;
}

}  // namespace orv::db
