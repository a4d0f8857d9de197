#pragma once
#include <string>

namespace orv {

// VB's Trim: the text without leading and trailing blanks (other white space stays).
inline std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace orv
