#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"
#include "platform/db/Database.h"

namespace orv {

class JsonObject;
namespace db {
class Recordset;
}

// The text of a header value (FldVl), "" meaning nothing to show. The same on every
// machine: numbers with a point and no grouping, dates day first "dd/mm/yyyy" followed
// by " hh:mm:ss" when the time is not midnight (a time on the zero day alone), texts
// without blanks at the ends and without one final CR LF, flags True/False. Zero, the
// zero date, Null, Empty and one-byte integers give "".
std::string FieldValueToText(const Variant& value);
// The part of a stored text that FieldValueToText shows.
std::string_view ShownText(std::string_view text);
// FieldValueToText of a value read in place: a stored text's part where the row holds it (until
// the row moves), another kind's text written into room.
std::string_view FieldValueText(const db::ColumnValue& value, std::string& room);

// CStr of a value read in place: a stored text as it stands (until the row moves), another
// kind's text written into room; Null fails as CStr does.
std::string_view ValueString(const db::ColumnValue& value, std::string& room);
// The same with Null as "" (the value & "").
std::string_view ValueText(const db::ColumnValue& value, std::string& room);

// "dd/mm/yyyy", "dd/mm/yyyy hh:mm:ss", or "hh:mm:ss" on the zero day.
std::string FormatDateDayFirst(double serial);

// Whether some element equals value without regard to case.
bool IsValueInArray(const std::vector<std::string>& values, const std::string& value);

// The column names of the open query, in column order.
std::vector<std::string> GetFieldNames(const db::Recordset& records);

// A percentage of a calculation row: single precision, rounded half to even to three
// places on its decimal value, as decimal text ("12.346").
std::string PercentageText(float percentage);

// A list member with nothing to list ("Calculation", "Schs", "Adjs"): an empty array.
void AppendEmpty(JsonObject& object, const std::string& name);

// Whether text occurs in list, letters compared without regard to case.
bool OccursIn(std::string_view text, std::string_view list);

}  // namespace orv
