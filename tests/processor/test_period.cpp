/*
 * Checks the processor's period arithmetic for a company year that starts on 1 April.
 * PeriodValues::For turns a company start date and a period's start and last dates into month
 * numbers and month edges. Month numbers count from the company's start, and BalanceFields and
 * AsAtLastDateLines build SQL text from these values. The file also checks how PeriodToday and
 * PeriodWeekEnd substitute dates in test mode. Last, it checks that IsCodeIn matches only a whole
 * list entry once NormalizeCode has been applied.
 */
#include <gtest/gtest.h>

#include "platform/Variant.h"
#include "processor/GroupCodes.h"
#include "processor/Period.h"

using namespace orv;

// A company whose books start on 1 April 2024.
TEST(Period, MonthValuesOfTypicalPeriods) {
    // Month numbers count from this month as 1, so February 2025 is 11 and February 2028 is 47.
    const double cs = DateSerial(2024, 4, 1);
    struct Case {
        double start, last;
        bool startIsFirst, lastIsEnd;
        int startMonthNo, firstMonthNo, lastMonthNo;
        // Expected SQL sum over the whole months from FirstMonthNo to LastMonthNo; when no whole
        // month lies between them, the sum is over 0.
        const char* balanceFields;
    } cases[] = {
        // a whole year
        {DateSerial(2024, 4, 1), DateSerial(2025, 3, 31), true, true, 1, 1, 12,
         "ROUND(SUM(ROUND(Month1Total + Month2Total + Month3Total + Month4Total + Month5Total + Month6Total + "
         "Month7Total + Month8Total + Month9Total + Month10Total + Month11Total + Month12Total, 2) ), 2)"},
        // mid-month to mid-month
        {DateSerial(2024, 5, 10), DateSerial(2024, 8, 20), false, false, 2, 3, 4,
         "ROUND(SUM(ROUND(Month3Total + Month4Total, 2) ), 2)"},
        // inside one month: no complete month
        {DateSerial(2024, 6, 10), DateSerial(2024, 6, 20), false, false, 3, 4, 2, "ROUND(SUM(ROUND(0, 2) ), 2)"},
        // one whole month
        {DateSerial(2024, 6, 1), DateSerial(2024, 6, 30), true, true, 3, 3, 3,
         "ROUND(SUM(ROUND(Month3Total, 2) ), 2)"},
        // inside the company's first month
        {DateSerial(2024, 4, 1), DateSerial(2024, 4, 15), true, false, 1, 1, 0, "ROUND(SUM(ROUND(0, 2) ), 2)"},
        // February of a common year ends on its 28th
        {DateSerial(2025, 2, 1), DateSerial(2025, 2, 28), true, true, 11, 11, 11,
         "ROUND(SUM(ROUND(Month11Total, 2) ), 2)"},
        // ... and a leap year's on its 29th
        {DateSerial(2028, 2, 1), DateSerial(2028, 2, 28), true, false, 47, 47, 46, "ROUND(SUM(ROUND(0, 2) ), 2)"},
        {DateSerial(2028, 2, 1), DateSerial(2028, 2, 29), true, true, 47, 47, 47,
         "ROUND(SUM(ROUND(Month47Total, 2) ), 2)"},
        // the year's last day, on its own
        {DateSerial(2024, 12, 31), DateSerial(2024, 12, 31), false, true, 9, 10, 9, "ROUND(SUM(ROUND(0, 2) ), 2)"},
    };
    for (const Case& c : cases) {
        // Worked case: 10 May to 20 August starts mid-month in month 2, so the first whole month
        // is 3. It ends mid-August, so the last whole month is July, month 4, which gives
        // Month3Total + Month4Total.
        PeriodValues v = PeriodValues::For(cs, c.start, c.last);
        SCOPED_TRACE(FormatDateIso(c.start) + " " + FormatDateIso(c.last));
        EXPECT_EQ(v.StartIsFirst, c.startIsFirst);
        EXPECT_EQ(v.LastIsEnd, c.lastIsEnd);
        EXPECT_EQ(v.StartMonthNo, c.startMonthNo);
        EXPECT_EQ(v.FirstMonthNo, c.firstMonthNo);
        EXPECT_EQ(v.LastMonthNo, c.lastMonthNo);
        EXPECT_EQ(v.BalanceFields(), c.balanceFields);
    }
}

