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

struct ItemRun {
    HandlerSkeleton& h;
    JsonArray& data;
    const PeriodValues& p;
    const RequestRights& rights;
    const std::string& groupType;      // one whole entry of the builder's list
    const std::string& sentGroupType;  // as the request holds it, for the rows' GrpTy
};

// Wraps the inner query (ItemCode, Quantity) with the item's name and unit and adds a row per
// item with a quantity. summary names the builder in its progress lines.
void ItemRows(const ItemRun& run, const std::string& nameLine, const std::string& summary, const std::string& inner) {
    run.h.Log(nameLine);
    const std::string sql = "SELECT ItemSummary.ItemCode, FaItemMaster.ItemName, FaItemMaster.Unit, '" +
                            FixSQLQuote(run.sentGroupType) + "' AS GroupType, ItemSummary.Quantity FROM (" + inner +
                            ") AS ItemSummary LEFT JOIN FaItemMaster ON ItemSummary.ItemCode = FaItemMaster.ItemCode "
                            "ORDER BY FaItemMaster.ItemName ";
    run.h.Log(" Getting Records for " + summary);
    run.h.Open(sql);
    run.h.Log(" Adding " + summary + " Data to JSON");
    run.h.AddRows(run.data, kItemSummaryRow, "Quantity");
}

void StockBalance(const ItemRun& run) {
    run.h.Log(" Generating Balance Field for Stock Balance Item Summary");
    run.h.Log(" Generating SQL Query for Stock Balance Item Summary");
    if (!run.p.LastIsEnd) run.h.Log(" Unioning SQL Query for Stock Balance Item Summary");
    ItemRows(run, " Generating Query for Item Name of Stock Balance Item Summary", "Stock Balance Item Summary",
             StockAsAt(SumBy::Key, "", run.p, run.rights));
}

// The receipts of StartDate for RQ, its issues (made positive) for IQ.
void TodaysReceiptIssueQuantity(const ItemRun& run) {
    const bool issues = run.groupType == "IQ";
    run.h.Log(" Generating SQL Query for Today Receipt/Issue Quantity Item Summary");
    ItemRows(run, " Generating Query for Item Name for Today Receipt/Issue Quantity Item Summary",
             "Today Receipt/Issue Quantity Item Summary",
             std::string("SELECT ItemLedger.ItemCode, ROUND(SUM(ItemLedger.Quantity * ") + (issues ? "-1" : "1") +
                 "), 3) AS Quantity FROM FaItemLedger AS ItemLedger WHERE ItemLedger.DocumentDate = " +
                 SqlDate(run.p.StartDate) + " AND ItemLedger.Quantity " + (issues ? "< 0 " : "> 0 ") +
                 run.rights.Stores("ItemLedger") + "GROUP BY ItemLedger.ItemCode ");
}

}  // namespace

std::string GetItemSummary(clsClient& client, const JsonObject& request) {
    const std::string startText = request.StringOf("StartDate");
    const std::string lastText = request.StringOf("LastDate");
    const std::string storeCode = request.StringOf("StoreCode");
    const std::string sent = request.StringOf("GroupType");
    const std::string groupType = NormalizeCode(sent);
    const std::string sentGroupType = EchoedCode(sent, groupType);
    return RunHandler(client, request, "Error while getting Item Summary.", [&](HandlerSkeleton& h) {
        const PeriodValues p = SummaryPeriod(h, startText, lastText, "Item Summary");
        JsonArray data = h.StartAnswer({"StDt", FormatDateIso(p.StartDate), "LtDt", FormatDateIso(p.LastDate)});
        const RequestRights rights{"", storeCode, h.User};
        const ItemRun run{h, data, p, rights, groupType, sentGroupType};
        if (IsCodeIn(groupType, "ST"))
            RunBuilder(h, " Getting Stock Balance Items Summary Data", "Unable to get Stock Balance Item Summary Data.",
                       [&] { StockBalance(run); });
        else if (IsCodeIn(groupType, "RQ,IQ"))
            RunBuilder(h, " Getting Receipt/Issue Quantity Items Summary Data",
                       "Unable to get Todays Receipt/Issue Quantity Item Summary Data.",
                       [&] { TodaysReceiptIssueQuantity(run); });
        return h.Finish(" Returning Item Summary from JSON Object to Text");
    });
}

}  // namespace orv
