#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// VB's Split: the parts of the text between the delimiters, in order. A text without the
// delimiter, the empty text included, is one part; an empty delimiter leaves the text whole.
inline std::vector<std::string> SplitAt(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> parts;
    if (!delimiter.empty()) {  // room for every part at once
        size_t count = 1;
        for (size_t at = text.find(delimiter); at != std::string_view::npos; at = text.find(delimiter, at + delimiter.size()))
            ++count;
        parts.reserve(count);
    }
    size_t start = 0;
    for (;;) {
        const size_t at = delimiter.empty() ? std::string_view::npos : text.find(delimiter, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

}  // namespace orv
