// The look-ups every handler shares: user check, company and branch facts, date rules,
// company year, calculation flags and the account and item look-ups.
#include "platform/text/Cp1252.h"
#include "processor/DateRules.h"
#include "processor/RightsFilter.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// Containment as the union-territory lists are tested: a piece of text, any letter case.
bool OccursIn(const std::string& code, const std::string& list) {
    return cp1252::UCase(list).find(cp1252::UCase(code)) != std::string::npos;
}

}  // namespace

bool clsClient::CheckUser(const std::string& userId, const std::string& password, UserFacts& user) {
    bool found = false;
    bool ok = Trapped([&] {
        const std::string encoded = EncodeString(cp1252::UCase(password), false, nPasswordShift);
        std::string sql = "SELECT IsSupervisor, BranchCodes, StoreCodes FROM stdUsers WHERE UserID = '";
        sql.reserve(sql.size() + userId.size() + encoded.size() + 64);
        sql.append(FixSQLQuote(userId)).append("' AND Password = '").append(FixSQLQuote(encoded));
        sql.append("' AND Locked = False ");
        rsData.Open(sql, cnnDatabase);
        if (rsData.Eof()) return;
        // The query's three columns, in its order.
        user.IsSupervisor = rsData.FieldValue(0).ToBool();
        user.BranchCodes = SqlCodeList(rsData.FieldValue(1).ToString());
        user.StoreCodes = SqlCodeList(rsData.FieldValue(2).ToString());
        found = true;
    });
    return ok && found;
}

bool clsClient::GetCompanyInfo(CompanyInfo& pInfo) {
    return Trapped([&] {
        rsData.Open("SELECT Company.BranchRequired, Company.SeriesRequired, Company.StartDate, Company.LastDate, "
                    "Company.SEZUnit, '0' & Company.StateCode AS StateCode FROM Company ",
                    cnnDatabase);
        pInfo.BranchRequired = rsData.Field("BranchRequired").ToBool();
        pInfo.SeriesRequired = rsData.Field("SeriesRequired").ToBool();
        pInfo.StartDate = rsData.Field("StartDate").ToDate();
        pInfo.LastDate = rsData.Field("LastDate").ToDate();
        pInfo.SEZUnit = rsData.Field("SEZUnit").ToBool();
        pInfo.StateCode = rsData.Field("StateCode").ToString();
        pInfo.UnionTerritory = OccursIn(pInfo.StateCode, "01,06,07,08,17,25,38");
    });
}

bool clsClient::GetBranchInfo(const std::string& branchCode, BranchInfo& info) {
    return Trapped([&] {
        rsData.Open("SELECT FaBranchMaster.SEZUnit, FaBranchMaster.StateCode FROM FaBranchMaster WHERE "
                    "FaBranchMaster.BranchCode = '" + FixSQLQuote(branchCode) + "' ",
                    cnnDatabase);
        info.SEZUnit = rsData.Field("SEZUnit").ToBool();
        info.StateCode = rsData.Field("StateCode").ToString();
        info.UnionTerritory = OccursIn(info.StateCode, "001,006,007,008,017,025,038");
    });
}

bool clsClient::ValidateDates(double companyStart, double companyLast, double startDate, double lastDate,
                              bool sameYear) {
    std::string message = DateRangeMessage(companyStart, companyLast, startDate, lastDate, sameYear);
    if (message.empty()) return true;
    cErrorMessage = message;
    return false;
}

bool clsClient::GetYearDates(double day, double& startDate, double& lastDate) {
    // The first year ends a day before the company start's anniversary, or with the
    // company file when that ends earlier.
    const std::string secondYear = "DateAdd('yyyy', 1, Company.StartDate)";
    const std::string inSecondYear = "#@pTodaysDate# >= " + secondYear + " AND " + secondYear + " < Company.LastDate";
    return Trapped([&] {
        std::string sql = "SELECT IIF(" + inSecondYear + ", " + secondYear + ", Company.StartDate) AS StartDate, " +
                          "IIF(" + inSecondYear + ", Company.LastDate, IIF(" + secondYear +
                          " - 1 < Company.LastDate, " + secondYear + " - 1, Company.LastDate)) AS LastDate " +
                          "FROM Company ";
        rsData.Open(ReplaceParameters(sql, {"pTodaysDate", FormatDateSql(day)}), cnnDatabase);
        startDate = rsData.Field("StartDate").ToDate();
        lastDate = rsData.Field("LastDate").ToDate();
    });
}

