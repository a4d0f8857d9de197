/*
 * Turns serial day numbers into the month-column numbers and SQL text that period queries use.
 * PeriodValues::For splits the company start and the period dates once and derives every month
 * bound and number from those parts. BalanceFields and AsAtLastDateLines then render those values
 * as SQL, using MonthTerms and SqlDate. PeriodToday and PeriodWeekEnd swap in fixed dates in test
 * mode.
 */
#include "processor/Period.h"

#include <charconv>
#include <string_view>

#include "platform/Variant.h"
#include "setup/Clock.h"
#include "setup/clsSetup.h"

namespace orv {

namespace {

// Calendar months from from's month to to's month.
int MonthsBetween(const DateParts& from, const DateParts& to) {
    // Example: from April 2004 to March 2005 gives (2005*12+3) - (2004*12+4) = 11, so MonthNo
    // gives 12.
    return (to.year * 12 + to.month) - (from.year * 12 + from.month);
}

// The end of the test company's year and the days test mode puts in place of today.
const double kTestYearEnd = DateSerial(2005, 3, 31);
const double kTestToday = DateSerial(2005, 1, 1);
const double kTestWeekEnd = DateSerial(2005, 1, 8);

}  // namespace

std::string SqlDate(double day) {
    std::string text = FormatDateSql(day);
    text.insert(text.begin(), '#');
    text.push_back('#');
    return text;
}

double SystemToday(const clsSetup* setup) { return DateOnly(setup ? setup->Now() : SystemClock().Now()); }

int MonthNo(double companyStart, double day) { return MonthsBetween(SplitDate(companyStart), SplitDate(day)) + 1; }

std::string MonthTerms(int first, int last, const char* suffix) {
    // "0" keeps the sum valid SQL when the period covers no whole month.
    if (first > last) return "0";
    // Appended in place: a year's terms are a dozen, in every period query.
    const std::string_view tail(suffix);
    std::string text;
    text.reserve(static_cast<size_t>(last - first + 1) * (tail.size() + 11));
    char number[12];
    for (int n = first; n <= last; ++n) {
        if (n > first) text += " + ";
        text += "Month";
        // to_chars writes digits with no terminator, so the append runs from number to the
        // returned end; 12 chars hold any int.
        text.append(number, std::to_chars(number, number + sizeof number, n).ptr);
        text += tail;
    }
    return text;
}

PeriodValues PeriodValues::For(double companyStart, double startDate, double lastDate) {
    // Each date is split once; the month bounds and numbers come from its parts.
    const DateParts company = SplitDate(companyStart);
    const DateParts start = SplitDate(startDate);
    const DateParts last = SplitDate(lastDate);
    PeriodValues v;
    v.StartDate = startDate;
    v.LastDate = lastDate;
    v.StartIsFirst = start.day == 1;
    // LastDate is the last day of its month exactly when the next day number is not a date, e.g.
    // 28 Feb 2005, since 29 Feb 2005 does not exist.
    v.LastIsEnd = !IsValidCalendarDate(last.year, last.month, last.day + 1);
    v.StartMonthStart = DateSerial(start.year, start.month, 1);
    v.StartMonthEnd = DateSerial(start.year, start.month + 1, 1) - 1;
    v.LastMonthStart = DateSerial(last.year, last.month, 1);
    v.StartMonthNo = MonthsBetween(company, start) + 1;
    // Example, company start 1 Apr 2004, period 15 Apr to 20 Jun 2004: StartMonthNo 1,
    // FirstMonthNo 2 since April is partial, LastMonthNo 3 - 1 = 2 since June is partial. A period
    // 15 Jun to 20 Jun gives First 4 and Last 2, so BalanceFields sums "0".
    v.FirstMonthNo = v.StartMonthNo + (v.StartIsFirst ? 0 : 1);
    v.LastMonthNo = MonthsBetween(company, last) + 1 - (v.LastIsEnd ? 0 : 1);
    return v;
}

std::string PeriodValues::BalanceFields() const {
    return "ROUND(SUM(ROUND(" + MonthTerms(FirstMonthNo, LastMonthNo) + ", 2) ), 2)";
}

std::string PeriodValues::AsAtLastDateLines(const std::string& dateColumn) const {
    std::string text;
    text.reserve(2 * dateColumn.size() + 40);
    text.append(dateColumn).append(" >= ").append(SqlDate(LastMonthStart));
    text.append(" AND ").append(dateColumn).append(" <= ").append(SqlDate(LastDate)).append(" ");
    return text;
}

double PeriodToday(bool testingMode, double lastDate, double today) {
    // The test dates apply only when the period ends on or before 31 March 2005; later periods
    // keep the given date.
    return testingMode && lastDate <= kTestYearEnd ? kTestToday : today;
}

double PeriodWeekEnd(bool testingMode, double lastDate, double weekLastDate) {
    return testingMode && lastDate <= kTestYearEnd ? kTestWeekEnd : weekLastDate;
}

}  // namespace orv
