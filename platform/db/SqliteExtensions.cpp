#include "SqliteExtensions.h"

#include <sqlite3.h>

#include <cstdint>

#include "JetFunctions.h"

namespace orv::db {

namespace {

std::uint32_t FoldCodePoint(std::uint32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    if (cp >= 0x100 && cp <= 0x137) return cp | 1u;                        // pairs: even upper, odd lower
    if (cp >= 0x139 && cp <= 0x148) return (cp % 2 == 1) ? cp + 1 : cp;    // odd upper
    if (cp >= 0x14A && cp <= 0x177) return cp | 1u;
    if (cp == 0x178) return 0xFF;
    if (cp >= 0x179 && cp <= 0x17E) return (cp % 2 == 1) ? cp + 1 : cp;
    if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 32;          // Greek
    if (cp >= 0x410 && cp <= 0x42F) return cp + 32;                         // Cyrillic
    if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
    return cp;
}

// Decodes one UTF-8 character at p (bounded by end); invalid bytes stand for themselves.
std::uint32_t Next(const unsigned char*& p, const unsigned char* end) {
    unsigned char c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    std::uint32_t cp = extra == 3 ? (c & 0x07u) : extra == 2 ? (c & 0x0Fu) : extra == 1 ? (c & 0x1Fu) : c;
    for (int i = 0; i < extra; ++i) {
        if (p >= end || (*p & 0xC0) != 0x80) return c;
        cp = (cp << 6) | (*p++ & 0x3Fu);
    }
    return cp;
}

void Append(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int Collate(void*, int alen, const void* a, int blen, const void* b) {
    return CompareNoCase(static_cast<const char*>(a), alen, static_cast<const char*>(b), blen);
}

}  // namespace

int CompareNoCase(const char* a, int alen, const char* b, int blen) {
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    auto ea = pa + alen, eb = pb + blen;
    while (pa < ea && pb < eb) {
        if (*pa < 0x80 && *pb < 0x80) {  // the common case: plain ASCII
            unsigned x = *pa++, y = *pb++;
            if (x - 'A' < 26u) x += 32;
            if (y - 'A' < 26u) y += 32;
            if (x != y) return x < y ? -1 : 1;
            continue;
        }
        std::uint32_t x = FoldCodePoint(Next(pa, ea));
        std::uint32_t y = FoldCodePoint(Next(pb, eb));
        if (x != y) return x < y ? -1 : 1;
    }
    if (pa < ea) return 1;
    if (pb < eb) return -1;
    return 0;
}

std::string FoldCase(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    auto p = reinterpret_cast<const unsigned char*>(utf8.data());
    auto e = p + utf8.size();
    while (p < e) Append(out, FoldCodePoint(Next(p, e)));
    return out;
}

void RegisterSqliteExtensions(sqlite3* db) {
    sqlite3_create_collation(db, kTextCollation, SQLITE_UTF8, nullptr, &Collate);
    RegisterJetFunctions(db);
}

}  // namespace orv::db
