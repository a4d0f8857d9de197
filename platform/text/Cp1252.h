#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv::cp1252 {

// Windows-1252 bytes -> UTF-8. The five bytes the code page leaves undefined map to the
// C1 control characters of the same number, so every byte survives a round trip.
std::string ToUtf8(const std::string& bytes);
// Whether the code page holds the character (a Unicode code point).
bool Holds(std::uint32_t codePoint);
// UTF-8 -> Windows-1252 bytes; a character the code page cannot hold becomes "?".
std::string FromUtf8(const std::string& utf8);
// The same, appended to out.
void AppendFromUtf8(std::string& out, std::string_view utf8);
// The number of bytes FromUtf8 makes of the text, without making them.
std::size_t SizeFromUtf8(std::string_view utf8);
// FromUtf8 within the text's own memory (the bytes never outnumber the text's).
void FromUtf8InPlace(std::string& text);
// Whether the text is ASCII alone, the same bytes in both sets (it needs no conversion).
bool SameInBoth(std::string_view text);
// Upper case as the 8-bit code page knows it (VB's UCase): ASCII and the accented letters
// of the code page; a character the code page cannot hold becomes "?".
std::string UCase(std::string_view utf8);

}  // namespace orv::cp1252
