#include "SqliteExtensions.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>

#include "platform/db/DbError.h"
#include "JetFunctions.h"
#include "platform/text/Utf8.h"

namespace orv::db {

namespace {

// Unicode's simple case folding, one character for one: a text folds to a text of its length in
// characters.
std::uint32_t FoldCodePoint(std::uint32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (cp > 0x10FFFF) return cp;  // bytes read as themselves past the code points' range
    return static_cast<std::uint32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

// Decodes one UTF-8 character at p (bounded by end); a byte that starts no whole character
// stands for itself.
std::uint32_t Next(const unsigned char*& p, const unsigned char* end) {
    // An ASCII byte is its own character: the texts compared row by row are mostly ASCII.
    if (*p < 0x80) return *p++;
    const Utf8Char c =
        DecodeUtf8(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)), 0);
    if (!c.whole) return *p++;
    p += c.size;
    return c.code;
}

// Jet's General order is ICU's root order at secondary strength (letters ignore case but keep
// their accents), on the texts case-folded as CompareNoCase folds them: ICU alone tells apart
// some characters that the folding makes one ("ſ" and "s", U+0345 and "ι"), and two texts
// that compare equal without regard to case must be equal here too. Hyphens and apostrophes
// are passed over, as Windows' word sort that Jet uses does, so "co-op" sorts beside "coop" and
// "O'Neil" beside "Oneida"; when the rest is equal the case-folded code points decide, without
// those characters first and then with them, which keeps the order total and its equality that
// of CompareNoCase.
bool PassedOver(std::uint32_t c) { return c == '-' || c == '\''; }

struct Order {
    UCollator* collator = nullptr;
    // An ASCII character's place in the collator's order, 0 where the collator ignores it: plain
    // ASCII texts are compared on these without calling ICU.
    std::array<std::uint8_t, 128> rank{};
    // A Latin letter below U+0250 that is an ASCII letter with accents to the collator ("é", "Å",
    // "ø") has that letter's rank here, and 0 otherwise (its own letter, or several, as "ß").
    std::array<std::uint8_t, 0x250> latin{};
    // Whether every contraction of the order that starts with a ranked character goes on with
    // a character outside ASCII that is not ranked (as "l·" does): then a difference between two
    // ranked characters is settled unless such a character follows right after it.
    bool contractionsAfterRankedAreForeign = false;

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
        // The primary weights (the sort key up to its first level separator) of each character.
        auto primary = [&](UChar c) {
            std::uint8_t key[64];
            int32_t n = ucol_getSortKey(collator, &c, 1, key, sizeof key);
            std::string out;
            for (int32_t i = 0; i < n && i < static_cast<int32_t>(sizeof key) && key[i] > 1; ++i)
                out += static_cast<char>(key[i]);
            return out;
        };
        std::array<std::string, 128> asciiPrimary;
        for (int c = 0; c < 128; ++c) asciiPrimary[c] = std::isalnum(c) ? primary(static_cast<UChar>(c)) : "";
        // Texts reach ICU case-folded (see CompareLetters), so a character ranks as its folded form.
        for (int cp = 0x80; cp < 0x250; ++cp) {
            const std::uint32_t folded = FoldCodePoint(static_cast<std::uint32_t>(cp));
            if (folded > 0xFFFF) continue;
            std::string p = primary(static_cast<UChar>(folded));
            for (int c = 0; c < 128 && !p.empty(); ++c)
                if (asciiPrimary[c] == p) latin[cp] = rank[c];
        }
        USet* contractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
        bool foreign = U_SUCCESS(status);
        for (int32_t i = 0; foreign && i < uset_getItemCount(contractions); ++i) {
            UChar32 first = 0, last = 0;
            UChar text[64];
            UErrorCode st = U_ZERO_ERROR;
            int32_t n = uset_getItem(contractions, i, &first, &last, text, 64, &st);
            if (U_FAILURE(st)) foreign = false;
            else if (n >= 2 && text[0] < 0x250 && (text[0] < 0x80 ? rank[text[0]] != 0 : latin[text[0]] != 0))
                foreign = text[1] >= 0x80 && (text[1] >= 0x250 || latin[text[1]] == 0);
        }
        uset_close(contractions);
        contractionsAfterRankedAreForeign = foreign;
    }
};

const Order& TheOrder() {
    static const Order order;
    return order;
}

// The rank of the character at p, moving past it; 0 for one the order ignores, -1 (without
// moving) for one whose place only ICU knows.
int RankAt(const Order& order, const unsigned char*& p, const unsigned char* e) {
    unsigned c = *p;
    if (c < 0x80) {
        ++p;
        return order.rank[c];
    }
    if (c >= 0xC2 && c <= 0xC9 && p + 1 < e && (p[1] & 0xC0) == 0x80) {
        unsigned cp = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        if (cp < order.latin.size() && order.latin[cp]) {
            p += 2;
            return order.latin[cp];
        }
    }
    return -1;
}

// The next rank that counts, 0 at the end, -1 where only ICU knows.
int NextRank(const Order& order, const unsigned char*& p, const unsigned char* e) {
    while (p < e)
        if (int r = RankAt(order, p, e)) return r;
    return 0;
}

