/*
 * Implements the SQL functions that reproduce Jet's operators and built-ins, and registers them on
 * a SQLite connection. Each function reads its arguments through NumberOf, DateOf or TextOf and
 * returns Null when an operand is Null. Errors go through Fail, which sets the SQLite error to
 * OwnErrorText's message. JetStr and DateOf catch RuntimeError from the conversion helpers so that
 * it is not thrown into SQLite. Date arithmetic moves serials onto a line of seconds and back, and
 * LIKE compares case-folded characters in place with one back-up point.
 */
#include "JetFunctions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbError.h"
#include "SqliteExtensions.h"
#include "platform/Variant.h"
#include "platform/text/Cp1252.h"

namespace orv::db {

namespace {

constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

// The message from OwnErrorText carries both the number and the description, and its byte length
// is passed explicitly.
void Fail(sqlite3_context* ctx, long number, const std::string& description) {
    std::string text = OwnErrorText(number, description);
    sqlite3_result_error(ctx, text.c_str(), static_cast<int>(text.size()));
}

void FailArgument(sqlite3_context* ctx) { Fail(ctx, err::InvalidProcedureCall, "Invalid procedure call or argument"); }

// sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of the UTF-8
// form. A null pointer from SQLite gives an empty view instead of a crash.
std::string_view TextOf(sqlite3_value* v) {
    auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string_view(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, because the string is gone once the caller
// returns.
void ResultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// A number from a value as Jet converts operands: texts must read as numbers. False for Null.
bool NumberOf(sqlite3_context* ctx, sqlite3_value* v, double& out, bool& failed) {
    // Callers tell the cases apart by result and flag: false with failed false is Null, and false
    // with failed true is a type error whose result is already set.
    failed = false;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    default:
        if (ParseNumber(std::string(TextOf(v)), out)) return true;
        Fail(ctx, err::TypeMismatch, "Type mismatch");
        failed = true;
        return false;
    }
}

// Two numeric operands; false (with the result already set) when either is Null or wrong.
bool Operands(sqlite3_context* ctx, sqlite3_value** argv, double& a, double& b) {
    // A type error wins over Null. For "abc" and Null, the first call returns Null, but the second
    // then fails, so the result is Type mismatch and not Null.
    bool failed = false;
    bool hasA = NumberOf(ctx, argv[0], a, failed);
    if (failed) return false;
    bool hasB = NumberOf(ctx, argv[1], b, failed);
    if (failed) return false;
    if (!hasA || !hasB) {
        sqlite3_result_null(ctx);
        return false;
    }
    return true;
}

// ---- text ----

// A value of the kind as text; error 6 (Overflow) for a number the kind cannot hold.
std::string ValueText(sqlite3_value* v, char kind) {
    // Texts and blobs pass through unchanged whatever the kind, and only numbers are formatted by
    // kind.
    int type = sqlite3_value_type(v);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) return std::string(TextOf(v));
    double d = sqlite3_value_double(v);
    switch (kind) {
    case 'D': return Variant::Date(JetDate(d)).ToString();
    // True prints as -1, as in VB.
    case 'B': return d != 0 ? "-1" : "0";
    case 'C': return FormatCurrency(Currency::FromDouble(d));
    // The value is first narrowed to single precision and then printed with 7 significant digits.
    case 'S': return FormatDouble(static_cast<double>(Variant(d).ToSingle()), 7);
    default:
        // Other kinds print integers exactly and reals to 15 significant digits.
        if (type == SQLITE_INTEGER) return std::to_string(sqlite3_value_int64(v));
        return FormatDouble(d, 15);
    }
}

// argv[1] is the kind letter, and only its first byte counts. An empty kind becomes 'V', which
// takes the default formatting.
void JetStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string_view kind = TextOf(argv[1]);
    try {  // nothing may be thrown through SQLite
        ResultText(ctx, ValueText(argv[0], kind.empty() ? 'V' : kind[0]));
    } catch (const RuntimeError& e) {
        Fail(ctx, e.Number(), e.Description());
    }
}

// Nulls are skipped, so "a" joined with Null gives "a". The result is Null only when no argument
// is non-Null, which includes a call with no arguments.
void JetConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string out;
    bool any = false;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
        any = true;
        out += TextOf(argv[i]);
    }
    if (!any) return sqlite3_result_null(ctx);
    ResultText(ctx, out);
}

void JetChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Unlike most functions here, Chr reports a Null argument as an error instead of returning
    // Null.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return Fail(ctx, err::InvalidUseOfNull, "Invalid use of Null");
    double code = 0;
    bool failed = false;
    NumberOf(ctx, argv[0], code, failed);
    if (failed) return;
    // The negated form also rejects NaN. For example, 255.49 becomes 255, while 255.5 would round
    // up to 256 and is refused.
    if (!(code > -0.5 && code < 255.5)) return FailArgument(ctx);  // what lround takes to 0 .. 255
    long n = std::lround(code);
    // The byte is read as a Windows-1252 code and returned as UTF-8.
    ResultText(ctx, cp1252::ToUtf8(std::string(1, static_cast<char>(n))));
}

// ---- arithmetic ----

void JetDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double a, b;
    if (!Operands(ctx, argv, a, b)) return;
    // A zero divisor is an error even when the dividend is zero too, so 0/0 never yields NaN.
    if (b == 0) return Fail(ctx, err::DivisionByZero, "Division by zero");
    sqlite3_result_double(ctx, a / b);
}

// VB's \ and Mod round both operands to whole numbers first (half to even).
bool WholeOperands(sqlite3_context* ctx, sqlite3_value** argv, long long& a, long long& b) {
    double x, y;
    if (!Operands(ctx, argv, x, y)) return false;
    x = std::nearbyint(x);
    y = std::nearbyint(y);
    // Values past 9e18 would not fit a long long, so they are stopped before the cast. This also
    // keeps the dividend away from the one quotient that overflows.
    if (std::fabs(x) > 9e18 || std::fabs(y) > 9e18) {
        Fail(ctx, err::Overflow, "Overflow");
        return false;
    }
    a = static_cast<long long>(x);
    b = static_cast<long long>(y);
    // The zero test comes after rounding, so a divisor of 0.4 rounds to 0 and fails.
    if (b == 0) {
        Fail(ctx, err::DivisionByZero, "Division by zero");
        return false;
    }
    return true;
}

void JetIntDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    long long a, b;
    if (WholeOperands(ctx, argv, a, b)) sqlite3_result_int64(ctx, a / b);
}

void JetMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    long long a, b;
    if (WholeOperands(ctx, argv, a, b)) sqlite3_result_int64(ctx, a % b);
}

void JetPow(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double a, b;
    if (!Operands(ctx, argv, a, b)) return;
    double r = std::pow(a, b);
    // NaN, as from a negative base with a fractional exponent, and infinity, as from overflow or
    // zero raised to a negative power, are both reported as an invalid argument.
    if (std::isnan(r) || std::isinf(r)) return FailArgument(ctx);
    sqlite3_result_double(ctx, r);
}

void JetRound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int type = sqlite3_value_type(argv[0]);
    // A Null value gives Null, but a Null digit count is an error.
    if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
    double digits = 0;
    bool failed = false;
    if (!NumberOf(ctx, argv[1], digits, failed)) {
        if (!failed) Fail(ctx, err::InvalidUseOfNull, "Invalid use of Null");
        return;
    }
    const double whole = std::nearbyint(digits);
    // The count of decimals is rounded half to even and must fall in 0..15, the range of
    // RoundHalfEven's table of powers.
    if (!(whole >= 0 && whole <= 15)) return FailArgument(ctx);
    const int n = static_cast<int>(whole);
    // Integers come back unchanged, but only after the digit count has been checked, so a bad
    // count still fails for them.
    if (type == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
    double x = 0;
    if (!NumberOf(ctx, argv[0], x, failed)) return;
    sqlite3_result_double(ctx, RoundHalfEven(x, n));
}

