/*
 * Scans, decodes, counts, encodes and validates UTF-8 bytes. IsStrictUtf8 skips each run of 7-bit
 * bytes with AsciiRunEnd, decodes the character after it with DecodeUtf8 and asks WellFormed
 * whether a strict reader takes it.
 */
#include "Utf8.h"

#include <cstring>

namespace orv {

std::size_t AsciiRunEnd(std::string_view s, std::size_t i) {
    // Eight bytes are looked at together while none has its high bit set.
    for (std::uint64_t w; i + 8 <= s.size(); i += 8) {
        // memcpy reads the eight bytes without needing alignment; a high bit in any of them breaks
        // to the byte loop, which finds the exact position.
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ULL) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

bool Utf8Char::WellFormed() const {
    static constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // whole is tested first, so kShortest is indexed only with a size from 1 to 4. The bytes C0 80
    // decode to code 0 with size 2, below 0x80, and are rejected as not the shortest form.
    return whole && code >= kShortest[size] && (code < 0xD800 || code > 0xDFFF) && code <= 0x10FFFF;
}

Utf8Char DecodeUtf8(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    Utf8Char c;
    if (lead < 0x80) c.size = 1, c.code = lead;
    else if ((lead & 0xE0) == 0xC0) c.size = 2, c.code = lead & 0x1Fu;
    else if ((lead & 0xF0) == 0xE0) c.size = 3, c.code = lead & 0x0Fu;
    else if ((lead & 0xF8) == 0xF0) c.size = 4, c.code = lead & 0x07u;
    else return c;
    // A character cut off by the end keeps its announced size with whole false, so a caller can
    // tell a truncated text from a bad byte.
    if (c.size > s.size() - at) return c;
    for (std::size_t k = 1; k < c.size; ++k) {
        const auto next = static_cast<unsigned char>(s[at + k]);
        if ((next & 0xC0) != 0x80) return c;
        c.code = c.code << 6 | (next & 0x3Fu);
    }
    c.whole = true;
    return c;
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t characters = 0;
    // Counts each byte not of the form 10xxxxxx: the two bytes C3 A9 count as one character.
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9 gives C3 (0xC0 | 3) and then A9 (0x80 | 0x29).
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsStrictUtf8(std::string_view s) {
    for (std::size_t i = AsciiRunEnd(s, 0); i < s.size(); i = AsciiRunEnd(s, i)) {
        const Utf8Char c = DecodeUtf8(s, i);
        // A truncated, overlong or out-of-range character ends the check; an empty text is strict.
        if (!c.WellFormed()) return false;
        i += c.size;
    }
    return true;
}

}  // namespace orv
