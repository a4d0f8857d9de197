#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"
#include "processor/Period.h"

namespace orv {

class HandlerSkeleton;
struct RequestRights;

// What the account and item summaries read of their request: the dates, the branch or store
// that narrows them (the member named placeMember) and the group code, as the builder lists
// take it and as the rows echo it.
struct SummaryRequest {
    SummaryRequest(const JsonObject& request, const std::string& placeMember);
    std::string startText, lastText, place;
    std::string groupType;      // NormalizeCode of the sent GroupType
    std::string sentGroupType;  // EchoedCode of the sent GroupType
};

// The opening the two summaries share: the period of SummaryPeriod, then the success header
// with the period's dates ("StDt", "LtDt") and the empty "Data" that the builders fill.
struct SummaryStart {
    PeriodValues p;
    JsonArray data;
};
SummaryStart StartSummary(HandlerSkeleton& h, const SummaryRequest& request, const std::string& action);

// What a summary's row builder reads and where its rows go.
struct SummaryRun {
    HandlerSkeleton& h;
    JsonArray& data;
    const PeriodValues& p;
    const RequestRights& rights;
    const std::string& groupType;    // one whole entry of the builder's list
    std::string_view sentGroupType;  // as the request holds it, for the rows' GrpTy
};

// The dashboard and the summaries start alike: the request's dates, the user check, the
// company's dates (which beforeDateCheck may change the period against), the date check and
// the month values.
PeriodValues SummaryPeriod(HandlerSkeleton& h, std::string_view startText, std::string_view lastText,
                           const std::string& action,
                           const std::function<void(double&, double&)>& beforeDateCheck = nullptr);
// One tile or row builder: its progress line, and its run error fails the request under failure.
void RunBuilder(HandlerSkeleton& h, const std::string& progress, const std::string& failure,
                const std::function<void()>& build);

}  // namespace orv
