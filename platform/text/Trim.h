#pragma once
#include <string>
#include <string_view>

namespace orv {

// VB's Trim in place: the text without leading and trailing blanks (other white space stays).
inline std::string_view TrimView(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The same as a text of its own.
inline std::string Trim(const std::string& s) { return std::string(TrimView(s)); }

}  // namespace orv
