/*
 * Creates one company database file: its tables first, then the masters and the books, and the
 * indexes only after every row is in; then it closes the file and returns the books' counts.
 */
#include "CompanyWriter.h"

#include "demo/CompanyMasters.h"
#include "demo/SqliteFile.h"
#include "platform/Variant.h"

namespace orv::demo {

int CompanyMonths(int startDay, int lastDay) {
    DateParts s = SplitDate(startDay);
    DateParts l = SplitDate(lastDay);
    // Counts calendar months inclusively: month 4 of year Y to month 3 of year Y+1 gives
    // (Y+1)*12+3 - (Y*12+4) + 1 = 12.
    return (l.year * 12 + l.month) - (s.year * 12 + s.month) + 1;
}

CompanyStats WriteCompanyDatabase(const CompanyPlan& plan, const std::vector<DemoUser>& users,
                                  std::int16_t passwordShift, const std::string& databasePath) {
    std::vector<TableDef> tables = CompanyTables(CompanyMonths(plan.startDay, plan.lastDay));
    SqliteFile file(databasePath);
    file.CreateTables(tables);
    CompanyMasters masters(plan, users, passwordShift);
    masters.Write(file, tables);
    CompanyStats stats;
    {
        CompanyBooks books(masters, file, tables);
        stats = books.Write();
    }
    file.CreateIndexes(tables);
    file.Close();
    return stats;
}

}  // namespace orv::demo
