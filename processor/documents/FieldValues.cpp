#include "processor/documents/FieldValues.h"

#include <cstdio>

#include "platform/db/Database.h"
#include "platform/db/JetFunctions.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Trim.h"

namespace orv {

std::string FieldValueToText(const Variant& value) {
    switch (value.Type()) {
    case VarType::Integer: case VarType::Long: case VarType::Single: case VarType::Double: case VarType::Currency:
        return value.ToDouble() == 0 ? std::string() : value.NumberText();
    case VarType::Date:
        return value.RawDouble() == 0 ? std::string() : FormatDateDayFirst(value.RawDouble());
    case VarType::String: {
        std::string text = Trim(value.RawString());
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
        return text;
    }
    case VarType::Boolean:
        return value.RawBool() ? "True" : "False";
    default:  // Null, Empty, Byte
        return {};
    }
}

std::string FormatDateDayFirst(double serial) {
    const DateParts p = SplitDate(serial);
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", p.day, p.month, p.year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0;
    if (DateOnly(serial) == 0) return time;
    return midnight ? std::string(date) : std::string(date) + " " + time;
}

bool IsValueInArray(const std::vector<std::string>& values, const std::string& value) {
    const std::string wanted = cp1252::UCase(value);
    for (const std::string& v : values)
        if (cp1252::UCase(v) == wanted) return true;
    return false;
}

std::vector<std::string> GetFieldNames(const db::Recordset& records) {
    std::vector<std::string> names;
    const int count = records.FieldCount();
    for (int i = 0; i < count; ++i) names.push_back(records.FieldName(i));
    return names;
}

std::string PercentageText(float percentage) {
    // The single's own decimal digits (7 significant) decide a tie, not its binary tail.
    double shown = 0;
    ParseNumber(Variant(percentage).NumberText(), shown);
    return Variant(db::RoundHalfEven(shown, 3)).NumberText();
}

void AppendEmpty(JsonObject& object, const std::string& name) { object.AppendArray(name); }

bool OccursIn(const std::string& text, const std::string& list) {
    return cp1252::UCase(list).find(cp1252::UCase(text)) != std::string::npos;
}

}  // namespace orv
