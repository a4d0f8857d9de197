#include "SqliteExtensions.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>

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

// Jet's General order is ICU's root order at secondary strength (letters ignore case but keep
// their accents). Hyphens and apostrophes are passed over, as Windows' word sort that Jet uses
// does, so "co-op" sorts beside "coop" and "O'Neil" beside "Oneida"; when the rest is equal the
// case-folded code points decide, without those characters first and then with them, which keeps
// the order total and its equality that of CompareNoCase.
bool PassedOver(unsigned char c) { return c == '-' || c == '\''; }

struct Order {
    UCollator* collator = nullptr;
    // An ASCII character's place in the collator's order, 0 where the collator ignores it: plain
    // ASCII texts are compared on these without calling ICU.
    std::array<std::uint8_t, 128> rank{};

    Order() {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        if (U_FAILURE(status)) {
            collator = nullptr;
            return;
        }
        ucol_setStrength(collator, UCOL_SECONDARY);
        std::array<char, 128> chars;
        std::iota(chars.begin(), chars.end(), 0);
        auto cmp = [&](char x, char y) {
            UErrorCode st = U_ZERO_ERROR;
            return ucol_strcollUTF8(collator, &x, 1, &y, 1, &st);
        };
        std::stable_sort(chars.begin(), chars.end(), [&](char x, char y) { return cmp(x, y) < 0; });
        std::uint8_t next = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            UErrorCode st = U_ZERO_ERROR;
            bool ignored = ucol_strcollUTF8(collator, &chars[i], 1, "", 0, &st) == UCOL_EQUAL;
            if (!ignored && (next == 0 || cmp(chars[i - 1], chars[i]) != 0)) ++next;
            rank[static_cast<unsigned char>(chars[i])] = ignored ? 0 : next;
        }
        rank['-'] = rank['\''] = 0;
    }
};

const Order& TheOrder() {
    static const Order order;
    return order;
}

bool IsAscii(const unsigned char* p, const unsigned char* e) {
    for (; p < e; ++p)
        if (*p >= 0x80) return false;
    return true;
}

// The text without the characters the order passes over; false when it has none.
bool WithoutPassedOver(std::string_view text, std::string& out) {
    if (text.find_first_of("-'") == std::string_view::npos) return false;
    out.clear();
    for (char c : text)
        if (!PassedOver(static_cast<unsigned char>(c))) out += c;
    return true;
}

// The first level of the order: -1, 0 or 1.
int CompareLetters(const char* a, int alen, const char* b, int blen) {
    const Order& order = TheOrder();
    auto pa = reinterpret_cast<const unsigned char*>(a), ea = pa + alen;
    auto pb = reinterpret_cast<const unsigned char*>(b), eb = pb + blen;
    for (;;) {
        while (pa < ea && *pa < 0x80 && order.rank[*pa] == 0) ++pa;
        while (pb < eb && *pb < 0x80 && order.rank[*pb] == 0) ++pb;
        if (pa == ea || pb == eb) {
            if (!IsAscii(pa, ea) || !IsAscii(pb, eb)) break;
            return pa < ea ? 1 : pb < eb ? -1 : 0;
        }
        if (*pa >= 0x80 || *pb >= 0x80) break;
        if (order.rank[*pa] != order.rank[*pb]) {
            if (!IsAscii(pa, ea) || !IsAscii(pb, eb)) break;
            return order.rank[*pa] < order.rank[*pb] ? -1 : 1;
        }
        ++pa;
        ++pb;
    }
    if (!order.collator) return 0;
    std::string strippedA, strippedB;
    std::string_view ta(a, static_cast<size_t>(alen)), tb(b, static_cast<size_t>(blen));
    if (WithoutPassedOver(ta, strippedA)) ta = strippedA;
    if (WithoutPassedOver(tb, strippedB)) tb = strippedB;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(order.collator, ta.data(), static_cast<int32_t>(ta.size()), tb.data(),
                                          static_cast<int32_t>(tb.size()), &status);
    if (U_FAILURE(status)) return 0;
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int Collate(void*, int alen, const void* a, int blen, const void* b) {
    return CompareText(static_cast<const char*>(a), alen, static_cast<const char*>(b), blen);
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

int CompareText(const char* a, int alen, const char* b, int blen) {
    if (alen == blen && std::memcmp(a, b, static_cast<size_t>(alen)) == 0) return 0;
    if (int r = CompareLetters(a, alen, b, blen)) return r;
    // Equal letters: "coop" before "co-op", as in Windows' word sort, then the rest.
    std::string strippedA, strippedB;
    bool hasA = WithoutPassedOver(std::string_view(a, static_cast<size_t>(alen)), strippedA);
    bool hasB = WithoutPassedOver(std::string_view(b, static_cast<size_t>(blen)), strippedB);
    if (hasA || hasB) {
        const std::string_view ta = hasA ? std::string_view(strippedA) : std::string_view(a, static_cast<size_t>(alen));
        const std::string_view tb = hasB ? std::string_view(strippedB) : std::string_view(b, static_cast<size_t>(blen));
        if (int r = CompareNoCase(ta.data(), static_cast<int>(ta.size()), tb.data(), static_cast<int>(tb.size())))
            return r;
    }
    return CompareNoCase(a, alen, b, blen);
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
