#pragma once
#include <string>

#include "platform/json/Json.h"

namespace orv {

// What the ledger, outstanding, order and stock actions share besides the handler skeleton.

// A request's date member ("yyyy-mm-dd") as a serial date without time; a text that is no
// date (the empty one included) is a run-time error.
double RequestDate(const JsonObject& request, const char* member);

// A number as the plain decimal text of a query's constant column.
std::string SqlNumber(double value);

constexpr const char* kUnionAll = "\r\nUNION ALL \r\n";

}  // namespace orv
