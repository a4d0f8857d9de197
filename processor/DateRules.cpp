/*
 * Date helpers for the period actions: they turn request text into a serial date, shift a date by
 * one year and check a period against the company's dates.
 */
#include "processor/DateRules.h"

#include "platform/Variant.h"

namespace orv {

double RequestDate(std::string_view text) { return DateOnly(DateOfText(text)); }

double AddOneYear(double serial) {
    DateParts p = SplitDate(serial);
    p.year += 1;
    // E.g. 29 Feb 2024 gives 29 Feb 2025, which does not exist, so the result is 28 Feb 2025.
    if (p.month == 2 && p.day == 29 && !IsValidCalendarDate(p.year, 2, 29)) p.day = 28;
    return MakeDate(p);
}

std::string DateRangeMessage(double companyStart, double companyLast, double startDate, double lastDate,
                             bool sameYear) {
    if (startDate == 0) return "Start Date is Blank.";
    if (lastDate == 0) return "Last Date is Blank.";
    if (startDate < companyStart) return "Start Date is before Company Start Date.";
    if (lastDate > companyLast) return "Last Date is After Company Last Date.";
    if (startDate > lastDate) return "Start Date is After Last Date.";
    if (sameYear) {
        double secondYear = AddOneYear(companyStart);
        // E.g. a company start of 1 Apr 2023 gives 1 Apr 2024; a period from 1 Mar 2024 to 5 Apr
        // 2024 straddles that date and fails.
        if (startDate < secondYear && lastDate >= secondYear) return "Start & Last date must be from same financial year.";
    }
    return {};
}

}  // namespace orv
