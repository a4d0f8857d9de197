#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "demo/CompanyBooks.h"
#include "demo/CompanyPlan.h"
#include "demo/DemoPeople.h"

namespace orv::demo {

// Writes one company database (an SQLite file named like the package's Access file):
// the tables, the masters, the books, then the indexes.
CompanyStats WriteCompanyDatabase(const CompanyPlan& plan, const std::vector<DemoUser>& users,
                                  std::int16_t passwordShift, const std::string& databasePath);

// The number of months of a company file from its first to its last date.
int CompanyMonths(int startDay, int lastDay);

}  // namespace orv::demo
