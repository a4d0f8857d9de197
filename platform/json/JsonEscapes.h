#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

namespace orv {

// The characters JSON escapes with a letter after the backslash, and their letters.
inline constexpr std::pair<char, char> kJsonLetterEscapes[] = {
    {'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};

// Texts from outside may nest without end; deeper than this is refused, since the tree's
// teardown and emitting recurse once per level.
inline constexpr std::size_t kJsonMaxDepth = 512;

// Eight bytes of a text looked at together, as the reader and the writer pass plain runs.
// Each is nonzero when some byte is so; it may also mark bytes after the first that is, never
// miss one.
namespace bytes8 {
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
// Some byte is below n (n at most 0x80).
constexpr std::uint64_t Below(std::uint64_t w, unsigned char n) { return (w - kOnes * n) & ~w & kHigh; }
// Some byte is c.
constexpr std::uint64_t Equal(std::uint64_t w, unsigned char c) { return Below(w ^ (kOnes * c), 1); }
// Some byte has its high bit set.
constexpr std::uint64_t High(std::uint64_t w) { return w & kHigh; }
}  // namespace bytes8

}  // namespace orv
