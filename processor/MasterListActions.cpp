// The pick lists of the mobile app: branches, stores, parties, salesmen, agents, series
// and items. One family: each is its list name, its query and its two row members.
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/RightsFilter.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// A code and a name, trimmed; a column without value reads as "".
RowMembers CodeAndName(const char* codeMember, const char* codeColumn, const char* nameMember, const char* nameColumn) {
    // Both members are trimmed, and a null column becomes "".
    return {{codeMember, codeColumn, As::TrimmedText, IfNull::Empty},
            {nameMember, nameColumn, As::TrimmedText, IfNull::Empty}};
}

// These are the log lines for the three stages of one list query. For "Store" the first line is "
// Query for Generating Store List".
QuerySteps ListSteps(std::string_view list) {
    return {{" Query for Generating ", list, " List"}, {" Getting Records for ", list, " List"},
            {" Getting data of ", list, " List to JSON "}};
}

// For the party list the list name is the request's FieldName, so "ConsigneeCode" gives "Error
// while getting ConsigneeCode List.".
Headline ListHeadline(std::string_view list) { return {"Error while getting ", list, " List."}; }

// Appends "column LIKE 'initials%' ", the initials' quotes doubled.
std::string& AppendLike(std::string& sql, std::string_view column, std::string_view initials) {
    // For example, column FaItemMaster.ItemName with initials O'B gives "FaItemMaster.ItemName
    // LIKE 'O''B%' ". Empty initials leave only '%'.
    sql.append(column).append(" LIKE '");
    return AppendFixedSQLQuote(sql, initials).append("%' ");
}

std::string Like(std::string_view column, std::string_view initials) {
    std::string like;
    // The 16 extra bytes cover " LIKE '", "%' " and a few doubled quotes.
    like.reserve(column.size() + initials.size() + 16);  // one allocation, unless quotes are doubled
    return AppendLike(like, column, initials);
}

// A list's query: head, the name search on nameColumn, the rights phrase and the order.
std::string ListQuery(std::string_view head, std::string_view nameColumn, std::string_view initials,
                      std::string_view rights, std::string_view order) {
    // The pieces join in this order: head, the LIKE condition, the rights phrase, the order. Head
    // must end in "WHERE " or "AND ", and the LIKE condition's trailing space separates it from
    // the rest. An empty rights phrase adds nothing.
    std::string sql;
    sql.reserve(head.size() + nameColumn.size() + initials.size() + rights.size() + order.size() + 16);
    AppendLike(sql.append(head), nameColumn, initials).append(rights).append(order);
    return sql;
}

// The "all" row that the branch and store lists start with: a one-record query.
struct AllRow {
    // This is the fixed one-record query that yields the blank code and the "all" name.
    std::string query;
    // The name used in the log lines of the "all" row's query.
    const char* list;
};

// The family's run: user check, header, the optional "all" row, the list's rows.
template <class Sql>
std::string ListAnswer(HandlerSkeleton& h, std::string_view list, const RowMembers& row, Sql&& query,
                       const AllRow* all = nullptr, std::string_view returnLine = {}) {
    h.Begin(LogLine{" Getting ", list, " List"});
    JsonArray data = h.StartAnswer();
    // The "all" row is queried first, so it leads the answer. The callable returns a reference to
    // the stored query, which lives as long as the static AllRow that holds it.
    if (all) h.Query(ListSteps(all->list), [all]() -> const std::string& { return all->query; }, data, row);
    // The list's query is passed as a callable. It can only run inside Query, after Begin, and the
    // callables below read h.User.
    h.Query(ListSteps(list), query, data, row);
    // Only the branch list passes its own closing line. Every other list logs " Returning <list>
    // List Data from JSON Object to Text".
    return h.Finish(returnLine.empty() ? LogLine{" Returning ", list, " List Data from JSON Object to Text"}
                                       : LogLine{returnLine});
}

}  // namespace

// Branches whose name starts with the request's initials, restricted by the user's branch rights,
// follow a leading "All Branch" row.
std::string GetBranchList(clsClient& client, const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    return RunHandler(client, request, ListHeadline("Branch"), [&](HandlerSkeleton& h) {
        // Static, so the row's query is built once and stays valid for the reference taken in
        // ListAnswer.
        static const AllRow all{"SELECT '' AS BranchCode, 'All Branch' AS BranchName ", "All Branch"};
        static const RowMembers kRow = CodeAndName("BrnCd", "BranchCode", "BrnNm", "BranchName");
        return ListAnswer(h, "Branch", kRow, [&] {
            return ListQuery("SELECT FaBranchMaster.BranchCode, FaBranchMaster.BranchName FROM FaBranchMaster WHERE ",
                          "FaBranchMaster.BranchName", initials, UserBranchesPhrase("FaBranchMaster", h.User),
                          "ORDER BY FaBranchMaster.BranchName ");
        }, &all, " Returning BranchList Data from JSON Object to Text");
    });
}

