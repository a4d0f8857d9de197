#pragma once
#include <string_view>

namespace orv {

// Letter case of the 7-bit letters only, whatever the process's locale: for names and keys
// that are plain ASCII by their nature (member names, column names, connection keys).
inline unsigned char LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

inline bool SameAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace orv
