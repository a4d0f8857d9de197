// The movements of one item over a period: an opening row, the item ledger lines (all of
// them, the receipts or the issues) and a closing row carrying the running quantity.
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

// Quantity is the running column; Rate, Per and Amount show each line's entry values, and the
// balance rows fill them with 0, 1 and 0.
const RowMembers kItemLedgerRow = DocumentRow({
    {"StoCd", "StoreCode", As::Text},
    {"Narr", "Narration", As::Narration, IfNull::Empty},
    {"Qty", "Quantity", As::Number},
    {"Rate", "Rate", As::Number},
    {"Per", "Per", As::Number},
    {"Amt", "Amount", As::Number},
});

// The constant columns of the opening and closing rows, up to their quantity.
std::string BalanceRowColumns(const char* narration) {
    // Unlike the account ledger, the balance rows carry the serial-zero date #12/30/1899# and an
    // empty StoreName as well as StoreCode.
    return std::string("SELECT 0 AS DocumentYear, '' AS BranchCode, '' AS DocumentType, '' AS SeriesCode, "
                       "'' AS DocumentNo, #12/30/1899# AS DocumentDate, '' AS StoreCode, '' AS StoreName, '") +
           narration + "' AS Narration, ";
}

// The opening row, the lines and the closing row, appended to data.
void AddItemLedgerRows(HandlerSkeleton& h, const ItemRequest& r, JsonArray& data) {
    const std::string item = "'" + FixSQLQuote(r.itemCode) + "' ";
    const std::string& title = r.title;
    const PeriodValues& p = r.period;
    // Only ST has an opening balance from the stock master; other codes open at 0 and list
    // receipts or issues alone.
    const bool stock = r.code == "ST";
    const RequestRights rights{"", r.storeCode, r.user};
    auto stores = [&](const std::string& table) { return rights.Stores(table); };

    RunningTotal running("Quantity", 3);

    std::string opening = "0";
    if (stock) {
        h.Log(LogLine{" Generating Balance Field for Opening Balance of ", title});
        opening = "OpeningQuantity ";
        // Example: StartMonthNo 4 adds the TotalQuantity of months 1 to 3 to OpeningQuantity,
        // while StartMonthNo 1 adds nothing.
        if (p.StartMonthNo > 1) opening += " + " + MonthTerms(1, p.StartMonthNo - 1, "TotalQuantity");
    }
    // For codes other than ST this sums rounded zeros, so the opening quantity is 0 whenever the
    // item has a stock master row.
    opening = "ROUND(SUM(ROUND(" + opening + ", 3)), 3) ";

    h.Log(LogLine{" Generating SQL Query to Get Opening Balance of ", title});
    // There is no GROUP BY: all permitted stores' rows sum into a single quantity.
    std::string sql = "SELECT " + opening + " AS Quantity FROM FaStockMaster WHERE FaStockMaster.ItemCode = " + item +
                      stores("FaStockMaster");
    // A mid-month start for ST adds the ledger lines from the month's first day up to, but not
    // including, StartDate.
    if (stock && !p.StartIsFirst) {
        h.Log(LogLine{" Unioning SQL Query to get opening balance of ", title});
        sql += kUnionAll;
        sql += "SELECT ROUND(SUM(FaItemLedger.Quantity), 3) As Quantity FROM FaItemLedger WHERE FaItemLedger.ItemCode = " +
               item + "AND FaItemLedger.DocumentDate >= " + SqlDate(p.StartMonthStart) +
               " AND FaItemLedger.DocumentDate < " + SqlDate(p.StartDate) + " " + stores("FaItemLedger");
        sql = "SELECT ROUND(SUM(Summary.Quantity), 3) AS Quantity FROM (" + sql + ") AS Summary ";
    }
    h.Log(LogLine{" Generating Query for get Opening Balance of ", title});
    // Rate 0, Per 1 and Amount 0 fill the balance row's other columns so it matches the line
    // query.
    sql = BalanceRowColumns("Opening Balance") + "ItemSummary.Quantity, 0 AS Rate, 1 AS Per, 0 AS Amount FROM (" + sql +
          ") AS ItemSummary ";
    h.Log(LogLine{" Getting Records for Opening Balance of ", title});
    h.Open(sql);
    h.Log(LogLine{" Adding Opening Balance of ", title, " Data to JSON"});
    h.AddRows(data, kItemLedgerRow, running.Rows(true));

    h.Log(LogLine{" Generating SQL Query to Get Transactions for ", title});
    // The sales and purchase document types show EntryAmount and the other types show Amount,
    // always without its sign.
    sql = "SELECT ItemLedger.DocumentYear, ItemLedger.BranchCode, ItemLedger.DocumentType, ItemLedger.SeriesCode, "
          "ItemLedger.DocumentNo, ItemLedger.DocumentDate, ItemLedger.StoreCode, ItemLedger.Narration, "
          "ItemLedger.EntryRate AS Rate, ItemLedger.EntryPer AS Per, "
          "ABS(IIF(ItemLedger.DocumentType IN ('INV','CMO','CDN','CCN','PUR','CPU','SCN','SDN','SNT'), "
          "ItemLedger.EntryAmount, ItemLedger.Amount)) AS Amount , ";
    // ST keeps the signed quantity so receipts and issues move the running total in opposite
    // directions; receipts or issues alone are shown as positive quantities.
    sql += stock ? "ItemLedger.Quantity " : "ABS(ItemLedger.Quantity) AS Quantity ";
    sql += "FROM FaItemLedger AS ItemLedger WHERE ItemLedger.ItemCode = " + item + "AND ItemLedger.DocumentDate >= " +
           SqlDate(p.StartDate) + " AND ItemLedger.DocumentDate <= " + SqlDate(p.LastDate) + " ";
    // RQ keeps positive quantities, any other code except ST keeps negative ones, and ST drops
    // only zeros.
    sql += stock ? "AND ItemLedger.Quantity <> 0 " : r.code == "RQ" ? "AND ItemLedger.Quantity > 0 " : "AND ItemLedger.Quantity < 0 ";
    sql += stores("ItemLedger");
    // Within a day the receipts come before the issues.
    sql += "ORDER BY ItemLedger.DocumentDate, IIF(ItemLedger.Quantity > 0, 1, 2),  ItemLedger.BranchCode, "
           "ItemLedger.DocumentType, ItemLedger.SeriesCode, ItemLedger.DocumentNo ";
    h.Log(LogLine{" Getting Records for Transaction of ", title});
    h.Open(sql);
    h.Log(LogLine{" Adding Transaction of ", title, " Data to JSON"});
    // The lines get Rows(false), while the two balance rows get Rows(true).
    h.AddRows(data, kItemLedgerRow, running.Rows(false));

    h.Log(LogLine{" Generating Query for Closing Balance of ", title});
    // SqlNumber writes the quantity reached after the last line as a literal, so this one-row
    // query needs no table.
    sql = BalanceRowColumns("Closing Balance") + SqlNumber(running.Value()) + " AS Quantity, 0 AS Rate, 1 AS Per, 0 AS Amount ";
    h.Log(LogLine{" Getting Records for Closing Balance of ", title});
    h.Open(sql);
    h.Log(LogLine{" Adding Closing Balance of ", title, " Data to JSON"});
    h.AddRows(data, kItemLedgerRow, running.Rows(true));
}

}  // namespace

// ItemAnswer reads the request and calls AddItemLedgerRows with the title for its code; this
// answer passes true where the store summary passes false.
std::string GetItemLedger(clsClient& client, const JsonObject& request) {
    return ItemAnswer(client, request, {"Item Ledger", "Todays Receipt Transaction", "Todays Issue Transaction"}, true,
                      AddItemLedgerRows);
}

}  // namespace orv
