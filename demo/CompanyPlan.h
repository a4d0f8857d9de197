#pragma once
#include <cstdint>
#include <string>

namespace orv::demo {

// What one demo company looks like: its file dates, where its entries lie, the day its
// "today" figures are built around, and how many account ledger lines to aim for.
struct CompanyPlan {
    std::string name;
    std::string code;           // the company list's unread field
    std::string folder;         // the company's data folder (local path)
    std::string location;       // the folder location holding it
    int startDay = 0;           // serial days (30 Dec 1899 = 0)
    int lastDay = 0;
    int entriesFrom = 0;
    int entriesTo = 0;
    int anchorDay = 0;          // bills due, orders and receipts of "today" are made for this day
    long long ledgerLines = 10000;
    int masterFactor = 1;       // multiplies parties and items
    std::string stateCode = "24";  // as the company table stores it (without the leading 0)
    std::string placeOfBusiness = "Ahmedabad";
    int branches = 3;           // 1 to 3
    bool branchRequired = true;
    bool seriesRequired = true;
    bool withRestrictedUser = true;  // whether the branch/store-restricted user exists here
    std::uint64_t seed = 1;
};

}  // namespace orv::demo
