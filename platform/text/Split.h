#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orv {

// Calls fn with each part of the text between the delimiters, in order, as views into the
// text: a text without the delimiter, the empty text included, is one part; an empty delimiter
// leaves the text whole. fn may answer a bool: true ends the walk, and ForEachPart then
// answers true (whether some part was the one sought); otherwise it answers false.
template <class Fn>
bool ForEachPart(std::string_view text, std::string_view delimiter, Fn&& fn) {
    for (;;) {
        const size_t at = delimiter.empty() ? std::string_view::npos : text.find(delimiter);
        const std::string_view part = text.substr(0, at);
        if constexpr (std::is_same_v<std::invoke_result_t<Fn&, std::string_view>, bool>) {
            if (fn(part)) return true;
        } else {
            fn(part);
        }
        if (at == std::string_view::npos) return false;
        text.remove_prefix(at + delimiter.size());
    }
}

// VB's Split: the parts of the text between the delimiters, in order, as ForEachPart finds them.
inline std::vector<std::string> SplitAt(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> parts;
    ForEachPart(text, delimiter, [&parts](std::string_view part) { parts.emplace_back(part); });
    return parts;
}

}  // namespace orv