TEST(Period, MonthEdgesAndTheAsAtBound) {
    // 2024 is a leap year, so the end of February falls on the 29th.
    PeriodValues v = PeriodValues::For(DateSerial(2023, 4, 1), DateSerial(2024, 2, 10), DateSerial(2024, 2, 20));
    EXPECT_EQ(v.StartMonthStart, DateSerial(2024, 2, 1));
    EXPECT_EQ(v.StartMonthEnd, DateSerial(2024, 2, 29));
    EXPECT_EQ(v.LastMonthStart, DateSerial(2024, 2, 1));
    // The as-at lines start at the 1st of LastDate's month even though StartDate is later.
    EXPECT_EQ(v.AsAtLastDateLines("L.DocumentDate"), "L.DocumentDate >= #02/01/2024# AND L.DocumentDate <= #02/20/2024# ");
    // December's end and January's start across the year's turn.
    PeriodValues turn = PeriodValues::For(DateSerial(2023, 4, 1), DateSerial(2023, 12, 31), DateSerial(2024, 1, 5));
    // Both edges must carry across the calendar year rather than wrap within 2023.
    EXPECT_EQ(turn.StartMonthEnd, DateSerial(2023, 12, 31));
    EXPECT_EQ(turn.LastMonthStart, DateSerial(2024, 1, 1));
    // MonthTerms joins the named month columns with " + " and yields "0" when the first number is
    // greater than the last.
    EXPECT_EQ(MonthTerms(2, 3, "TotalQuantity"), "Month2TotalQuantity + Month3TotalQuantity");
    EXPECT_EQ(MonthTerms(3, 2), "0");
}

TEST(Period, TestModeDatesOnlyForPeriodsEndingByMarch2005) {
    const double today = DateSerial(2026, 12, 14), week = today + 7;
    // In test mode, with a period ending by 31 March 2005, today becomes 1 January 2005 and the
    // week's end seven days later, 8 January.
    EXPECT_EQ(PeriodToday(true, DateSerial(2005, 3, 31), today), DateSerial(2005, 1, 1));
    EXPECT_EQ(PeriodWeekEnd(true, DateSerial(2005, 3, 31), week), DateSerial(2005, 1, 8));
    // A period ending one day later, on 1 April 2005, keeps the given dates, and so does test mode
    // turned off.
    EXPECT_EQ(PeriodToday(true, DateSerial(2005, 4, 1), today), today);
    EXPECT_EQ(PeriodWeekEnd(true, DateSerial(2005, 4, 1), week), week);
    EXPECT_EQ(PeriodToday(false, DateSerial(2005, 3, 31), today), today);
}

TEST(GroupCodes, OnlyAWholeEntryOfTheListMatches) {
    struct Case {
        const char* request;
        const char* list;
        bool in;
    } cases[] = {
        {"SD", "CH,BK,SD,SC", true},  {" sd ", "CH,BK,SD,SC", true}, {"CH", "CH,BK,SD,SC", true},
        {"SC", "CH,BK,SD,SC", true},  {"", "CH,BK,SD,SC", false},    {"D", "CH,BK,SD,SC", false},
        {"BK,SD", "CH,BK,SD,SC", false}, {",", "CH,BK,SD,SC", false}, {"RT", "TR,TP", false},
        {"TR", "TR,TP", true},        {"OR", "OR", true},            {"INV", "INV,CMO", true},
        {"IN", "INV,CMO", false},     {"INV,CMO", "INV,CMO", false},
    };
    // NormalizeCode trims and upper-cases the request, so " sd " matches. Matching is by whole
    // comma-separated entry, so "D", "IN", an empty code, a lone comma or a two-entry code do not
    // match.
    for (const Case& c : cases)
        EXPECT_EQ(IsCodeIn(NormalizeCode(c.request), c.list), c.in) << "'" << c.request << "' in " << c.list;
    EXPECT_EQ(NormalizeCode("  exp "), "EXP");
}
