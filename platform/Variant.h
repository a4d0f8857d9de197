#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace orv {

enum class VarType { Empty, Null, Boolean, Byte, Integer, Long, Single, Double, Currency, Date, String };

// Calendar parts of a serial date (30 Dec 1899 = 0; the fraction is the time of day).
struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// Serial day number <-> calendar. Negative serials follow VB: the whole part counts days
// before 30 Dec 1899 and the fraction's absolute value is the time of day.
double DateSerial(int year, int month, int day);
double TimeSerial(int hour, int minute, int second);
double MakeDate(const DateParts& p);
// Error 6 (Overflow) for a serial whose year no int holds, or no number.
DateParts SplitDate(double serial);
// Jet's and VB's dates: 1 Jan 100 to 31 Dec 9999, the time of day included.
bool IsJetDate(double serial);
// The serial itself when it is one of Jet's dates; error 6 (Overflow) otherwise.
double JetDate(double serial);
bool IsValidCalendarDate(int year, int month, int day);
// "yyyy-mm-dd", or "yyyy-mm-dd hh:mm:ss" when the time of day is not exactly midnight.
std::string FormatDateIso(double serial);
// Jet's SQL literal body "mm/dd/yyyy" (no hashes).
std::string FormatDateSql(double serial);
// CDate of a text: "yyyy-mm-dd" or "mm/dd/yyyy", a time of day after it allowed, or a number;
// error 13 (Type mismatch) for any other text, 6 (Overflow) for a number out of Jet's dates.
double DateOfText(std::string_view text);
double DateOnly(double serial);  // the date without its time of day
double TimeOfDay(double serial); // 0 .. <1

// Currency: fixed point, 4 decimals, held as a scaled 64-bit integer.
struct Currency {
    std::int64_t scaled = 0;  // value * 10000
    // The shortest decimal that reads back as v (never a digit more than the double holds),
    // rounded to four places, half to even. The double nearest to the type's greatest or least
    // value lies just beyond it and stands for it; anything further gives error 6 (Overflow).
    static Currency FromDouble(double v);
    // A whole number; error 6 (Overflow) beyond the type's range.
    static Currency FromWhole(std::int64_t v);
    // The double nearest to the value.
    double ToDouble() const;
    bool operator==(const Currency&) const = default;
};

// A VB value: VB's kinds, with VB's conversion rules.
class Variant {
public:
    Variant() = default;  // Empty
    Variant(bool v) : type_(VarType::Boolean), v_(v) {}
    Variant(std::int16_t v) : type_(VarType::Integer), v_(static_cast<std::int64_t>(v)) {}
    Variant(int v) : type_(VarType::Long), v_(static_cast<std::int64_t>(v)) {}
    Variant(long v) = delete;  // say which kind: Long (int) or Double
    Variant(double v) : type_(VarType::Double), v_(v) {}
    Variant(float v) : type_(VarType::Single), v_(static_cast<double>(v)) {}
    Variant(Currency v) : type_(VarType::Currency), v_(v.scaled) {}
    Variant(const char* s) : type_(VarType::String), v_(std::string(s)) {}
    Variant(std::string s) : type_(VarType::String), v_(std::move(s)) {}
    Variant(std::string_view s) : type_(VarType::String), v_(std::string(s)) {}

    static Variant Null() { Variant v; v.type_ = VarType::Null; return v; }
    static Variant Byte(std::uint8_t b) { Variant v; v.type_ = VarType::Byte; v.v_ = static_cast<std::int64_t>(b); return v; }
    static Variant Date(double serial) { Variant v; v.type_ = VarType::Date; v.v_ = serial; return v; }
    static Variant Single(float f) { return Variant(f); }
    static Variant Long(std::int32_t l) { return Variant(static_cast<int>(l)); }

    VarType Type() const { return type_; }
    bool IsNull() const { return type_ == VarType::Null; }
    bool IsEmpty() const { return type_ == VarType::Empty; }
    bool IsNumeric() const;   // VB IsNumeric: numeric kinds, or a text that reads as a number
    bool IsNumberKind() const;  // Byte, Integer, Long, Single, Double, Currency

    // VB conversions. Null raises error 94; an unconvertible value raises 13.
    std::string ToString() const;     // CStr
    double ToDouble() const;          // CDbl
    std::int32_t ToLong() const;      // CLng (rounds half to even)
    std::int16_t ToInteger() const;   // CInt
    float ToSingle() const;           // CSng
    bool ToBool() const;              // CBool
    double ToDate() const;            // CDate, as serial
    Currency ToCurrency() const;      // CCur

    // Null or Empty counted as "" (the "& ''" idiom of VB code).
    std::string ToText() const { return (IsNull() || IsEmpty()) ? std::string() : ToString(); }
    // ToText() == text, without copying a text value (table scans).
    bool TextIs(const std::string& text) const {
        return type_ == VarType::String ? RawString() == text : ToText() == text;
    }

    // The number text of the answer builder: 15 significant digits for Double, 7 for
    // Single, Currency exact, always a point, no trailing zeros.
    std::string NumberText() const;

    // Raw access for the known kind.
    double RawDouble() const { return std::get<double>(v_); }
    std::int64_t RawInt() const { return std::get<std::int64_t>(v_); }
    const std::string& RawString() const { return std::get<std::string>(v_); }
    bool RawBool() const { return std::get<bool>(v_); }

    // Equality as VB's "=" for same-kind values; numbers compare by value, texts exactly.
    bool Equals(const Variant& other) const;

private:
    VarType type_ = VarType::Empty;
    std::variant<std::monostate, bool, std::int64_t, double, std::string> v_;
};

// Number text helpers shared by the answer builder, SQL text and '&'.
std::string FormatDouble(double v, int significantDigits = 15);
// The decimal of a whole count of units of 10^-places (places up to 18): "-12.5" for -1250
// with 2 places, trailing zeros of the fraction left out, as FormatDouble writes it.
std::string FormatWholeCount(long long whole, int places);
std::string FormatCurrency(Currency c);
// Reads a plain or exponent decimal text (leading/trailing blanks allowed); false when it is no number.
bool ParseNumber(const std::string& text, double& out);

}  // namespace orv