bool clsClient::GetCalculationInfo(const std::string& setupDocumentType, CalculationInfo& info) {
    return Trapped([&] {
        rsData.Open("SELECT TOP 1 Calculation.ItemWiseGST, Calculation.ItemWiseDiscount "
                    "FROM FaCalculationDef AS Calculation WHERE Calculation.SetupDocumentType = '" +
                        FixSQLQuote(setupDocumentType) + "' ",
                    cnnDatabase);
        info.ItemWiseGST = rsData.Field("ItemWiseGST").ToBool();
        info.ItemWiseDiscount = rsData.Field("ItemWiseDiscount").ToBool();
    });
}

bool clsClient::GetAccountInfo(const std::string& accountCode, AccountInfo& info) {
    return Trapped([&] {
        rsData.Open(
            "SELECT FaAccountMaster.AccountName, "
            "IIF(IsNull(FaAccountAddressMaster.PriceListCode) = False, FaAccountAddressMaster.PriceListCode, '') AS PriceListCode, "
            "IIF(IsNull(FaAccountAddressMaster.CGSTCode) = False, FaAccountAddressMaster.CGSTCode, '') AS GSTCode, "
            "IIF(IsNull(FaAccountAddressMaster.SGSTCode) = False, FaAccountAddressMaster.SGSTCode, '') AS SGSTCode, "
            "IIF(IsNull(FaAccountAddressMaster.IGSTCode) = False, FaAccountAddressMaster.IGSTCode, '') AS IGSTCode, "
            "IIF(IsNull(FaAccountAddressMaster.DiscPercentage) = False, FaAccountAddressMaster.DiscPercentage, 0) AS DiscPercentage, "
            "IIF(IsNull(FaAccountAddressMaster.GSTPartyType) = False, FaAccountAddressMaster.GSTPartyType, '') AS GSTPartyType, "
            "IIF(IsNull(FaAccountAddressMaster.CountryCode) = False, FaAccountAddressMaster.CountryCode, '') AS CountryCode "
            "FROM FaAccountMaster LEFT JOIN FaAccountAddressMaster ON "
            "FaAccountMaster.AccountCode = FaAccountAddressMaster.AccountCode WHERE "
            "FaAccountMaster.AccountCode = '" + FixSQLQuote(accountCode) + "' ",
            cnnDatabase);
        info.AccountName = rsData.Field("AccountName").ToString();
        info.PriceListCode = rsData.Field("PriceListCode").ToString();
        info.GSTCode = rsData.Field("GSTCode").ToString();
        info.SGSTCode = rsData.Field("SGSTCode").ToString();
        info.IGSTCode = rsData.Field("IGSTCode").ToString();
        info.DiscPercentage = rsData.Field("DiscPercentage").ToDouble();
        info.GSTPartyType = rsData.Field("GSTPartyType").ToString();
        info.CountryCode = rsData.Field("CountryCode").ToString();
    });
}

bool clsClient::GetItemInfo(const std::string& itemCode, std::string& itemName, std::string& unit) {
    return Trapped([&] {
        rsData.Open("SELECT FaItemMaster.ItemName, FaItemmaster.Unit FROM FaItemMaster WHERE FaItemMaster.ItemCode = '" +
                        FixSQLQuote(itemCode) + "' ",
                    cnnDatabase);
        itemName = rsData.Field("ItemName").ToString();
        unit = rsData.Field("Unit").ToString();
    });
}

}  // namespace orv