// Whether a difference found just before p is the order's answer: no character after it can
// join it in a contraction.
bool Settled(const Order& order, const unsigned char* p, const unsigned char* e) {
    if (order.contractionsAfterRankedAreForeign) return p == e || RankAt(order, p, e) >= 0;
    while (p < e)
        if (RankAt(order, p, e) < 0) return false;
    return true;
}

// The text as ICU compares it: case-folded, without the characters the order passes over.
// Made of the folded characters alone, so texts that CompareNoCase finds equal give the same.
std::string FoldedForOrder(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const auto e = p + text.size();
    while (p < e)
        if (const std::uint32_t c = FoldCodePoint(Next(p, e)); !PassedOver(c)) AppendUtf8(out, c);
    return out;
}

// The case-folded code points of two texts compared, the characters the order passes over left
// out when skip is set.
int CompareFolded(const char* a, int alen, const char* b, int blen, bool skip) {
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    const auto ea = pa + alen, eb = pb + blen;
    // The next character that counts, false at the end.
    auto take = [skip](const unsigned char*& p, const unsigned char* e, std::uint32_t& c) {
        while (p < e) {
            if (*p < 0x80) {  // the common case: plain ASCII
                c = *p++;
                if (c - 'A' < 26u) c += 32;
            } else {
                c = FoldCodePoint(Next(p, e));
            }
            if (!skip || !PassedOver(c)) return true;
        }
        return false;
    };
    for (;;) {
        std::uint32_t x = 0, y = 0;
        const bool hasA = take(pa, ea, x), hasB = take(pb, eb, y);
        if (!hasA || !hasB) return hasA ? 1 : hasB ? -1 : 0;
        if (x != y) return x < y ? -1 : 1;
    }
}

// The first level of the order: -1, 0 or 1. Texts of ASCII and of accented ASCII letters are
// told apart on their letters' ranks (the first difference decides), and only where their
// letters are all alike, and accents might decide, or where other characters take part, does
// ICU compare them.
int CompareLetters(const char* a, int alen, const char* b, int blen) {
    const Order& order = TheOrder();
    auto pa = reinterpret_cast<const unsigned char*>(a), ea = pa + alen;
    auto pb = reinterpret_cast<const unsigned char*>(b), eb = pb + blen;
    for (;;) {  // plain ASCII, the common case
        while (pa < ea && pb < eb && *pa == *pb && *pa < 0x80) {  // the same characters rank the same
            ++pa;
            ++pb;
        }
        while (pa < ea && *pa < 0x80 && order.rank[*pa] == 0) ++pa;
        while (pb < eb && *pb < 0x80 && order.rank[*pb] == 0) ++pb;
        if (pa == ea || pb == eb) {  // the longer goes last, unless what it has left may be ignored
            if (pa == ea && pb == eb) return 0;
            if ((pa < ea ? *pa : *pb) >= 0x80) break;
            return pa < ea ? 1 : -1;
        }
        if (*pa >= 0x80 || *pb >= 0x80) break;
        if (order.rank[*pa] != order.rank[*pb]) {
            if (!Settled(order, pa + 1, ea) || !Settled(order, pb + 1, eb)) break;
            return order.rank[*pa] < order.rank[*pb] ? -1 : 1;
        }
        ++pa;
        ++pb;
    }
    for (;;) {  // the same from the first other character, with accented letters
        int x = NextRank(order, pa, ea), y = NextRank(order, pb, eb);
        if (x < 0 || y < 0 || x == y) {
            if (x == y && x > 0) continue;
            break;  // only ICU knows, or the letters are alike and the accents decide
        }
        if (!Settled(order, pa, ea) || !Settled(order, pb, eb)) break;
        return x < y ? -1 : 1;
    }
    if (!order.collator) return 0;
    const std::string ta = FoldedForOrder(std::string_view(a, static_cast<size_t>(alen)));
    const std::string tb = FoldedForOrder(std::string_view(b, static_cast<size_t>(blen)));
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

int CompareNoCase(const char* a, int alen, const char* b, int blen) { return CompareFolded(a, alen, b, blen, false); }

int CompareText(const char* a, int alen, const char* b, int blen) {
    if (alen == blen && std::memcmp(a, b, static_cast<size_t>(alen)) == 0) return 0;
    if (int r = CompareLetters(a, alen, b, blen)) return r;
    // Equal letters: "coop" before "co-op", as in Windows' word sort, then the rest.
    if (int r = CompareFolded(a, alen, b, blen, true)) return r;
    return CompareFolded(a, alen, b, blen, false);
}

std::uint32_t NextFolded(const unsigned char*& p, const unsigned char* end) { return FoldCodePoint(Next(p, end)); }

std::string FoldCase(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    auto p = reinterpret_cast<const unsigned char*>(utf8.data());
    auto e = p + utf8.size();
    while (p < e) AppendUtf8(out, FoldCodePoint(Next(p, e)));
    return out;
}

void RegisterSqliteExtensions(sqlite3* db) {
    const int rc = sqlite3_create_collation(db, kTextCollation, SQLITE_UTF8, nullptr, &Collate);
    if (rc != SQLITE_OK) throw SqliteError(db, rc);
    RegisterJetFunctions(db);
}

}  // namespace orv::db
