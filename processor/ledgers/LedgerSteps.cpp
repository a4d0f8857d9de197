// The steps the ledger, outstanding, order and stock actions share: the company's dates and
// the period check, the account and item names, and their SQL pieces.
#include "processor/ledgers/LedgerSteps.h"

#include "platform/Variant.h"
#include "processor/HandlerSkeleton.h"
#include "processor/RightsFilter.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

double RequestDate(const JsonObject& request, const char* member) {
    return DateOnly(Variant(request.StringOf(member)).ToDate());
}

std::string BranchFilter(const std::string& table, const std::string& branchCode, const UserFacts& user) {
    return RequestBranchPhrase(table, branchCode) + UserBranchesPhrase(table, user);
}

std::string StoreFilter(const std::string& table, const std::string& storeCode, const UserFacts& user) {
    return RequestStorePhrase(table, storeCode) + UserStoresPhrase(table, user);
}

std::string SqlNumber(double value) { return Variant(value).NumberText(); }

CompanyInfo clsClient::CompanyDates(HandlerSkeleton& h) {
    h.Log(" Getting Company Info");
    CompanyInfo company;
    h.Require(GetCompanyInfo(company), "Unable to Get company Info.");
    return company;
}

void clsClient::CheckPeriod(HandlerSkeleton& h, const CompanyInfo& company, double startDate, double lastDate,
                            bool sameYear) {
    h.Log(" Checking for Valid Dates.");
    h.Require(ValidateDates(company.StartDate, company.LastDate, startDate, lastDate, sameYear));
}

std::string clsClient::AccountName(HandlerSkeleton& h, const std::string& accountCode) {
    h.Log(" Getting Account Info");
    AccountInfo account;
    h.Require(GetAccountInfo(accountCode, account), "Unable to Get Account Info.");
    return account.AccountName;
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