// ---- dates ----

// A date as seconds on one line (VB's serials run backwards before 1899 within each day).
long long LinearSeconds(double serial) {
    // The day count comes from the first of the month plus the day, and the time of day is always
    // added. A later time on the same day therefore gives more seconds, even where serials run the
    // other way.
    DateParts p = SplitDate(serial);
    long long days = static_cast<long long>(DateSerial(p.year, p.month, 1)) + (p.day - 1);
    return days * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
}

bool FromLinearSeconds(long long secs, double& serial) {
    // Floor division keeps the remainder in 0..86399. For example, -1 second gives day -1 and rest
    // 86399, which is 23:59:59 of the day before.
    long long days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    long long rest = secs - days * 86400;
    DateParts base = SplitDate(static_cast<double>(days));
    // Only years 100..9999 are accepted, and the callers turn a refusal into an invalid argument.
    if (base.year < 100 || base.year > 9999) return false;
    base.hour = static_cast<int>(rest / 3600);
    base.minute = static_cast<int>(rest / 60 % 60);
    base.second = static_cast<int>(rest % 60);
    serial = MakeDate(base);
    return true;
}

enum class Interval { Year, Quarter, Month, Day, Week, Hour, Minute, Second, Invalid };

Interval IntervalOf(sqlite3_value* v) {
    std::string s;
    // The interval is compared without regard to case, so "YYYY" works like "yyyy". Adding with
    // "y" (day of year) or "w" (weekday) moves by days, as "d" does.
    for (char c : TextOf(v)) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "yyyy") return Interval::Year;
    if (s == "q") return Interval::Quarter;
    if (s == "m") return Interval::Month;
    if (s == "d" || s == "y" || s == "w") return Interval::Day;
    if (s == "ww") return Interval::Week;
    if (s == "h") return Interval::Hour;
    if (s == "n") return Interval::Minute;
    if (s == "s") return Interval::Second;
    return Interval::Invalid;
}

bool DateOf(sqlite3_context* ctx, sqlite3_value* v, double& serial, bool& failed) {
    failed = false;
    int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return false;
    try {  // a number or a text outside Jet's dates is an overflow
        // Numbers are checked through JetDate, while texts are parsed as dates by Variant.
        serial = type == SQLITE_INTEGER || type == SQLITE_FLOAT ? JetDate(sqlite3_value_double(v))
                                                                : Variant(std::string(TextOf(v))).ToDate();
        return true;
    } catch (const RuntimeError& e) {
        Fail(ctx, e.Number(), e.Description());
        failed = true;
        return false;
    }
}

void JetDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Interval interval = IntervalOf(argv[0]);
    if (interval == Interval::Invalid) return FailArgument(ctx);
    double count = 0, serial = 0;
    bool failed = false;
    // A Null count or date gives Null, while a type error has already set the result.
    if (!NumberOf(ctx, argv[1], count, failed)) return failed ? void() : sqlite3_result_null(ctx);
    if (!DateOf(ctx, argv[2], serial, failed)) return failed ? void() : sqlite3_result_null(ctx);
    // The bound also rejects NaN and keeps n * unit small: even 1e8 weeks is about 6e13 seconds.
    if (!(std::fabs(count) <= 1e8)) return FailArgument(ctx);
    long long n = static_cast<long long>(std::nearbyint(count));
    double result = 0;
    if (interval == Interval::Year || interval == Interval::Quarter || interval == Interval::Month) {
        long long months = interval == Interval::Year ? n * 12 : interval == Interval::Quarter ? n * 3 : n;
        DateParts p = SplitDate(serial);
        // Months are counted from year 0 and floored back into a year. For 31 Jan 2024 + 1: total
        // = 2024*12 + 0 + 1, which gives year 2024 and month 2, and the loop then lowers day 31 to
        // 29.
        long long total = static_cast<long long>(p.year) * 12 + (p.month - 1) + months;
        long long year = total >= 0 ? total / 12 : -((-total + 11) / 12);
        if (year < 100 || year > 9999) return FailArgument(ctx);
        p.year = static_cast<int>(year);
        p.month = static_cast<int>(total - year * 12) + 1;
        while (!IsValidCalendarDate(p.year, p.month, p.day)) --p.day;  // 31 Jan + 1 month: end of February
        result = MakeDate(p);
    } else {
        // Days, weeks, hours, minutes and seconds are added on the linear seconds, so the clock
        // moves forward even across serials that run backwards.
        long long unit = interval == Interval::Day ? 86400 : interval == Interval::Week ? 7 * 86400
                       : interval == Interval::Hour ? 3600 : interval == Interval::Minute ? 60 : 1;
        if (!FromLinearSeconds(LinearSeconds(serial) + n * unit, result)) return FailArgument(ctx);
    }
    sqlite3_result_double(ctx, result);
}

// This rounds toward minus infinity for a positive b. For example, FloorDiv(-1, 86400) is -1,
// whereas plain division would give 0.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void JetDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Interval interval = IntervalOf(argv[0]);
    if (interval == Interval::Invalid) return FailArgument(ctx);
    double a = 0, b = 0;
    bool failed = false;
    if (!DateOf(ctx, argv[1], a, failed)) return failed ? void() : sqlite3_result_null(ctx);
    if (!DateOf(ctx, argv[2], b, failed)) return failed ? void() : sqlite3_result_null(ctx);
    DateParts pa = SplitDate(a), pb = SplitDate(b);
    long long sa = LinearSeconds(a), sb = LinearSeconds(b);
    long long result = 0;
    switch (interval) {
    // This counts the year boundaries crossed, not whole years, so 31 Dec 2023 to 1 Jan 2024 is 1.
    // The result is negative when the second date is the earlier one.
    case Interval::Year: result = pb.year - pa.year; break;
    // Quarters are numbered from year 0. For 30 Mar to 1 Apr of the same year, months 3 and 4 fall
    // in quarters 0 and 1, which gives 1.
    case Interval::Quarter: result = (pb.year * 4 + (pb.month - 1) / 3) - (pa.year * 4 + (pa.month - 1) / 3); break;
    case Interval::Month: result = (pb.year * 12LL + pb.month) - (pa.year * 12LL + pa.month); break;
    // This counts the midnights crossed, so 23:00 to 01:00 the next day is 1.
    case Interval::Day: result = FloorDiv(sb, 86400) - FloorDiv(sa, 86400); break;
    case Interval::Week: {  // Sundays crossed; day 1 (31 Dec 1899) was a Sunday
        // Subtracting one puts every Sunday, day 1 + 7k, on a multiple of 7, so the floored
        // quotient steps up exactly on Sundays.
        result = FloorDiv(FloorDiv(sb, 86400) - 1, 7) - FloorDiv(FloorDiv(sa, 86400) - 1, 7);
        break;
    }
    case Interval::Hour: result = FloorDiv(sb, 3600) - FloorDiv(sa, 3600); break;
    case Interval::Minute: result = FloorDiv(sb, 60) - FloorDiv(sa, 60); break;
    case Interval::Second: result = sb - sa; break;
    case Interval::Invalid: break;
    }
    sqlite3_result_int64(ctx, result);
}

void JetDateValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double serial = 0;
    bool failed = false;
    if (!DateOf(ctx, argv[0], serial, failed)) return failed ? void() : sqlite3_result_null(ctx);
    // DateOnly drops the time of day from the serial.
    sqlite3_result_double(ctx, DateOnly(serial));
}

// ---- LIKE ----

