// The start that the dashboard and the summaries share: the request's dates, the database and
// user check, the company's dates, the date check and the month values of the period; and the
// run of one tile or row builder.
#include "processor/HandlerSkeleton.h"
#include "processor/Period.h"
#include "processor/clsClient.h"

namespace orv {

PeriodValues clsClient::CheckedPeriod(HandlerSkeleton& h, const std::string& startText, const std::string& lastText,
                                      const std::string& action,
                                      const std::function<void(double&, double&)>& beforeDateCheck) {
    double startDate = DateOnly(Variant(startText).ToDate());
    double lastDate = DateOnly(Variant(lastText).ToDate());
    h.Begin(" Getting " + action);
    h.Log(" Getting Company Info");
    CompanyInfo company;
    h.Require(GetCompanyInfo(company), "Unable to Get company Info.");
    if (beforeDateCheck) beforeDateCheck(startDate, lastDate);
    h.Log(" Checking for Valid Dates.");
    h.Require(ValidateDates(company.StartDate, company.LastDate, startDate, lastDate, false));
    h.Log(" Calculating Month Dates & No.");
    PeriodValues p = PeriodValues::For(company.StartDate, startDate, lastDate);
    h.Log(" Generating Balance Fields for " + action);
    return p;
}

void clsClient::RunBuilder(HandlerSkeleton& h, const std::string& progress, const std::string& failure,
                           const std::function<void()>& build) {
    h.Log(progress);
    h.Require(Trapped(build), failure);
}

}  // namespace orv
