#pragma once
#include <string>
#include <string_view>

namespace orv {

// A request's date text ("yyyy-mm-dd") as a serial date without its time; a text that is no
// date (the empty one included) is a run-time error.
double RequestDate(std::string_view text);

// The day one calendar year later (29 February becomes 28 February); serial dates.
double AddOneYear(double serial);

// The date-range rule of the period actions: "" when the period passes, else the
// message of the first test it fails. Dates are serial day numbers; 0 is the blank date.
std::string DateRangeMessage(double companyStart, double companyLast, double startDate, double lastDate,
                             bool sameYear);

}  // namespace orv
