// The start that the dashboard and the summaries share: the request's dates, the database and
// user check, the company's dates, the date check and the month values of the period; and the
// run of one tile or row builder; the opening of the account and item summaries.
#include "processor/dashboards/SummaryFrame.h"

#include "processor/DateRules.h"
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/PeriodSteps.h"
#include "processor/clsClient.h"

namespace orv {

PeriodValues SummaryPeriod(HandlerSkeleton& h, std::string_view startText, std::string_view lastText,
                           const std::string& action, const std::function<void(double&, double&)>& beforeDateCheck) {
    double startDate = RequestDate(startText);
    double lastDate = RequestDate(lastText);
    h.Begin(" Getting " + action);
    const CompanyInfo company = CompanyDates(h);
    if (beforeDateCheck) beforeDateCheck(startDate, lastDate);
    return CheckedPeriod(h, company, startDate, lastDate, action);
}

SummaryRequest::SummaryRequest(const JsonObject& request, const std::string& placeMember)
    : startText(request.StringOf("StartDate")),
      lastText(request.StringOf("LastDate")),
      place(request.StringOf(placeMember)) {
    const std::string sent = request.StringOf("GroupType");
    groupType = NormalizeCode(sent);
    sentGroupType = EchoedCode(sent, groupType);
}

SummaryStart StartSummary(HandlerSkeleton& h, const SummaryRequest& request, const std::string& action) {
    const PeriodValues p = SummaryPeriod(h, request.startText, request.lastText, action);
    return {p, h.StartAnswer({"StDt", FormatDateIso(p.StartDate), "LtDt", FormatDateIso(p.LastDate)})};
}

void RunBuilder(HandlerSkeleton& h, const std::string& progress, const std::string& failure,
                const std::function<void()>& build) {
    h.Log(progress);
    h.Require(h.Client().Trapped(build), failure);
}

}  // namespace orv
