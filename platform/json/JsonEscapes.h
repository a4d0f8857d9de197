#pragma once
#include <cstddef>
#include <utility>

namespace orv {

// The characters JSON escapes with a letter after the backslash, and their letters.
inline constexpr std::pair<char, char> kJsonLetterEscapes[] = {
    {'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};

// Texts from outside may nest without end; deeper than this is refused, since the tree's
// teardown and emitting recurse once per level.
inline constexpr std::size_t kJsonMaxDepth = 512;

}  // namespace orv
