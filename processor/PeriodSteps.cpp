// The steps every action over a period takes after the user check: the company's dates, then
// the request's dates checked against them and the period's month values.
#include "processor/PeriodSteps.h"

#include "processor/HandlerSkeleton.h"
#include "processor/clsClient.h"

namespace orv {

CompanyInfo CompanyDates(HandlerSkeleton& h) {
    h.Log(" Getting Company Info");
    CompanyInfo company;
    h.Require(h.Client().GetCompanyInfo(company), "Unable to Get company Info.");
    return company;
}

PeriodValues CheckedPeriod(HandlerSkeleton& h, const CompanyInfo& company, double startDate, double lastDate,
                           const std::string& balanceFieldsFor, bool sameYear) {
    h.Log(" Checking for Valid Dates.");
    h.Require(h.Client().ValidateDates(company.StartDate, company.LastDate, startDate, lastDate, sameYear));
    h.Log(" Calculating Month Dates & No.");
    PeriodValues p = PeriodValues::For(company.StartDate, startDate, lastDate);
    if (!balanceFieldsFor.empty()) h.Log(LogLine{" Generating Balance Fields for ", balanceFieldsFor});
    return p;
}

}  // namespace orv
