// What the ledger, outstanding, order and stock actions share: the account and item names
// of their headers, the item look-up and small SQL pieces.
#include "processor/ledgers/LedgerSteps.h"

#include "platform/Variant.h"
#include "processor/HandlerSkeleton.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

double RequestDate(const JsonObject& request, const char* member) {
    return DateOnly(Variant(request.StringOf(member)).ToDate());
}

std::string SqlNumber(double value) { return Variant(value).NumberText(); }

std::string clsClient::AccountName(HandlerSkeleton& h, const std::string& accountCode) {
    h.Log(" Getting Account Info");
    AccountInfo account;
    h.Require(GetAccountInfo(accountCode, account), "Unable to Get Account Info.");
    return account.AccountName;
}

void clsClient::ItemNameAndUnit(HandlerSkeleton& h, const std::string& itemCode, std::string& itemName,
                                std::string& unit) {
    h.Log(" Getting Item Info");
    h.Require(GetItemInfo(itemCode, itemName, unit), "Unable to Get Item Info.");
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
