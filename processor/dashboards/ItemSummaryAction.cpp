// One quantity per item: the stock as at the period's last date ("ST") or the quantity
// received ("RQ") or issued ("IQ") on its start date.
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/clsClient.h"
#include "processor/dashboards/SummaryFrame.h"
#include "processor/dashboards/SummaryQueries.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

const RowMembers kItemSummaryRow{
    {"ItmCd", "ItemCode", As::TrimmedText},
    {"ItmNm", "ItemName", As::TrimmedText},
    {"Unit", "Unit", As::TrimmedText},
    {"GrpTy", "GroupType", As::Text},
    {"Qty", "Quantity", As::Number},
};

// Wraps the inner query (ItemCode, Quantity), which appendInner appends, with the item's name
// and unit and adds a row per item with a quantity. summary names the builder in its progress
// lines.
template <class AppendInner>
void ItemRows(const SummaryRun& run, std::string_view nameLine, std::string_view summary, AppendInner&& appendInner) {
    std::string sql;
    sql.reserve(2048);  // the wrapper and an inner query as most are: one allocation, not a doubling chain
    AppendFixedSQLQuote(sql.append("SELECT ItemSummary.ItemCode, FaItemMaster.ItemName, FaItemMaster.Unit, '"),
                        run.sentGroupType)
        .append("' AS GroupType, ItemSummary.Quantity FROM (");
    appendInner(sql);
    sql.append(") AS ItemSummary LEFT JOIN FaItemMaster ON ItemSummary.ItemCode = FaItemMaster.ItemCode "
               "ORDER BY FaItemMaster.ItemName ");
    run.h.Log(nameLine);
    run.h.Log(LogLine{" Getting Records for ", summary});
    run.h.Open(sql);
    run.h.Log(LogLine{" Adding ", summary, " Data to JSON"});
    run.h.AddRows(run.data, kItemSummaryRow, "Quantity");
}

void StockBalance(const SummaryRun& run) {
    run.h.Log(" Generating Balance Field for Stock Balance Item Summary");
    run.h.Log(" Generating SQL Query for Stock Balance Item Summary");
    if (!run.p.LastIsEnd) run.h.Log(" Unioning SQL Query for Stock Balance Item Summary");
    ItemRows(run, " Generating Query for Item Name of Stock Balance Item Summary", "Stock Balance Item Summary",
             [&](std::string& sql) { sql.append(StockAsAt(SumBy::Key, "", run.p, run.rights)); });
}

// The receipts of StartDate for RQ, its issues (made positive) for IQ.
void TodaysReceiptIssueQuantity(const SummaryRun& run) {
    const bool issues = run.groupType == "IQ";
    run.h.Log(" Generating SQL Query for Today Receipt/Issue Quantity Item Summary");
    ItemRows(run, " Generating Query for Item Name for Today Receipt/Issue Quantity Item Summary",
             "Today Receipt/Issue Quantity Item Summary", [&](std::string& sql) {
                 sql.append("SELECT ItemLedger.ItemCode, ROUND(SUM(ItemLedger.Quantity * ")
                     .append(issues ? "-1" : "1")
                     .append("), 3) AS Quantity FROM FaItemLedger AS ItemLedger WHERE ItemLedger.DocumentDate = ")
                     .append(SqlDate(run.p.StartDate))
                     .append(" AND ItemLedger.Quantity ")
                     .append(issues ? "< 0 " : "> 0 ")
                     .append(run.rights.Stores("ItemLedger"))
                     .append("GROUP BY ItemLedger.ItemCode ");
             });
}

}  // namespace

std::string GetItemSummary(clsClient& client, const JsonObject& request) {
    const SummaryRequest sent(request, "StoreCode");
    return RunHandler(client, request, "Error while getting Item Summary.", [&](HandlerSkeleton& h) {
        SummaryStart start = StartSummary(h, sent, "Item Summary");
        const RequestRights rights{"", sent.place, h.User};
        const SummaryRun run{h, start.data, start.p, rights, sent.groupType, sent.sentGroupType};
        if (IsCodeIn(sent.groupType, "ST"))
            RunBuilder(h, " Getting Stock Balance Items Summary Data", "Unable to get Stock Balance Item Summary Data.",
                       [&] { StockBalance(run); });
        else if (IsCodeIn(sent.groupType, "RQ,IQ"))
            RunBuilder(h, " Getting Receipt/Issue Quantity Items Summary Data",
                       "Unable to get Todays Receipt/Issue Quantity Item Summary Data.",
                       [&] { TodaysReceiptIssueQuantity(run); });
        return h.Finish(" Returning Item Summary from JSON Object to Text");
    });
}

}  // namespace orv
