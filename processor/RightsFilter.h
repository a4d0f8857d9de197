#pragma once
#include <string>
#include <string_view>

#include "processor/Facts.h"

namespace orv {

// A stored comma-separated code list in SQL IN form: each code trimmed of blanks, its
// quotes doubled, between single quotes ('A','B'); "" for an empty or blank list.
std::string SqlCodeList(std::string_view stored);

// The phrases that narrow a query by branch and store rights. Each starts with "AND ",
// ends with a blank, and is "" when it does not apply. table is the table or alias whose
// BranchCode / StoreCode column is meant.
std::string RequestBranchPhrase(const std::string& table, const std::string& branchCode);
std::string UserBranchesPhrase(const std::string& table, const UserFacts& user);
std::string RequestStorePhrase(const std::string& table, const std::string& storeCode);
std::string UserStoresPhrase(const std::string& table, const UserFacts& user);
// Accounts of FaAccountMaster visible at the user's branches through FaAccountBranchRights
// (an account without rights rows is visible everywhere).
std::string AccountRightsPhrase(const UserFacts& user);
// Items of FaItemMaster usable in the user's stores through FaItemStoreRights, optionally
// narrowed inside the rights rows to the request's store (an item without rights rows is
// usable everywhere).
std::string ItemRightsPhrase(const UserFacts& user, const std::string& storeCode);

}  // namespace orv
