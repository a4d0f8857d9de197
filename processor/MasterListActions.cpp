// The pick lists of the mobile app: branches, stores, parties, salesmen, agents, series
// and items. One family: each is its list name, its query and its two row members.
#include "processor/HandlerSkeleton.h"
#include "processor/RightsFilter.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// A code and a name, trimmed; a column without value reads as "".
RowMembers CodeAndName(const char* codeMember, const char* codeColumn, const char* nameMember, const char* nameColumn) {
    return {{codeMember, codeColumn, As::TrimmedText, IfNull::Empty},
            {nameMember, nameColumn, As::TrimmedText, IfNull::Empty}};
}

QuerySteps ListSteps(const std::string& list) {
    return {" Query for Generating " + list + " List", " Getting Records for " + list + " List",
            " Getting data of " + list + " List to JSON "};
}

std::string Headline(const std::string& list) { return "Error while getting " + list + " List."; }

std::string Like(const std::string& column, const std::string& initials) {
    return column + " LIKE '" + FixSQLQuote(initials) + "%' ";
}

// The family's run: user check, header, the optional "all" row, the list's rows.
struct ListRun {
    std::string list;
    RowMembers row;
    const char* allQuery = nullptr;  // the one-record query of the "all" row
    const char* allList = nullptr;
    std::string returnLine;
};

std::string ListAnswer(HandlerSkeleton& h, const ListRun& run, const std::function<std::string()>& query) {
    h.Begin(" Getting " + run.list + " List");
    JsonArray data = h.StartAnswer();
    if (run.allQuery) h.Query(ListSteps(run.allList), [&] { return std::string(run.allQuery); }, data, run.row);
    h.Query(ListSteps(run.list), query, data, run.row);
    return h.Finish(run.returnLine.empty() ? " Returning " + run.list + " List Data from JSON Object to Text"
                                           : run.returnLine);
}

}  // namespace

std::string clsClient::GetBranchList(const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    return RunHandler(request, Headline("Branch"), [&](HandlerSkeleton& h) {
        ListRun run{"Branch", CodeAndName("BrnCd", "BranchCode", "BrnNm", "BranchName"),
                    "SELECT '' AS BranchCode, 'All Branch' AS BranchName ", "All Branch",
                    " Returning BranchList Data from JSON Object to Text"};
        return ListAnswer(h, run, [&] {
            return "SELECT FaBranchMaster.BranchCode, FaBranchMaster.BranchName FROM FaBranchMaster WHERE " +
                   Like("FaBranchMaster.BranchName", initials) + UserBranchesPhrase("FaBranchMaster", h.User) +
                   "ORDER BY FaBranchMaster.BranchName ";
        });
    });
}

std::string clsClient::GetStoreList(const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    return RunHandler(request, Headline("Store"), [&](HandlerSkeleton& h) {
        ListRun run{"Store", CodeAndName("StoCd", "StoreCode", "StoNm", "StoreName"),
                    "SELECT '' AS StoreCode, 'All Store' AS StoreName ", "All Store", {}};
        return ListAnswer(h, run, [&] {
            return "SELECT FaStoreMaster.StoreCode, FaStoreMaster.StoreName FROM FaStoreMaster WHERE " +
                   Like("FaStoreMaster.StoreName", initials) + UserStoresPhrase("FaStoreMaster", h.User) +
                   "ORDER BY FaStoreMaster.StoreName ";
        });
    });
}

