#include "Variant.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "RuntimeError.h"

namespace orv {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kEpoch = DaysFromCivil(1899, 12, 30);

// White space, as VB's conversions skip it around a number or a date (VB's Trim, in
// platform/text/Trim.h, takes blanks only).
std::string_view TrimWhiteSpace(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A date's text is read as sscanf's "%<w>d" reads a number, without the format machinery a
// date costs on every request: white space skipped, then a sign and digits, w characters at
// most. False (nothing stored) where no digit comes.
bool ScanInt(std::string_view t, size_t& pos, int width, int& out) {
    size_t i = pos;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    const size_t end = std::min(t.size(), i + static_cast<size_t>(width));
    const bool negative = i < end && t[i] == '-';
    if (i < end && (t[i] == '-' || t[i] == '+')) ++i;
    if (i == end || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    int v = 0;
    for (; i < end && std::isdigit(static_cast<unsigned char>(t[i])); ++i) v = v * 10 + (t[i] - '0');
    out = negative ? -v : v;
    pos = i;
    return true;
}

// A literal character of the format: the next one must be it.
bool ScanChar(std::string_view t, size_t& pos, char c) {
    if (pos >= t.size() || t[pos] != c) return false;
    ++pos;
    return true;
}

// sscanf(t, "%4d-%2d-%2d%n") == 3, or its twin "%2d/%2d/%4d%n" with sep '/' and the widths
// swapped: a, b and c in the text's order, end after the last.
bool ScanDate(std::string_view t, char sep, int firstWidth, int lastWidth, int& a, int& b, int& c, size_t& end) {
    size_t pos = 0;
    if (!ScanInt(t, pos, firstWidth, a) || !ScanChar(t, pos, sep) || !ScanInt(t, pos, 2, b) ||
        !ScanChar(t, pos, sep) || !ScanInt(t, pos, lastWidth, c))
        return false;
    end = pos;
    return true;
}

// sscanf(t, "%2d:%2d:%2d"): how many of the three were read.
int ScanTime(std::string_view t, int& hh, int& mm, int& ss) {
    size_t pos = 0;
    if (!ScanInt(t, pos, 2, hh)) return 0;
    if (!ScanChar(t, pos, ':') || !ScanInt(t, pos, 2, mm)) return 1;
    if (!ScanChar(t, pos, ':') || !ScanInt(t, pos, 2, ss)) return 2;
    return 3;
}

[[noreturn]] void TypeMismatch() { throw RuntimeError(err::TypeMismatch, "Type mismatch"); }
[[noreturn]] void InvalidNull() { throw RuntimeError(err::InvalidUseOfNull, "Invalid use of Null"); }
[[noreturn]] void OverflowError() { throw RuntimeError(err::Overflow, "Overflow"); }

}  // namespace

bool IsValidCalendarDate(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int dim = kDays[month - 1];
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && leap) dim = 29;
    return day <= dim;
}

double DateSerial(int year, int month, int day) {
    // Month and day overflow roll over as in VB's DateSerial.
    long long y = year + (month - 1) / 12;
    int m = (month - 1) % 12;
    if (m < 0) { m += 12; --y; }
    return static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m + 1), 1) + (day - 1) - kEpoch);
}

