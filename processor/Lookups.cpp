// The look-ups every handler shares: user check, company and branch facts, date rules,
// company year, calculation flags and the account and item look-ups. Each reads its query's
// columns by their place in its SELECT, which names each once, from its first record: the
// query is read forward, so no record is read beyond the one that is used.
#include <algorithm>

#include "platform/db/Database.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Cp1252.h"
#include "processor/DateRules.h"
#include "processor/RightsFilter.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// Containment as the union-territory lists are tested: a piece of text, any letter case. The
// lists are digits and commas, and so is a state code as a rule: plain ASCII is compared as
// it stands, without upper-case copies.
bool OccursIn(std::string_view code, std::string_view list) {
    if (cp1252::SameInBoth(code) && cp1252::SameInBoth(list)) {
        // Without a letter in the code (a state code), letter case decides nothing.
        const auto letter = [](char c) {
            const unsigned char lower = LowerAscii(static_cast<unsigned char>(c));
            return lower >= 'a' && lower <= 'z';
        };
        if (std::none_of(code.begin(), code.end(), letter))
            return std::search(list.begin(), list.end(), code.begin(), code.end()) != list.end();
        const auto same = [](char a, char b) { return LowerAscii(static_cast<unsigned char>(a)) == LowerAscii(static_cast<unsigned char>(b)); };
        return std::search(list.begin(), list.end(), code.begin(), code.end(), same) != list.end();
    }
    return cp1252::UCase(list).find(cp1252::UCase(code)) != std::string::npos;
}

// A column's text as FieldValue(index).ToString() gives it: a text is read where the row
// holds it, anything else is converted into other.
std::string_view TextAt(const db::Recordset& rs, int index, std::string& other) {
    const db::ColumnValue value = rs.FieldView(index);
    if (value.type == VarType::String) return value.text;
    return other = value.ToVariant().ToString();
}

}  // namespace

std::string QueryWithText(std::string_view before, std::string_view text, std::string_view after) {
    std::string sql;
    sql.reserve(before.size() + text.size() + after.size() + 8);
    AppendFixedSQLQuote(sql.append(before), text).append(after);
    return sql;
}

bool clsClient::CheckUser(std::string_view userId, std::string_view password, UserFacts& user) {
    bool found = false;
    bool ok = Trapped([&] {
        static constexpr std::string_view kSelect = "SELECT IsSupervisor, BranchCodes, StoreCodes FROM stdUsers WHERE UserID = '";
        std::string sql;
        sql.reserve(256);  // the query with a common user and password: one allocation
        AppendFixedSQLQuote(sql.append(kSelect), userId).append("' AND Password = '");
        // The password is encoded straight into the query, or its digits kept from the last
        // check taken when it comes again (the company list checks the user in every company's
        // database). Its digits hold a quote only under a shift that moves one onto it: the
        // quotes are doubled then, as in any text.
        const size_t encodedAt = sql.size();
        if (checkedDigitsSize_ > 0 && checkedPassword_ == password) {
            sql.append(checkedDigits_.data(), checkedDigitsSize_);
        } else {
            AppendEncodedPassword(sql, password, nPasswordShift);
            const size_t size = sql.size() - encodedAt;
            checkedDigitsSize_ = 0;
            if (size <= checkedDigits_.size()) {
                sql.copy(checkedDigits_.data(), size, encodedAt);
                checkedPassword_.assign(password);
                checkedDigitsSize_ = size;
            }
        }
        if (sql.find('\'', encodedAt) != std::string::npos) {
            const std::string encoded = sql.substr(encodedAt);
            AppendFixedSQLQuote(sql.erase(encodedAt), encoded);
        }
        sql.append("' AND Locked = False ");
        rsData.OpenForward(sql, cnnDatabase);
        if (rsData.Eof()) return;
        user.IsSupervisor = rsData.FieldValue(0).ToBool();
        std::string other;
        user.BranchCodes = SqlCodeList(TextAt(rsData, 1, other));
        user.StoreCodes = SqlCodeList(TextAt(rsData, 2, other));
        found = true;
    });
    return ok && found;
}

