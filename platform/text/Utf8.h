#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// Where the run of 7-bit characters that starts at text[from] ends (text.size() when it runs to
// the end). Texts are mostly such runs, the same bytes in UTF-8 and Windows-1252.
std::size_t AsciiRunEnd(std::string_view text, std::size_t from = 0);

// One UTF-8 character as its bytes give it.
struct Utf8Char {
    std::uint32_t code = 0;  // its code point, when whole
    std::size_t size = 0;    // the bytes its first byte announces: 1 to 4; 0 for a byte that starts none
    bool whole = false;      // all its bytes are there and are continuation bytes
    // Whole and in UTF-8's one form: the shortest, no surrogate, nothing beyond U+10FFFF.
    bool WellFormed() const;
};

// The character whose first byte is text[at] (at < text.size()). The code point is read from the
// bytes' pattern alone; WellFormed tells whether a strict reader takes it.
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// The characters of a UTF-8 text: its bytes that do not continue a character.
std::size_t Utf8Length(std::string_view text);

// Appends the UTF-8 bytes of a code point (at most U+10FFFF).
void AppendUtf8(std::string& out, std::uint32_t code);

// Whether the text is UTF-8 as a JSON reader accepts it: every character well formed.
bool IsStrictUtf8(std::string_view text);

}  // namespace orv