// A text read as case-folded characters where it lies, without a folded copy: LIKE runs once
// for every row a list's query passes.
struct FoldedText {
    // p and end bound the unread rest. Copying a FoldedText saves a position, which is how Like
    // and MatchList back up.
    const unsigned char* p;
    const unsigned char* end;

    explicit FoldedText(std::string_view utf8)
        : p(reinterpret_cast<const unsigned char*>(utf8.data())), end(p + utf8.size()) {}
    bool AtEnd() const { return p >= end; }
    // Take decodes one UTF-8 character and returns it folded. A byte that starts no whole
    // character stands for itself.
    std::uint32_t Take() { return NextFolded(p, end); }
    std::uint32_t Peek() const {
        const unsigned char* q = p;
        return NextFolded(q, end);
    }
};

// Matches one [...] list that starts at pat (just after the '['), moving pat past its ']'.
// "[!...]" and "[^...]" match what the list does not hold, "a-z" a range; ok is false when the
// list is not closed.
bool MatchList(FoldedText& pat, std::uint32_t c, bool& ok) {
    // The negation mark is taken before the loop while first stays true, so "[!]]" matches
    // anything but ']' and "[]a]" matches ']' or 'a'.
    const bool negate = !pat.AtEnd() && (pat.Peek() == '!' || pat.Peek() == '^');
    if (negate) pat.Take();
    bool hit = false;
    for (bool first = true; !pat.AtEnd() && (pat.Peek() != ']' || first); first = false) {
        const std::uint32_t lo = pat.Take();
        FoldedText range = pat;
        // A '-' just before ']' is literal, so "[a-]" matches 'a' or '-'. Both bounds are folded,
        // so "[A-Z]" matches "q".
        if (!range.AtEnd() && range.Take() == '-' && !range.AtEnd() && range.Peek() != ']') {
            if (c >= lo && c <= range.Take()) hit = true;
            pat = range;
        } else if (c == lo) {
            hit = true;
        }
    }
    // When the pattern ends before ']', ok is false and Like gives no match at all.
    ok = !pat.AtEnd();
    if (ok) pat.Take();
    // A negated list turns a hit into a miss and a miss into a hit.
    return hit != negate;
}

// LIKE in ADO's wildcards, the ones the statements are written in: % any run of characters,
// _ one character, [...] one character of a list; * and ? stand for themselves. One pass with
// a single back-up point (the latest %), so the time grows with the product of the lengths,
// never exponentially, whatever the pattern.
bool Like(FoldedText pat, FoldedText s) {
    bool star = false;
    // For example, with "a%c" against "abc", after 'a' the % saves the pattern at 'c' and the text
    // at 'b'. 'c' fails against 'b', so the text start moves on to 'c', which matches.
    FoldedText starPat = pat, starText = s;  // just after the latest %, and where it resumes
    while (!s.AtEnd()) {
        if (!pat.AtEnd() && pat.Peek() == '%') {
            while (!pat.AtEnd() && pat.Peek() == '%') pat.Take();
            // A trailing run of % matches whatever text is left.
            if (pat.AtEnd()) return true;
            star = true;
            starPat = pat;
            starText = s;
            continue;
        }
        if (!pat.AtEnd()) {
            FoldedText next = pat, rest = s;
            const std::uint32_t p = next.Take(), c = rest.Take();
            bool matched = false;
            if (p == '_') {
                matched = true;
            } else if (p == '[') {
                bool ok = true;
                matched = MatchList(next, c, ok);
                // An unclosed list ends the match at once, without trying the back-up point.
                if (!ok) return false;
            } else {
                matched = p == c;
            }
            if (matched) {
                pat = next;
                s = rest;
                continue;
            }
        }
        // On a mismatch after a %, the % absorbs one more character, and matching restarts from
        // the pattern after it.
        if (!star) return false;
        pat = starPat;
        starText.Take();
        s = starText;
    }
    while (!pat.AtEnd() && pat.Peek() == '%') pat.Take();
    return pat.AtEnd();
}