bool clsClient::GetCompanyInfo(CompanyInfo& pInfo) {
    return Trapped([&] {
        // Made once: the company list asks it of every company.
        static const std::string kQuery =
            "SELECT Company.BranchRequired, Company.SeriesRequired, Company.StartDate, Company.LastDate, "
            "Company.SEZUnit, '0' & Company.StateCode AS StateCode FROM Company ";
        rsData.OpenForward(kQuery, cnnDatabase);
        pInfo.BranchRequired = rsData.FieldValue(0).ToBool();
        pInfo.SeriesRequired = rsData.FieldValue(1).ToBool();
        pInfo.StartDate = rsData.FieldValue(2).ToDate();
        pInfo.LastDate = rsData.FieldValue(3).ToDate();
        pInfo.SEZUnit = rsData.FieldValue(4).ToBool();
        std::string other;
        pInfo.StateCode = TextAt(rsData, 5, other);
        pInfo.UnionTerritory = OccursIn(pInfo.StateCode, "01,06,07,08,17,25,38");
    });
}

bool clsClient::GetBranchInfo(const std::string& branchCode, BranchInfo& info) {
    return Trapped([&] {
        rsData.OpenForward(QueryWithText("SELECT FaBranchMaster.SEZUnit, FaBranchMaster.StateCode FROM FaBranchMaster WHERE "
                                         "FaBranchMaster.BranchCode = '",
                                         branchCode, "' "),
                           cnnDatabase);
        info.SEZUnit = rsData.FieldValue(0).ToBool();
        std::string other;
        info.StateCode = TextAt(rsData, 1, other);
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
        rsData.OpenForward(ReplaceParameters(sql, {"pTodaysDate", FormatDateSql(day)}), cnnDatabase);
        startDate = rsData.FieldValue(0).ToDate();
        lastDate = rsData.FieldValue(1).ToDate();
    });
}

bool clsClient::GetCalculationInfo(const std::string& setupDocumentType, CalculationInfo& info) {
    return Trapped([&] {
        rsData.OpenForward(QueryWithText("SELECT TOP 1 Calculation.ItemWiseGST, Calculation.ItemWiseDiscount "
                                         "FROM FaCalculationDef AS Calculation WHERE Calculation.SetupDocumentType = '",
                                         setupDocumentType, "' "),
                           cnnDatabase);
        info.ItemWiseGST = rsData.FieldValue(0).ToBool();
        info.ItemWiseDiscount = rsData.FieldValue(1).ToBool();
    });
}

bool clsClient::GetAccountInfo(const std::string& accountCode, AccountInfo& info) {
    return Trapped([&] {
        rsData.OpenForward(QueryWithText(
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
            "FaAccountMaster.AccountCode = '", accountCode, "' "),
            cnnDatabase);
        std::string other;
        info.AccountName = TextAt(rsData, 0, other);
        info.PriceListCode = TextAt(rsData, 1, other);
        info.GSTCode = TextAt(rsData, 2, other);
        info.SGSTCode = TextAt(rsData, 3, other);
        info.IGSTCode = TextAt(rsData, 4, other);
        info.DiscPercentage = rsData.FieldValue(5).ToDouble();
        info.GSTPartyType = TextAt(rsData, 6, other);
        info.CountryCode = TextAt(rsData, 7, other);
    });
}

bool clsClient::GetItemInfo(const std::string& itemCode, std::string& itemName, std::string& unit) {
    return Trapped([&] {
        rsData.OpenForward(QueryWithText("SELECT FaItemMaster.ItemName, FaItemmaster.Unit FROM FaItemMaster WHERE "
                                         "FaItemMaster.ItemCode = '",
                                         itemCode, "' "),
                           cnnDatabase);
        std::string other;
        itemName = TextAt(rsData, 0, other);
        unit = TextAt(rsData, 1, other);
    });
}

}  // namespace orv
