#pragma once
#include <string>

namespace orv {

class clsSetup;

// The month values of a requested period against the company's month columns
// (FaAccountBalanceMaster "Month<n>Total", FaStockMaster "Month<n>TotalQuantity"; month 1 is
// the calendar month of the company's start date). Every period action works them out here.
// Dates are serial day numbers without time of day.
struct PeriodValues {
    double StartDate = 0;
    double LastDate = 0;
    bool StartIsFirst = false;   // StartDate is the 1st of its month
    bool LastIsEnd = false;      // LastDate is the last day of its month
    double StartMonthStart = 0;  // 1st of StartDate's month
    double StartMonthEnd = 0;    // last day of StartDate's month
    double LastMonthStart = 0;   // 1st of LastDate's month
    int StartMonthNo = 0;        // month number of StartDate
    int FirstMonthNo = 0;        // first month the period covers whole
    int LastMonthNo = 0;         // last month the period covers whole up to LastDate (0: none)

    static PeriodValues For(double companyStart, double startDate, double lastDate);

    // "ROUND(SUM(ROUND(Month<First>Total + ... + Month<Last>Total, 2) ), 2)", or with the single
    // term "0" when no month is complete: the complete months of the period.
    std::string BalanceFields() const;

    // The ledger lines that a balance "as at LastDate" adds to the complete months 1 to
    // LastMonthNo: dateColumn from LastMonthStart to LastDate, whatever StartDate is (so a
    // period starting inside LastDate's month loses none of that month's earlier days).
    // Text "<col> >= #mm/dd/yyyy# AND <col> <= #mm/dd/yyyy# ".
    std::string AsAtLastDateLines(const std::string& dateColumn) const;
};

// Calendar-month boundaries from companyStart to day, plus 1: the month-column number of day.
int MonthNo(double companyStart, double day);

// "<prefix><n><suffix>" for n = first..last joined by " + ", or "0" when first > last.
std::string MonthTerms(int first, int last, const char* suffix = "Total");

// A date as the SQL text of a Jet date literal: "#mm/dd/yyyy#".
std::string SqlDate(double day);

// The computer's date without time, from the settings-and-log object's clock (the system
// clock when there is none).
double SystemToday(const clsSetup* setup);

// "Today" of the today-based figures: the given date (the computer's, without time), or 1
// January 2005 in test mode when the period ends on or before 31 March 2005.
double PeriodToday(bool testingMode, double lastDate, double today);
// The week end of the weekly delivery figures: weekLastDate, or 8 January 2005 under the
// same test-mode rule.
double PeriodWeekEnd(bool testingMode, double lastDate, double weekLastDate);

}  // namespace orv