// With two arguments, "like" replaces SQLite's LIKE operator, which passes the pattern first and
// the text second. A Null on either side gives Null.
void JetLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, Like(FoldedText(TextOf(argv[0])), FoldedText(TextOf(argv[1]))) ? 1 : 0);
}

}  // namespace

double RoundHalfEven(double value, int decimals) {
    // Zero, infinities and NaN are returned as they are.
    if (!std::isfinite(value) || value == 0) return value;
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // decimals must be 0..15, the table's range, which JetRound checks.
    double scale = kPow10[decimals];
    double scaled = value * scale;
    // At 1e15 and beyond, a double holds no fraction of the scaled value.
    if (std::fabs(scaled) >= 1e15) return value;  // no digits to drop
    double fraction = std::fabs(scaled - std::trunc(scaled));
    // Away from a tie, ordinary rounding decides, with a tolerance that grows with the magnitude.
    // For example, 2.674 * 100 = 267.4, which gives 267 / 100.
    if (std::fabs(fraction - 0.5) > 1e-6 + std::fabs(scaled) * 1e-15) return std::round(scaled) / scale;

    // Near a tie: decide on the decimal digits of the value itself.
    char buf[40];
    // For 2.675 this gives the digits 267500000000000 with exponent 0. Then keep = 3 and kept =
    // 267, the rest is exactly a half, and odd 267 becomes 268, so the result is 2.68. For 0.125
    // the exponent is -1, keep = 2 and kept = 12, and even 12 stays, giving 0.12.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));  // d.dddddddddddddde±x
    char digits[16];
    int nd = 0;
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p != '.') digits[nd++] = *p;
    int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    int keep = exponent + 1 + decimals;  // digits in front of the rounding place
    // When all 15 digits lie before the rounding place, there is nothing to drop.
    if (keep >= nd) return value;
    long long kept = 0;
    for (int i = 0; i < keep; ++i) kept = kept * 10 + (digits[i] - '0');
    int cmp = 0;  // rest against one half
    // A negative keep means the first digit lies past the rounding digit, so the rest is below one
    // half and the value rounds to 0.
    if (keep < 0) {
        cmp = -1;
    } else {
        if (digits[keep] > '5') cmp = 1;
        else if (digits[keep] < '5') cmp = -1;
        else
            for (int i = keep + 1; i < nd; ++i)
                if (digits[i] != '0') cmp = 1;
    }
    if (cmp > 0 || (cmp == 0 && (kept % 2) == 1)) ++kept;
    // The digits came from the absolute value, so the sign is restored after the division.
    double result = static_cast<double>(kept) / scale;
    return value < 0 ? -result : result;
}

void RegisterJetFunctions(sqlite3* db) {
    struct Entry { const char* name; int args; void (*fn)(sqlite3_context*, int, sqlite3_value**); };
    static constexpr Entry kEntries[] = {
        {"jet_str", 2, JetStr},          {"jet_concat", -1, JetConcat},     {"jet_chr", 1, JetChr},
        {"jet_div", 2, JetDiv},          {"jet_idiv", 2, JetIntDiv},        {"jet_mod", 2, JetMod},
        {"jet_pow", 2, JetPow},          {"jet_round", 2, JetRound},        {"jet_dateadd", 3, JetDateAdd},
        {"jet_datediff", 3, JetDateDiff}, {"jet_datevalue", 1, JetDateValue}, {"like", 2, JetLike},
    };
    for (const auto& e : kEntries) {
        // The functions are scalar, with no user data. An arity of -1 lets jet_concat take any
        // number of arguments. If one registration fails, those made before it stay in place.
        const int rc = sqlite3_create_function(db, e.name, e.args, kFlags, nullptr, e.fn, nullptr, nullptr);
        if (rc != SQLITE_OK) throw SqliteError(db, rc);
    }
}

}  // namespace orv::db
