#include "Cp1252.h"

#include <cstdint>
#include <cstring>

#include "Utf8.h"

namespace orv::cp1252 {

namespace {

// Code points of bytes 0x80..0x9F.
const std::uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int ByteOf(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

}  // namespace

bool SameInBoth(std::string_view text) { return AsciiRunEnd(text, 0) == text.size(); }

std::string ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t ascii = AsciiRunEnd(bytes, i);
        out.append(bytes, i, ascii - i);
        if ((i = ascii) == bytes.size()) break;
        const unsigned char b = static_cast<unsigned char>(bytes[i++]);
        if (b < 0xA0) AppendUtf8(out, kHigh[b - 0x80]);
        else AppendUtf8(out, b);
    }
    return out;
}

bool Holds(std::uint32_t codePoint) { return ByteOf(codePoint) >= 0; }

namespace {

// Walks UTF-8 text as the code page takes it: run(p, n) gets each run of 7-bit characters,
// byte(b) each other character's byte ("?" where the code page has none). The bytes never
// outnumber the text's, so a writer may put them into the text itself, behind the walk.
template <class Run, class Byte>
void Convert(std::string_view s, Run&& run, Byte&& byte) {
    for (size_t i = 0; i < s.size();) {
        if (const size_t ascii = AsciiRunEnd(s, i); ascii > i) {  // the same in both sets: the run at once
            run(s.data() + i, ascii - i);
            i = ascii;
            continue;
        }
        const Utf8Char c = DecodeUtf8(s, i);
        if (c.size > s.size() - i) {  // cut short by the end of the text
            byte('?');
            break;
        }
        if (!c.whole) {
            byte('?');
            ++i;
            continue;
        }
        i += c.size;
        const int b = ByteOf(c.code);
        byte(b < 0 ? '?' : static_cast<char>(b));
    }
}

}  // namespace

std::string FromUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    AppendFromUtf8(out, s);
    return out;
}

void AppendFromUtf8(std::string& out, std::string_view s) {
    Convert(s, [&](const char* p, size_t n) { out.append(p, n); }, [&](char b) { out += b; });
}

std::size_t SizeFromUtf8(std::string_view utf8) {
    std::size_t size = 0;
    Convert(utf8, [&](const char*, size_t n) { size += n; }, [&](char) { ++size; });
    return size;
}

void FromUtf8InPlace(std::string& text) {
    char* const at = text.data();
    std::size_t written = 0;
    Convert(
        text,
        [&](const char* p, size_t n) {
            if (at + written != p) std::memmove(at + written, p, n);
            written += n;
        },
        [&](char b) { at[written++] = b; });
    text.resize(written);
}

std::string UCase(std::string_view utf8) {
    if (AsciiRunEnd(utf8, 0) == utf8.size()) {  // plain ASCII, the same in both sets
        std::string upper(utf8);
        for (auto& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
        return upper;
    }
    std::string bytes;
    bytes.reserve(utf8.size());
    AppendFromUtf8(bytes, utf8);
    for (auto& ch : bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 0x20);
        else if (b == 0x9A || b == 0x9C || b == 0x9E) b = static_cast<unsigned char>(b - 0x10);  // š œ ž
        else if (b == 0xFF) b = 0x9F;                                                            // ÿ
        else if (b >= 0xE0 && b <= 0xFE && b != 0xF7) b = static_cast<unsigned char>(b - 0x20);
        ch = static_cast<char>(b);
    }
    return ToUtf8(bytes);
}

}  // namespace orv::cp1252
