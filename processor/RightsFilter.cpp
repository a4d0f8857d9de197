/*
 * Builds the SQL phrases that narrow queries to a branch or store. Codes from the request are
 * quoted with their quotes doubled. The user's code lists are inserted as they stand, so they must
 * already be in IN form, such as SqlCodeList gives. Restricted lets supervisors, and users whose
 * list is empty, through unnarrowed.
 */
#include "processor/RightsFilter.h"

#include "platform/text/Split.h"
#include "platform/text/Trim.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// An empty list means no narrowing, not no access.
bool Restricted(const UserFacts& user, const std::string& list) { return !user.IsSupervisor && !list.empty(); }

}  // namespace

std::string SqlCodeList(std::string_view stored) {
    // A blank list gives "" rather than "''", so callers see it as no list.
    if (TrimView(stored).empty()) return {};
    std::string out;
    out.reserve(stored.size() + 16);
    ForEachPart(stored, ",", [&out](std::string_view code) {
        // Example: " A, B'x " becomes 'A','B''x'.
        if (!out.empty()) out += ',';
        out += '\'';
        AppendFixedSQLQuote(out, TrimView(code)) += '\'';
    });
    return out;
}

std::string RequestBranchPhrase(const std::string& table, const std::string& branchCode) {
    // With no branch in the request, the query is not narrowed by branch.
    if (branchCode.empty()) return {};
    return "AND " + table + ".BranchCode = '" + FixSQLQuote(branchCode) + "' ";
}

std::string UserBranchesPhrase(const std::string& table, const UserFacts& user) {
    if (!Restricted(user, user.BranchCodes)) return {};
    return "AND " + table + ".BranchCode IN (" + user.BranchCodes + ") ";
}

std::string RequestStorePhrase(const std::string& table, const std::string& storeCode) {
    if (storeCode.empty()) return {};
    return "AND " + table + ".StoreCode = '" + FixSQLQuote(storeCode) + "' ";
}

std::string UserStoresPhrase(const std::string& table, const UserFacts& user) {
    if (!Restricted(user, user.StoreCodes)) return {};
    return "AND " + table + ".StoreCode IN (" + user.StoreCodes + ") ";
}

std::string AccountRightsPhrase(const UserFacts& user) {
    if (!Restricted(user, user.BranchCodes)) return {};
    // An account passes if it has a rights row at one of the user's branches, or has no rights
    // rows at all.
    return "AND ( EXISTS "
           "(SELECT TOP 1 FaAccountBranchRights.AccountCode FROM FaAccountBranchRights WHERE "
           "FaAccountBranchRights.AccountCode = FaAccountMaster.AccountCode AND "
           "FaAccountBranchRights.BranchCode IN (" + user.BranchCodes + ") ) "
           "OR NOT EXISTS "
           "(SELECT TOP 1 FaAccountBranchRights.AccountCode FROM FaAccountBranchRights WHERE "
           "FaAccountBranchRights.AccountCode = FaAccountMaster.AccountCode)  ) ";
}

std::string ItemRightsPhrase(const UserFacts& user, const std::string& storeCode) {
    if (!Restricted(user, user.StoreCodes)) return {};
    std::string phrase =
        "AND ( EXISTS "
        "(SELECT TOP 1 FaItemStoreRights.ItemCode FROM FaItemStoreRights WHERE "
        "FaItemStoreRights.ItemCode = FaItemMaster.ItemCode AND "
        "FaItemStoreRights.StoreCode IN (" + user.StoreCodes + ") ";
    // The request's store sits inside the first EXISTS, so items without any rights rows still
    // pass through the NOT EXISTS arm.
    if (!storeCode.empty()) phrase += " AND FaItemStoreRights.StoreCode = '" + FixSQLQuote(storeCode) + "' ";
    return phrase +
           ") OR NOT EXISTS "
           "(SELECT TOP 1 FaItemStoreRights.ItemCode FROM FaItemStoreRights WHERE "
           "FaItemStoreRights.ItemCode = FaItemMaster.ItemCode)  ) ";
}

}  // namespace orv
