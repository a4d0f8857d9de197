#pragma once
#include <string>

#include "platform/json/Json.h"
#include "processor/Facts.h"

namespace orv {

// What the ledger, outstanding, order and stock actions share besides the handler skeleton.

// A request's date member ("yyyy-mm-dd") as a serial date without time; a text that is no
// date (the empty one included) is a run-time error.
double RequestDate(const JsonObject& request, const char* member);

// The request's branch (or store) and then the user's list, narrowing table's column.
std::string BranchFilter(const std::string& table, const std::string& branchCode, const UserFacts& user);
std::string StoreFilter(const std::string& table, const std::string& storeCode, const UserFacts& user);

// A number as the plain decimal text of a query's constant column.
std::string SqlNumber(double value);

constexpr const char* kUnionAll = "\r\nUNION ALL \r\n";

}  // namespace orv
