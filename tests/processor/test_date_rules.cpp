/*
 * Checks the date rules for a company file. DateRangeMessage should give the first failing check
 * in a fixed order (blank dates, company bounds, start after last, same financial year), or an
 * empty text when all pass. AddOneYear should move a date one calendar year on.
 */
#include <gtest/gtest.h>

#include "platform/Variant.h"
#include "processor/DateRules.h"

using namespace orv;

// The company file runs from 1 April 2023 to 31 March 2025 (two financial years).
TEST(DateRules, PeriodTestsInOrder) {
    // These bounds are shared by every case. The 2023 start date is the one the before-start case
    // misses by a day.
    const double cs = DateSerial(2023, 4, 1), cl = DateSerial(2025, 3, 31);
    struct Case {
        double start, last;
        // With sameYear set, 15 March to 10 April 2024 fails because it crosses 1 April. Without
        // it, the same range passes.
        bool sameYear;
        const char* message;
    } cases[] = {
        {0, 0, false, "Start Date is Blank."},
        {DateSerial(2023, 5, 1), 0, false, "Last Date is Blank."},
        {DateSerial(2023, 3, 31), DateSerial(2023, 5, 1), false, "Start Date is before Company Start Date."},
        {DateSerial(2023, 4, 1), DateSerial(2025, 4, 1), false, "Last Date is After Company Last Date."},
        {DateSerial(2023, 6, 2), DateSerial(2023, 6, 1), false, "Start Date is After Last Date."},
        {DateSerial(2023, 4, 1), DateSerial(2024, 3, 31), true, ""},
        {DateSerial(2024, 3, 15), DateSerial(2024, 4, 10), false, ""},
        {DateSerial(2024, 3, 15), DateSerial(2024, 4, 10), true, "Start & Last date must be from same financial year."},
        {DateSerial(2024, 4, 1), DateSerial(2025, 3, 31), true, ""},
    };
    // The streamed ISO dates name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(DateRangeMessage(cs, cl, c.start, c.last, c.sameYear), c.message)
            << FormatDateIso(c.start) << " " << FormatDateIso(c.last);
}

TEST(DateRules, OneYearLaterKeepsTheDayOrTakesTheMonthsLast) {
    EXPECT_EQ(AddOneYear(DateSerial(2023, 4, 1)), DateSerial(2024, 4, 1));
    // 2025 has no 29 February, so the month's last day, 28 February, is expected.
    EXPECT_EQ(AddOneYear(DateSerial(2024, 2, 29)), DateSerial(2025, 2, 28));
}
