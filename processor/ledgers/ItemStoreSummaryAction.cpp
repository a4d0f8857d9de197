// One item's quantity per store: its stock as at the period's last date, or what was
// received or issued on the period's first day.
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/Period.h"
#include "processor/clsClient.h"
#include "processor/dashboards/SummaryQueries.h"
#include "processor/ledgers/LedgerSteps.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

const RowMembers kStoreRow{
    {"StoCd", "StoreCode", As::TrimmedText},
    {"StoNm", "StoreName", As::TrimmedText},
    {"Qty", "Quantity", As::Number},
};

// The stores' names around a query of store codes and quantities; a code the store master
// lacks is the main store.
std::string WithStoreNames(const std::string& inner) {
    return "SELECT ItemSummary.StoreCode, "
           "IIF(IsNull(FaStoreMaster.StoreName) = True, 'Main Store',FaStoreMaster.StoreName) AS StoreName, "
           "ItemSummary.Quantity FROM (" + inner + ") AS ItemSummary LEFT JOIN FaStoreMaster ON "
           "ItemSummary.StoreCode = FaStoreMaster.StoreCode ORDER BY FaStoreMaster.StoreName ";
}

// One row per store with a quantity other than 0.
void AddStoreRows(HandlerSkeleton& h, const ItemRequest& r, const std::string& sql, JsonArray& data) {
    h.Log(LogLine{" Getting Records for ", r.title});
    h.Open(sql);
    h.Log(LogLine{" Adding ", r.title, " Data to JSON"});
    int column = -1;  // the quantity's, found at the first row
    h.AddRows(data, kStoreRow, [&column](const db::Recordset& rs) {
        if (column < 0) column = rs.FieldIndex("Quantity");
        const Variant quantity = rs.FieldValue(column);
        return !quantity.IsNull() && quantity.ToDouble() != 0;
    });
}

// The stock as at LastDate: the opening and the whole months from the stock master, and
// for a last month not yet whole its ledger lines up to LastDate.
void AddStockBalanceItemStoreSummaryRows(HandlerSkeleton& h, const ItemRequest& r, JsonArray& data) {
    const std::string item = "'" + FixSQLQuote(r.itemCode) + "' ";
    const PeriodValues& p = r.period;
    h.Log(LogLine{" Generating Balance Field for ", r.title});
    std::string sum = "OpeningQuantity ";
    if (p.LastMonthNo >= 1) sum += " + " + MonthTerms(1, p.LastMonthNo, "TotalQuantity");
    sum = "ROUND(SUM(ROUND(" + sum + ", 3)), 3) ";
    h.Log(LogLine{" Generating SQL Query for ", r.title});
    std::string sql = "SELECT FaStockMaster.StoreCode, " + sum + " AS Quantity FROM FaStockMaster WHERE "
                      "FaStockMaster.ItemCode = " + item + RequestRights{"", r.storeCode, r.user}.Stores("FaStockMaster") +
                      "GROUP BY FaStockMaster.StoreCode ";
    if (!p.LastIsEnd) {
        h.Log(LogLine{" Unioning SQL Query for ", r.title});
        sql += kUnionAll;
        sql += "SELECT FaItemLedger.StoreCode, ROUND(SUM(FaItemLedger.Quantity), 3) As Amount FROM FaItemLedger "
               "WHERE FaItemLedger.ItemCode = " + item + "AND " + p.AsAtLastDateLines("FaItemLedger.DocumentDate") +
               RequestRights{"", r.storeCode, r.user}.Stores("FaItemLedger") + "GROUP BY FaItemLedger.StoreCode ";
        sql = "SELECT Summary.StoreCode, ROUND(SUM(Summary.Quantity), 3) AS Quantity FROM (" + sql +
              ") AS Summary GROUP BY Summary.StoreCode ";
    }
    h.Log(LogLine{" Generating Query for Store Name of ", r.title});
    AddStoreRows(h, r, WithStoreNames(sql), data);
}

// What each store received (RQ) or issued (IQ, as a positive quantity) on StartDate.
void AddTodaysReceiptIssueQuantityItemStoreSummaryRows(HandlerSkeleton& h, const ItemRequest& r,
                                                       JsonArray& data) {
    const bool receipts = r.code == "RQ";
    h.Log(LogLine{" Generating SQL Query for ", r.title});
    std::string sql = std::string("SELECT ItemLedger.StoreCode, ROUND(SUM(ItemLedger.Quantity * ") +
                      (receipts ? "1" : "-1") + "), 3) AS Quantity FROM FaItemLedger AS ItemLedger WHERE "
                      "ItemLedger.ItemCode = '" + FixSQLQuote(r.itemCode) + "' AND ItemLedger.DocumentDate = " +
                      SqlDate(r.period.StartDate) + " AND ItemLedger.Quantity " + (receipts ? " > " : " < ") + " 0 " +
                      RequestRights{"", r.storeCode, r.user}.Stores("ItemLedger") + "GROUP BY ItemLedger.StoreCode ";
    h.Log(LogLine{" Generating Query for Store Name for ", r.title});
    AddStoreRows(h, r, WithStoreNames(sql), data);
}

}  // namespace

std::string GetItemStoreSummary(clsClient& client, const JsonObject& request) {
    return ItemAnswer(client, request,
                      {"Stock Balance Item Store Summary", "Todays Receipt Item Store Summary",
                       "Todays Issue Item Store Summary"},
                      false, [](HandlerSkeleton& h, const ItemRequest& r, JsonArray& data) {
                          if (r.code == "ST") AddStockBalanceItemStoreSummaryRows(h, r, data);
                          else AddTodaysReceiptIssueQuantityItemStoreSummaryRows(h, r, data);
                      });
}

}  // namespace orv
