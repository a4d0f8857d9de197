#pragma once
#include <string>

namespace orv {

// The user's rights from the user check. The lists are "" (no restriction) or ready to
// stand inside an SQL IN (...): 'A','B'.
struct UserFacts {
    bool IsSupervisor = false;
    std::string BranchCodes;
    std::string StoreCodes;
};

// The company file's facts (table Company).
struct CompanyInfo {
    bool BranchRequired = false;
    bool SeriesRequired = false;
    double StartDate = 0;  // serial dates
    double LastDate = 0;
    bool SEZUnit = false;
    std::string StateCode;  // "0" followed by the stored code
    bool UnionTerritory = false;
};

// One branch's facts (FaBranchMaster).
struct BranchInfo {
    bool SEZUnit = false;
    std::string StateCode;  // as stored
    bool UnionTerritory = false;
};

// One account's name and trade terms (FaAccountMaster with its address record).
struct AccountInfo {
    std::string AccountName;
    std::string PriceListCode;
    std::string GSTCode;  // the central (CGST) code
    std::string SGSTCode;
    std::string IGSTCode;
    double DiscPercentage = 0;
    std::string GSTPartyType;
    std::string CountryCode;
};

// The calculation flags of one setup document type (FaCalculationDef).
struct CalculationInfo {
    bool ItemWiseGST = false;
    bool ItemWiseDiscount = false;
};

}  // namespace orv
