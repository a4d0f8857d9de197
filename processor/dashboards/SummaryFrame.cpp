// The start that the dashboard and the summaries share after the user check: the company's
// dates, the date check and the month values of the period.
#include "processor/HandlerSkeleton.h"
#include "processor/Period.h"
#include "processor/clsClient.h"

namespace orv {

CompanyInfo clsClient::CheckedCompany(HandlerSkeleton& h) {
    h.Log(" Getting Company Info");
    CompanyInfo company;
    h.Require(GetCompanyInfo(company), "Unable to Get company Info.");
    return company;
}

PeriodValues clsClient::CheckedPeriod(HandlerSkeleton& h, const CompanyInfo& company, double startDate,
                                      double lastDate, const std::string& summary) {
    h.Log(" Checking for Valid Dates.");
    h.Require(ValidateDates(company.StartDate, company.LastDate, startDate, lastDate, false));
    h.Log(" Calculating Month Dates & No.");
    PeriodValues p = PeriodValues::For(company.StartDate, startDate, lastDate);
    h.Log(" Generating Balance Fields for " + summary);
    return p;
}

}  // namespace orv
