/*
 * Turns stored column values into the texts a document answer shows, and compares names and texts
 * without regard to case. FieldValueToText is the core formatter. FieldValueText and ValueString
 * read a row's column in place and build a string in the caller's room only when the value is not
 * already text. The other helpers list a recordset's column names, round a percentage on its
 * decimal digits, and test membership or containment, trying an ASCII path before cp1252
 * upper-casing.
 */
#include "processor/documents/FieldValues.h"

#include <algorithm>
#include <cstdio>

#include "platform/db/Database.h"
#include "platform/db/sqlite/JetFunctions.h"
#include "platform/json/Json.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Trim.h"
#include "platform/text/Utf8.h"

namespace orv {

std::string_view ShownText(std::string_view text) {
    text = TrimView(text);
    if (text.ends_with("\r\n")) text.remove_suffix(2);
    return text;
}

std::string FieldValueToText(const Variant& value) {
    switch (value.Type()) {
    case VarType::Integer: case VarType::Long: case VarType::Single: case VarType::Double: case VarType::Currency:
        // A numeric zero of any of these types shows as nothing rather than "0".
        return value.ToDouble() == 0 ? std::string() : value.NumberText();
    case VarType::Date:
        // The raw serial 0 is the zero date and shows as nothing; any other serial goes to
        // FormatDateDayFirst.
        return value.RawDouble() == 0 ? std::string() : FormatDateDayFirst(value.RawDouble());
    case VarType::String:
        return std::string(ShownText(value.RawString()));
    case VarType::Boolean:
        return value.RawBool() ? "True" : "False";
    default:  // Null, Empty, Byte
        return {};
    }
}

std::string_view FieldValueText(const db::ColumnValue& value, std::string& room) {
    // A text value is trimmed without copying, so the view points into the row and lasts only as
    // long as the row does.
    if (value.type == VarType::String) return ShownText(value.text);
    return room = FieldValueToText(value.ToVariant());
}

std::string_view ValueString(const db::ColumnValue& value, std::string& room) {
    if (value.type == VarType::String) return value.text;
    return room = value.ToVariant().ToString();
}

std::string_view ValueText(const db::ColumnValue& value, std::string& room) {
    // Null gives an empty view instead of reaching ValueString.
    return value.type == VarType::Null ? std::string_view() : ValueString(value, room);
}

std::string FormatDateDayFirst(double serial) {
    const DateParts p = SplitDate(serial);
    char text[64];
    int size;
    // A serial whose date part is 0 lies on the zero day, so only the time is printed; otherwise
    // midnight drops the time part.
    if (DateOnly(serial) == 0)
        size = std::snprintf(text, sizeof text, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    else if (p.hour == 0 && p.minute == 0 && p.second == 0)
        size = std::snprintf(text, sizeof text, "%02d/%02d/%04d", p.day, p.month, p.year);
    else
        size = std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour,
                             p.minute, p.second);
    // snprintf returns the length it wrote; the longest form is 19 characters, well inside the
    // 64-byte buffer.
    return std::string(text, static_cast<std::size_t>(size));
}

// Called for every field of a document against every column of its register: the ASCII names
// are compared in place, and only the others go through UCase.
bool IsValueInArray(const std::vector<std::string>& values, const std::string& value) {
    // Checks once whether value is all ASCII, so the test inside the loop only has to scan v.
    const bool ascii = AsciiRunEnd(value) == value.size();
    std::string wanted;
    bool upper = false;
    for (const std::string& v : values) {
        if (ascii && AsciiRunEnd(v) == v.size()) {
            if (SameAsciiNoCase(v, value)) return true;
            continue;
        }
        // value is upper-cased at most once, the first time a pair is met that is not both ASCII,
        // and the result is reused for the elements after it.
        if (!upper) {
            wanted = cp1252::UCase(value);
            upper = true;
        }
        if (cp1252::UCase(v) == wanted) return true;
    }
    return false;
}

std::vector<std::string> GetFieldNames(const db::Recordset& records) {
    std::vector<std::string> names;
    const int count = records.FieldCount();
    // Names are collected in index order 0 to FieldCount-1; an empty recordset gives an empty
    // vector.
    for (int i = 0; i < count; ++i) names.push_back(records.FieldName(i));
    return names;
}

std::string PercentageText(float percentage) {
    // The single's own decimal digits (7 significant) decide a tie, not its binary tail.
    double shown = 0;
    // Example: 12.3455f is not exact in binary, but its text "12.3455" is parsed back and rounds
    // half to even on 5 to give 12.346.
    ParseNumber(Variant(percentage).NumberText(), shown);
    return Variant(db::RoundHalfEven(shown, 3)).NumberText();
}

void AppendEmpty(JsonObject& object, const std::string& name) { object.AppendArray(name); }

// Asked of every calculation line: plain ASCII is searched in place, only other texts go
// through UCase.
bool OccursIn(std::string_view text, std::string_view list) {
    // When cp1252::SameInBoth holds for both texts, letters are folded with LowerAscii alone and
    // searched in place, without copies.
    if (cp1252::SameInBoth(text) && cp1252::SameInBoth(list)) {
        // std::search returns list.begin() for an empty text, which equals end() only when list is
        // also empty, so the text.empty() term makes an empty text count as found there too.
        return std::search(list.begin(), list.end(), text.begin(), text.end(),
                           [](char a, char b) {
                               return LowerAscii(static_cast<unsigned char>(a)) ==
                                      LowerAscii(static_cast<unsigned char>(b));
                           }) != list.end() ||
               text.empty();
    }
    // Otherwise both are copied and upper-cased in cp1252 before searching; an empty text is found
    // at position 0.
    return cp1252::UCase(std::string(list)).find(cp1252::UCase(std::string(text))) != std::string::npos;
}

}  // namespace orv
