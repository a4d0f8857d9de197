#pragma once
#include <string>

#include "processor/Facts.h"
#include "processor/Period.h"

namespace orv {

class HandlerSkeleton;

// The steps of every action over a period, after the user check.

// The company's dates (" Getting Company Info").
CompanyInfo CompanyDates(HandlerSkeleton& h);
// The date check and the period's month values, then the balance fields line when
// balanceFieldsFor names one.
PeriodValues CheckedPeriod(HandlerSkeleton& h, const CompanyInfo& company, double startDate, double lastDate,
                           const std::string& balanceFieldsFor, bool sameYear = false);

}  // namespace orv