double TimeSerial(int hour, int minute, int second) {
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

double MakeDate(const DateParts& p) {
    double days = DateSerial(p.year, p.month, p.day);
    double t = TimeSerial(p.hour, p.minute, p.second);
    return days < 0 ? days - t : days + t;
}

DateParts SplitDate(double serial) {
    // The calendar's arithmetic holds the years an int holds, some 7.8e11 days either way.
    constexpr double kDaysOfIntYears = 7.8e11;
    if (!(std::fabs(serial) < kDaysOfIntYears)) OverflowError();
    double whole = std::trunc(serial);
    const double fraction = std::fabs(serial - whole);
    long long secs = fraction == 0 ? 0 : std::llround(fraction * 86400.0);  // most dates are whole days
    long long days = static_cast<long long>(whole);
    if (secs >= 86400) {
        secs -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    DateParts p;
    CivilFromDays(days + kEpoch, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>((secs / 60) % 60);
    p.second = static_cast<int>(secs % 60);
    return p;
}

bool IsJetDate(double serial) {
    // A negative serial's fraction is a time of that day, so the first day runs down to -657434.99...
    constexpr double kBeforeFirst = -657435.0;  // 31 Dec 99
    constexpr double kAfterLast = 2958466.0;    // 1 Jan 10000
    return serial > kBeforeFirst && serial < kAfterLast;
}

double JetDate(double serial) {
    if (!IsJetDate(serial)) OverflowError();
    return serial;
}

double DateOfText(std::string_view text) {
    const std::string_view t = TrimWhiteSpace(text);
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    size_t n = 0;
    if (ScanDate(t, '-', 4, 2, y, m, d, n) || ScanDate(t, '/', 2, 4, m, d, y, n)) {
        const std::string_view rest = TrimWhiteSpace(t.substr(n));
        if (!rest.empty() && ScanTime(rest, hh, mm, ss) < 2) TypeMismatch();
    } else {
        double v;
        if (ParseNumber(std::string(t), v)) return JetDate(v);
        TypeMismatch();
    }
    if (!IsValidCalendarDate(y, m, d) || y < 100 || y > 9999 || hh > 23 || mm > 59 || ss > 59) TypeMismatch();
    return MakeDate(DateParts{y, m, d, hh, mm, ss});
}

double DateOnly(double serial) { return std::trunc(serial); }

double TimeOfDay(double serial) { return std::fabs(serial - std::trunc(serial)); }

namespace {

// Two digits of a date's part at buf.
void PutTwoDigits(char* buf, int v) {
    buf[0] = static_cast<char>('0' + v / 10);
    buf[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

std::string FormatDateIso(double serial) {
    DateParts p = SplitDate(serial);
    if (p.year >= 0 && p.year <= 9999) {  // the answers' dates, many to a ledger: digits set directly
        char buf[19];
        PutTwoDigits(buf, p.year / 100);
        PutTwoDigits(buf + 2, p.year % 100);
        buf[4] = '-';
        PutTwoDigits(buf + 5, p.month);
        buf[7] = '-';
        PutTwoDigits(buf + 8, p.day);
        if (p.hour == 0 && p.minute == 0 && p.second == 0) return std::string(buf, 10);
        buf[10] = ' ';
        PutTwoDigits(buf + 11, p.hour);
        buf[13] = ':';
        PutTwoDigits(buf + 14, p.minute);
        buf[16] = ':';
        PutTwoDigits(buf + 17, p.second);
        return std::string(buf, 19);
    }
    char buf[64];
    if (p.hour == 0 && p.minute == 0 && p.second == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                      p.minute, p.second);
    return buf;
}

std::string FormatDateSql(double serial) {
    DateParts p = SplitDate(serial);
    if (p.year >= 0 && p.year <= 9999) {  // a period's SQL holds several: digits set directly
        char buf[10];
        PutTwoDigits(buf, p.month);
        buf[2] = '/';
        PutTwoDigits(buf + 3, p.day);
        buf[5] = '/';
        PutTwoDigits(buf + 6, p.year / 100);
        PutTwoDigits(buf + 8, p.year % 100);
        return std::string(buf, 10);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.month, p.day, p.year);
    return buf;
}

namespace {

// FromDouble for any value: the shortest decimal of v, as to_chars writes it, rounded to four
// places on its digits.
Currency CurrencyOfShortestDecimal(double v) {
    if (!std::isfinite(v)) OverflowError();
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    // buf: [-]d[.ddd]e[+-]xx
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const size_t e = text.find('e');
    char digits[32];
    int n = 0;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits[n++] = text[i];
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    // The scaled value's whole part is the first exponent + 5 digits (zeros past the last).
    const int wholeDigits = exponent + 5;
    const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    // Beyond the range: the bounds themselves become doubles just beyond them (...477.625).
    auto beyond = [v]() -> Currency {
        if (v == 922337203685477.5807) return Currency{std::numeric_limits<std::int64_t>::max()};
        if (v == -922337203685477.5808) return Currency{std::numeric_limits<std::int64_t>::min()};
        OverflowError();
    };
    std::uint64_t whole = 0;
    for (int i = 0; i < wholeDigits; ++i) {
        const unsigned d = i < n ? static_cast<unsigned>(digits[i] - '0') : 0;
        if (whole > (limit - d) / 10) return beyond();
        whole = whole * 10 + d;
    }
    if (wholeDigits >= 0 && wholeDigits < n) {
        const char first = digits[wholeDigits];
        bool more = false;
        for (int i = wholeDigits + 1; i < n; ++i) more = more || digits[i] != '0';
        if (first > '5' || (first == '5' && (more || whole % 2 == 1))) {
            if (whole == limit) return beyond();
            ++whole;
        }
    }
    return Currency{negative ? static_cast<std::int64_t>(0 - whole) : static_cast<std::int64_t>(whole)};
}

}  // namespace

Currency Currency::FromDouble(double v) {
    // Most values: well inside the range, and with the product not near a half. The shortest
    // decimal lies within 0.01 of the product there (errors of v and of the product alike),
    // so it rounds to the same whole.
    const double product = v * 10000.0;
    if (std::fabs(product) < 0x1p46) {
        const double whole = std::nearbyint(product);
        if (std::fabs(product - whole) < 0.48) return Currency{static_cast<std::int64_t>(whole)};
    }
    return CurrencyOfShortestDecimal(v);
}

Currency Currency::FromWhole(std::int64_t v) {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10000;
    if (v > kLimit || v < -kLimit) OverflowError();
    return Currency{v * 10000};
}

double Currency::ToDouble() const {
    // Both exact below 2^53, and a division rounds once; beyond, the decimal is read.
    if (scaled >= -(1ll << 53) && scaled <= (1ll << 53)) return static_cast<double>(scaled) / 10000.0;
    const std::string text = FormatCurrency(*this);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

namespace {

// The text of a value that is the double nearest to a decimal of at most four places and
// fifteen digits (amounts and quantities mostly are): that decimal, which is also what
// rounding the value to fifteen significant digits gives (the value lies within half a
// unit of its last place of it, far inside half a unit of the fifteenth digit). None for
// any other value.
std::optional<std::string> ShortDecimal(double v) {
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    for (int places = 0; places <= 4; ++places) {
        const double scaled = std::nearbyint(v * kScale[places]);
        if (!(std::fabs(scaled) < 1e15)) return std::nullopt;
        if (scaled / kScale[places] != v) continue;
        return FormatWholeCount(static_cast<long long>(scaled), places);
    }
    return std::nullopt;
}

}  // namespace

std::string FormatWholeCount(long long whole, int places) {
    const unsigned long long digits = whole < 0 ? 0ull - static_cast<unsigned long long>(whole)
                                                : static_cast<unsigned long long>(whole);
    char buf[32];
    char* p = buf + sizeof buf;
    unsigned long long rest = digits;
    int written = 0;
    bool trailing = true;  // the fraction's trailing zeros are left out
    for (; written < places; ++written, rest /= 10) {
        const char d = static_cast<char>('0' + rest % 10);
        if (trailing && d == '0') continue;
        trailing = false;
        *--p = d;
    }
    if (!trailing) *--p = '.';
    do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (whole < 0) *--p = '-';
    return std::string(p, static_cast<size_t>(buf + sizeof buf - p));
}

std::string FormatDouble(double v, int significantDigits) {
    if (std::isnan(v) || std::isinf(v)) return "0";
    if (v == 0) return "0";
    if (significantDigits == 15)
        if (auto text = ShortDecimal(v)) return std::move(*text);
    // to_chars, unlike printf, never writes the locale's decimal comma.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significantDigits - 1);
    // buf: [-]d.ddddde[+-]xx; written out here without a text for each piece.
    std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    const bool neg = s.front() == '-';
    if (neg) s.remove_prefix(1);
    const size_t epos = s.find('e');
    int exp = 0;
    std::from_chars(s.data() + epos + 2, s.data() + s.size(), exp);
    if (s[epos + 1] == '-') exp = -exp;
    char digits[64];
    size_t n = 0;
    for (size_t i = 0; i < epos; ++i)
        if (s[i] != '.') digits[n++] = s[i];
    while (n > 1 && digits[n - 1] == '0') --n;
    std::string out;
    out.reserve(n + 40);
    if (neg) out += '-';
    if (exp >= 30 || exp <= -30) {
        out += digits[0];
        if (n > 1) out.append(1, '.').append(digits + 1, n - 1);
        out += exp < 0 ? "E-" : "E+";
        out += std::to_string(std::abs(exp));
    } else if (exp < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exp - 1), '0').append(digits, n);
    } else if (const size_t intLen = static_cast<size_t>(exp) + 1; n <= intLen) {
        out.append(digits, n).append(intLen - n, '0');
    } else {
        out.append(digits, intLen).append(1, '.').append(digits + intLen, n - intLen);
    }
    return out;
}

std::string FormatCurrency(Currency c) {
    std::int64_t v = c.scaled;
    bool neg = v < 0;
    std::uint64_t a = neg ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    // Written from the last digit back: the fraction without its trailing zeros, the point,
    // the whole part, the sign.
    char buf[32];
    char* p = buf + sizeof buf;
    std::uint64_t frac = a % 10000, whole = a / 10000;
    if (frac) {
        int digits = 4;
        for (; frac % 10 == 0; frac /= 10) --digits;
        for (; digits > 0; --digits, frac /= 10) *--p = static_cast<char>('0' + frac % 10);
        *--p = '.';
    }
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (neg) *--p = '-';
    return std::string(p, static_cast<size_t>(buf + sizeof buf - p));
}

bool ParseNumber(const std::string& text, double& out) {
    std::string t(TrimWhiteSpace(text));
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = b + t.size();
    bool neg = false;
    if (*b == '+' || *b == '-') {
        neg = *b == '-';
        ++b;
    }
    // Digits or a point must follow: from_chars would also take the words "nan" and "inf".
    if (b == e || !(std::isdigit(static_cast<unsigned char>(*b)) || *b == '.')) return false;
    double v = 0;
    auto r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e) return false;
    out = neg ? -v : v;
    return true;
}

bool Variant::IsNumberKind() const {
    switch (type_) {
    case VarType::Byte: case VarType::Integer: case VarType::Long: case VarType::Single:
    case VarType::Double: case VarType::Currency:
        return true;
    default:
        return false;
    }
}

bool Variant::IsNumeric() const {
    if (IsNumberKind() || type_ == VarType::Boolean || type_ == VarType::Empty) return true;
    if (type_ == VarType::String) {
        double d;
        return ParseNumber(RawString(), d);
    }
    return false;
}

std::string Variant::NumberText() const {
    switch (type_) {
    case VarType::Byte: case VarType::Integer: case VarType::Long:
        return std::to_string(RawInt());
    case VarType::Single:
        return FormatDouble(static_cast<double>(static_cast<float>(RawDouble())), 7);
    case VarType::Double:
        return FormatDouble(RawDouble(), 15);
    case VarType::Currency:
        return FormatCurrency(Currency{RawInt()});
    default:
        return FormatDouble(ToDouble(), 15);
    }
}

std::string Variant::ToString() const {
    switch (type_) {
    case VarType::Empty: return {};
    case VarType::Null: InvalidNull();
    case VarType::Boolean: return RawBool() ? "True" : "False";
    case VarType::Date: return FormatDateIso(RawDouble());
    case VarType::String: return RawString();
    default: return NumberText();
    }
}

double Variant::ToDouble() const {
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: InvalidNull();
    case VarType::Boolean: return RawBool() ? -1.0 : 0.0;
    case VarType::Byte: case VarType::Integer: case VarType::Long:
        return static_cast<double>(RawInt());
    case VarType::Currency: return Currency{RawInt()}.ToDouble();
    case VarType::Single: case VarType::Double: case VarType::Date:
        return RawDouble();
    case VarType::String: {
        double d;
        if (!ParseNumber(RawString(), d)) TypeMismatch();
        return d;
    }
    }
    TypeMismatch();
}

std::int32_t Variant::ToLong() const {
    double d = std::nearbyint(ToDouble());
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) OverflowError();
    return static_cast<std::int32_t>(d);
}

std::int16_t Variant::ToInteger() const {
    double d = std::nearbyint(ToDouble());
    if (!(d >= -32768.0 && d <= 32767.0)) OverflowError();
    return static_cast<std::int16_t>(d);
}

float Variant::ToSingle() const {
    const double d = ToDouble();
    if (std::fabs(d) > std::numeric_limits<float>::max()) OverflowError();
    return static_cast<float>(d);
}

bool Variant::ToBool() const {
    switch (type_) {
    case VarType::Null: InvalidNull();
    case VarType::Boolean: return RawBool();
    case VarType::String: {
        std::string t(TrimWhiteSpace(RawString()));
        std::string l;
        for (char c : t) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == "true") return true;
        if (l == "false") return false;
        double d;
        if (!ParseNumber(t, d)) TypeMismatch();
        return d != 0;
    }
    default:
        return ToDouble() != 0;
    }
}

double Variant::ToDate() const {
    switch (type_) {
    case VarType::Null: InvalidNull();
    case VarType::Date: return RawDouble();
    case VarType::String: return DateOfText(RawString());
    default:
        return JetDate(ToDouble());
    }
}

Currency Variant::ToCurrency() const {
    if (type_ == VarType::Currency) return Currency{RawInt()};
    return Currency::FromDouble(ToDouble());
}

bool Variant::Equals(const Variant& o) const {
    if (IsNull() || o.IsNull()) return false;
    if (type_ == VarType::String && o.type_ == VarType::String) return RawString() == o.RawString();
    if (type_ == VarType::String || o.type_ == VarType::String) {
        if (type_ == VarType::Empty || o.type_ == VarType::Empty) return ToText() == o.ToText();
        double a, b;
        const Variant& s = type_ == VarType::String ? *this : o;
        const Variant& n = type_ == VarType::String ? o : *this;
        if (!ParseNumber(s.RawString(), a)) return false;
        b = n.ToDouble();
        return a == b;
    }
    return ToDouble() == o.ToDouble();
}

}  // namespace orv
