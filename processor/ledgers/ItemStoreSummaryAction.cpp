// One item's quantity per store: its stock as at the period's last date, or what was
// received or issued on the period's first day.
#include "platform/db/Database.h"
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
constexpr std::string_view kStoreNamesHead =
    "SELECT ItemSummary.StoreCode, "
    "IIF(IsNull(FaStoreMaster.StoreName) = True, 'Main Store',FaStoreMaster.StoreName) AS StoreName, "
    "ItemSummary.Quantity FROM (";
constexpr std::string_view kStoreNamesTail =
    ") AS ItemSummary LEFT JOIN FaStoreMaster ON "
    "ItemSummary.StoreCode = FaStoreMaster.StoreCode ORDER BY FaStoreMaster.StoreName ";
// Room for the query, so that its text is written once, the outer parts first.
constexpr size_t kQueryRoom = 1024;
// The quantity's place among the columns kStoreNamesHead names.
constexpr int kQuantityColumn = 2;

// One row per store with a quantity other than 0.
void AddStoreRows(HandlerSkeleton& h, const ItemRequest& r, const std::string& sql, JsonArray& data) {
    h.Log(LogLine{" Getting Records for ", r.title});
    h.Open(sql);
    h.Log(LogLine{" Adding ", r.title, " Data to JSON"});
    h.AddRows(data, kStoreRow, [](const db::Recordset& rs) {
        const db::ColumnValue quantity = rs.FieldView(kQuantityColumn);
        return quantity.type != VarType::Null && quantity.ToVariant().ToDouble() != 0;
    });
}

// "ItemCode = 'code' " of the item.
void AppendItemCondition(std::string& sql, const std::string& column, const ItemRequest& r) {
    AppendFixedSQLQuote(sql.append(column).append(".ItemCode = '"), r.itemCode).append("' ");
}

// The stock as at LastDate: the opening and the whole months from the stock master, and
// for a last month not yet whole its ledger lines up to LastDate.
void AddStockBalanceItemStoreSummaryRows(HandlerSkeleton& h, const ItemRequest& r, JsonArray& data) {
    static const std::string kMaster = "FaStockMaster", kLedger = "FaItemLedger",
                             kLedgerDate = "FaItemLedger.DocumentDate";
    const PeriodValues& p = r.period;
    const RequestRights rights{"", r.storeCode, r.user};
    std::string sql;
    sql.reserve(kQueryRoom);
    sql.append(kStoreNamesHead);
    h.Log(LogLine{" Generating Balance Field for ", r.title});
    h.Log(LogLine{" Generating SQL Query for ", r.title});
    if (!p.LastIsEnd) sql.append("SELECT Summary.StoreCode, ROUND(SUM(Summary.Quantity), 3) AS Quantity FROM (");
    sql.append("SELECT FaStockMaster.StoreCode, ROUND(SUM(ROUND(OpeningQuantity ");
    if (p.LastMonthNo >= 1) sql.append(" + ").append(MonthTerms(1, p.LastMonthNo, "TotalQuantity"));
    sql.append(", 3)), 3)  AS Quantity FROM FaStockMaster WHERE ");
    AppendItemCondition(sql, kMaster, r);
    sql.append(rights.Stores(kMaster)).append("GROUP BY FaStockMaster.StoreCode ");
    if (!p.LastIsEnd) {
        h.Log(LogLine{" Unioning SQL Query for ", r.title});
        sql.append(kUnionAll).append("SELECT FaItemLedger.StoreCode, ROUND(SUM(FaItemLedger.Quantity), 3) As Amount "
                                     "FROM FaItemLedger WHERE ");
        AppendItemCondition(sql, kLedger, r);
        sql.append("AND ").append(p.AsAtLastDateLines(kLedgerDate)).append(rights.Stores(kLedger));
        sql.append("GROUP BY FaItemLedger.StoreCode ) AS Summary GROUP BY Summary.StoreCode ");
    }
    h.Log(LogLine{" Generating Query for Store Name of ", r.title});
    sql.append(kStoreNamesTail);
    AddStoreRows(h, r, sql, data);
}

// What each store received (RQ) or issued (IQ, as a positive quantity) on StartDate.
void AddTodaysReceiptIssueQuantityItemStoreSummaryRows(HandlerSkeleton& h, const ItemRequest& r,
                                                       JsonArray& data) {
    static const std::string kLedger = "ItemLedger";
    const bool receipts = r.code == "RQ";
    h.Log(LogLine{" Generating SQL Query for ", r.title});
    std::string sql;
    sql.reserve(kQueryRoom);
    sql.append(kStoreNamesHead)
        .append("SELECT ItemLedger.StoreCode, ROUND(SUM(ItemLedger.Quantity * ")
        .append(receipts ? "1" : "-1")
        .append("), 3) AS Quantity FROM FaItemLedger AS ItemLedger WHERE ");
    AppendItemCondition(sql, kLedger, r);
    sql.append("AND ItemLedger.DocumentDate = ")
        .append(SqlDate(r.period.StartDate))
        .append(" AND ItemLedger.Quantity ")
        .append(receipts ? " > " : " < ")
        .append(" 0 ")
        .append(RequestRights{"", r.storeCode, r.user}.Stores(kLedger))
        .append("GROUP BY ItemLedger.StoreCode ");
    h.Log(LogLine{" Generating Query for Store Name for ", r.title});
    sql.append(kStoreNamesTail);
    AddStoreRows(h, r, sql, data);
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