std::string clsClient::GetPartyList(const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    const std::string groupType = request.StringOf("GroupType");
    const std::string fieldName = request.StringOf("FieldName");
    // Consignees and dispatch-from parties are any debtor or creditor, non-accounting
    // groups included.
    const bool addressParty = fieldName == "ConsigneeCode" || fieldName == "DispatchFromCode";
    return RunHandler(request, Headline(fieldName), [&](HandlerSkeleton& h) {
        ListRun run{fieldName, CodeAndName("ActCd", "AccountCode", "ActNm", "AccountName")};
        return ListAnswer(h, run, [&] {
            return "SELECT FaAccountMaster.AccountCode, "
                   "FaAccountMaster.AccountName & IIF(FaAccountAddressMaster.Place <> '', "
                   "'(' & FaAccountAddressMaster.Place & ')', '') AS AccountName "
                   "FROM (FaAccountMaster LEFT JOIN FaAccountAddressMaster ON "
                   "FaAccountMaster.AccountCode = FaAccountAddressMaster.AccountCode) "
                   "LEFT JOIN FaAccountGroupMaster ON "
                   "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode WHERE " +
                   Like("FaAccountMaster.AccountName", initials) + "AND FaAccountGroupMaster.GroupType IN (" +
                   (addressParty ? std::string("'SD','SC'") : "'" + FixSQLQuote(groupType) + "'") + ") " +
                   (addressParty ? "" : "AND FaAccountGroupMaster.NonAccountingGroup = False ") +
                   AccountRightsPhrase(h.User) +
                   "ORDER BY FaAccountMaster.AccountName, FaAccountAddressMaster.Place ";
        });
    });
}

std::string clsClient::GetSalesmanList(const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    return RunHandler(request, Headline("Salesman"), [&](HandlerSkeleton& h) {
        ListRun run{"Salesman", CodeAndName("SmnCd", "SalesmanCode", "SmnNm", "SalesmanName")};
        return ListAnswer(h, run, [&] {
            return "SELECT FaSalesmanMaster.SalesmanCode, FaSalesmanMaster.SalesmanName FROM FaSalesmanMaster WHERE " +
                   Like("FaSalesmanMaster.SalesmanName", initials) + "ORDER BY FaSalesmanMaster.SalesmanName ";
        });
    });
}

std::string clsClient::GetAgentList(const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    return RunHandler(request, Headline("Agent"), [&](HandlerSkeleton& h) {
        ListRun run{"Agent", CodeAndName("AgtCd", "AgentCode", "AgtNm", "AgentName")};
        return ListAnswer(h, run, [&] {
            return "SELECT FaAgentMaster.AgentCode, FaAgentMaster.AgentName FROM FaAgentMaster WHERE " +
                   Like("FaAgentMaster.AgentName", initials) + "ORDER BY FaAgentMaster.AgentName ";
        });
    });
}

std::string clsClient::GetSeriesList(const JsonObject& request) {
    const std::string documentType = request.StringOf("DocumentType");
    const std::string initials = request.StringOf("Initials");
    return RunHandler(request, Headline("Series"), [&](HandlerSkeleton& h) {
        ListRun run{"Series", CodeAndName("SerCd", "SeriesCode", "SerNm", "SeriesName")};
        return ListAnswer(h, run, [&] {
            return "SELECT FaSeriesMaster.SeriesCode, FaSeriesMaster.SeriesName FROM FaSeriesMaster WHERE "
                   "FaSeriesMaster.DocumentType = '" + FixSQLQuote(documentType) + "' AND " +
                   Like("FaSeriesMaster.SeriesName", initials) + "ORDER BY FaSeriesMaster.SeriesName ";
        });
    });
}

std::string clsClient::GetItemList(const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    const std::string storeCode = request.StringOf("StoreCode");
    return RunHandler(request, Headline("Item"), [&](HandlerSkeleton& h) {
        ListRun run{"Item", CodeAndName("ItmCd", "ItemCode", "ItemNm", "ItemName")};
        return ListAnswer(h, run, [&] {
            return "SELECT FaItemMaster.ItemCode, FaItemMaster.ItemName FROM FaItemMaster WHERE " +
                   Like("FaItemMaster.ItemName", initials) + ItemRightsPhrase(h.User, storeCode) +
                   "ORDER BY FaItemMaster.ItemName ";
        });
    });
}

}  // namespace orv
