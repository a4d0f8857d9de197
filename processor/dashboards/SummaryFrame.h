#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "processor/Period.h"

namespace orv {

class HandlerSkeleton;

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