// Built like the branch list, with store rights, a leading "All Store" row and the default closing
// line.
std::string GetStoreList(clsClient& client, const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    return RunHandler(client, request, ListHeadline("Store"), [&](HandlerSkeleton& h) {
        static const AllRow all{"SELECT '' AS StoreCode, 'All Store' AS StoreName ", "All Store"};
        static const RowMembers kRow = CodeAndName("StoCd", "StoreCode", "StoNm", "StoreName");
        return ListAnswer(h, "Store", kRow, [&] {
            return ListQuery("SELECT FaStoreMaster.StoreCode, FaStoreMaster.StoreName FROM FaStoreMaster WHERE ",
                          "FaStoreMaster.StoreName", initials, UserStoresPhrase("FaStoreMaster", h.User),
                          "ORDER BY FaStoreMaster.StoreName ");
        }, &all);
    });
}

// The parties of one group type whose name starts with the initials, limited by the user's account
// rights.
std::string GetPartyList(clsClient& client, const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    const std::string groupType = request.StringOf("GroupType");
    const std::string fieldName = request.StringOf("FieldName");
    // Consignees and dispatch-from parties are any debtor or creditor, non-accounting
    // groups included.
    const bool addressParty = fieldName == "ConsigneeCode" || fieldName == "DispatchFromCode";
    // The FieldName text names both the error and the log lines. An empty FieldName gives " List".
    return RunHandler(client, request, ListHeadline(fieldName), [&](HandlerSkeleton& h) {
        static const RowMembers kRow = CodeAndName("ActCd", "AccountCode", "ActNm", "AccountName");
        return ListAnswer(h, fieldName, kRow, [&] {
            // The name carries the place in parentheses when one is set, as Name(Place), and rows
            // are ordered by name, then place. Address parties match group types SD and SC. Other
            // parties match the quoted requested type, and non-accounting groups are left out for
            // them.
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

// No rights phrase: every salesman whose name starts with the initials is listed.
std::string GetSalesmanList(clsClient& client, const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    return RunHandler(client, request, ListHeadline("Salesman"), [&](HandlerSkeleton& h) {
        static const RowMembers kRow = CodeAndName("SmnCd", "SalesmanCode", "SmnNm", "SalesmanName");
        return ListAnswer(h, "Salesman", kRow, [&] {
            return ListQuery("SELECT FaSalesmanMaster.SalesmanCode, FaSalesmanMaster.SalesmanName FROM FaSalesmanMaster WHERE ",
                          "FaSalesmanMaster.SalesmanName", initials, {}, "ORDER BY FaSalesmanMaster.SalesmanName ");
        });
    });
}

// No rights phrase: every agent whose name starts with the initials is listed.
std::string GetAgentList(clsClient& client, const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    return RunHandler(client, request, ListHeadline("Agent"), [&](HandlerSkeleton& h) {
        static const RowMembers kRow = CodeAndName("AgtCd", "AgentCode", "AgtNm", "AgentName");
        return ListAnswer(h, "Agent", kRow, [&] {
            return ListQuery("SELECT FaAgentMaster.AgentCode, FaAgentMaster.AgentName FROM FaAgentMaster WHERE ",
                          "FaAgentMaster.AgentName", initials, {}, "ORDER BY FaAgentMaster.AgentName ");
        });
    });
}

// Series of the requested document type. The head ends in "AND " so that the name search joins as
// a second condition.
std::string GetSeriesList(clsClient& client, const JsonObject& request) {
    const std::string documentType = request.StringOf("DocumentType");
    const std::string initials = request.StringOf("Initials");
    return RunHandler(client, request, ListHeadline("Series"), [&](HandlerSkeleton& h) {
        static const RowMembers kRow = CodeAndName("SerCd", "SeriesCode", "SerNm", "SeriesName");
        return ListAnswer(h, "Series", kRow, [&] {
            return ListQuery(QueryWithText("SELECT FaSeriesMaster.SeriesCode, FaSeriesMaster.SeriesName FROM FaSeriesMaster "
                                           "WHERE FaSeriesMaster.DocumentType = '",
                                           documentType, "' AND "),
                          "FaSeriesMaster.SeriesName", initials, {}, "ORDER BY FaSeriesMaster.SeriesName ");
        });
    });
}

// Item rights take the request's store code along with the user's rights.
std::string GetItemList(clsClient& client, const JsonObject& request) {
    const std::string initials = request.StringOf("Initials");
    const std::string storeCode = request.StringOf("StoreCode");
    return RunHandler(client, request, ListHeadline("Item"), [&](HandlerSkeleton& h) {
        static const RowMembers kRow = CodeAndName("ItmCd", "ItemCode", "ItemNm", "ItemName");
        return ListAnswer(h, "Item", kRow, [&] {
            return ListQuery("SELECT FaItemMaster.ItemCode, FaItemMaster.ItemName FROM FaItemMaster WHERE ",
                          "FaItemMaster.ItemName", initials, ItemRightsPhrase(h.User, storeCode),
                          "ORDER BY FaItemMaster.ItemName ");
        });
    });
}

}  // namespace orv
