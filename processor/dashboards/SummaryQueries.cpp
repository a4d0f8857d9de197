/*
 * Builds SQL text for the dashboard and the summaries. An account or stock figure is a master
 * part, made of opening amounts plus monthly totals, and a ledger part for days that whole months
 * do not cover. Together unions the two parts and sums them per key. RequestRights adds the branch
 * and store phrases, taken from both the request and the user, to every part. The remaining
 * helpers return pieces, such as an amount expression or the FROM and WHERE lines, that callers
 * join into a query. OrderQuery expands its @p parameters through ReplaceParameters.
 */
#include "processor/dashboards/SummaryQueries.h"

#include <algorithm>

#include "processor/RightsFilter.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// Separates the master and ledger parts around the UNION ALL.
const char* kCrLf = "\r\n";

// "LEFT JOIN" of an account's master and group to a table with an AccountCode, appended to sql.
std::string& AccountGroupOf(std::string& sql, std::string_view table) {
    // Joins the account's group through its master so that WHERE can test
    // FaAccountGroupMaster.GroupType.
    return sql
        .append("LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
                "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode) ON ")
        .append(table)
        .append(".AccountCode = FaAccountMaster.AccountCode ");
}

// "<opening> + Month1<suffix> + ... + Month<last><suffix>".
std::string OpeningAndMonths(const char* opening, int lastMonthNo, const char* suffix) {
    std::string text = opening;
    // A lastMonthNo of zero or less gives the opening alone. For example,
    // OpeningAndMonths("OpeningBalance", 0, "Total") returns just "OpeningBalance".
    if (lastMonthNo >= 1) text += " + " + MonthTerms(1, lastMonthNo, suffix);
    return text;
}

// A master part and a ledger part added up per key; the master part alone when there is no
// ledger part.
std::string Together(const std::string& master, const std::string& ledger, const std::string& key,
                     const std::string& column, int places, const OrderBy& orderBy,
                     const std::string& masterKey = {}) {
    // With no ledger part there is no Summary alias, so the ordering is applied to masterKey,
    // which is the group column itself.
    if (ledger.empty()) return master + (orderBy ? orderBy(masterKey) : "");
    const std::string digits = std::to_string(places);
    // The parts are summed per key and rounded again. For example, SA at 100.00 in the master and
    // 25.50 in the ledger gives one SA row of 125.5.
    return "SELECT Summary." + key + ", ROUND(SUM(Summary." + column + "), " + digits + ") AS " + column +
           " FROM (" + master + kCrLf + "UNION ALL " + kCrLf + ledger + ") AS Summary GROUP BY Summary." + key + " " +
           (orderBy ? orderBy("Summary." + key) : "");
}

// One part of an account query: its key, its amount and its lines of one table.
std::string AccountPart(SumBy by, const std::string& table, const std::string& amount, const std::string& groups,
                        const std::string& lines, const RequestRights& r) {
    // The key is selected without an alias, so its column is named GroupType or AccountCode, the
    // names KeyName gives Together.
    const std::string key = by == SumBy::Group ? "FaAccountGroupMaster.GroupType" : table + ".AccountCode";
    std::string sql = "SELECT " + key + ", " + amount + " AS Amount FROM " + table + " ";
    // groups must start with its comparison, for example "IN ('SA','PU') ", and lines must be
    // empty or start with AND.
    AccountGroupOf(sql, table).append("WHERE FaAccountGroupMaster.GroupType ").append(groups).append(lines);
    return sql.append(r.Branches(table)).append("GROUP BY ").append(key).append(" ");
}

std::string KeyName(SumBy by) { return by == SumBy::Group ? "GroupType" : "AccountCode"; }

}  // namespace

std::string RequestRights::Branches(const std::string& table) const {
    // The phrase narrowing to the request's branch comes first, followed by the one narrowing to
    // the user's branches.
    return RequestBranchPhrase(table, BranchCode) + UserBranchesPhrase(table, User);
}

std::string RequestRights::Stores(const std::string& table) const {
    return RequestStorePhrase(table, StoreCode) + UserStoresPhrase(table, User);
}

std::string PeriodMovements(SumBy by, const std::string& groups, const PeriodValues& p, const RequestRights& r,
                            const OrderBy& orderBy) {
    // The master part sums the balance fields that PeriodValues chooses for the period's whole
    // months.
    const std::string master = AccountPart(by, "FaAccountBalanceMaster", p.BalanceFields(), groups, "", r);
    std::string ledger;
    // Ledger lines are read only when the start is not a month's first day or the last date is not
    // a month's end.
    if (!p.StartIsFirst || !p.LastIsEnd) {
        // The days of the incomplete first and last months, each a range of the date index;
        // together they are the whole period when both dates lie in one month.
        const std::string d = "FaAccountLedger.DocumentDate";
        auto days = [&](double from, double to) {
            return "(" + d + " >= " + SqlDate(from) + " AND " + d + " <= " + SqlDate(to) + ")";
        };
        std::string lines = "AND (";
        // When both dates fall in one month, say the 10th to the 20th, each range runs from the
        // 10th to the 20th. Because the ranges are joined by OR, those days are still counted
        // once.
        if (!p.StartIsFirst) lines += days(p.StartDate, std::min(p.StartMonthEnd, p.LastDate));
        if (!p.StartIsFirst && !p.LastIsEnd) lines += " OR ";
        if (!p.LastIsEnd) lines += days(std::max(p.LastMonthStart, p.StartDate), p.LastDate);
        lines += ") ";
        ledger = AccountPart(by, "FaAccountLedger", "ROUND(SUM(FaAccountLedger.Amount), 2)", groups, lines, r);
    }
    return Together(master, ledger, KeyName(by), "Amount", 2, orderBy, "FaAccountGroupMaster.GroupType");
}

std::string BalancesAsAt(SumBy by, const std::string& groups, const PeriodValues& p, const RequestRights& r,
                         const OrderBy& orderBy) {
    // The balance as at the last date is the opening plus the month totals up to LastMonthNo. Each
    // row is rounded to two places and then summed.
    const std::string balance =
        "ROUND(SUM(ROUND(" + OpeningAndMonths("OpeningBalance", p.LastMonthNo, "Total") + ", 2) ), 2)";
    const std::string master = AccountPart(by, "FaAccountBalanceMaster", balance, groups, "", r);
    std::string ledger;
    // When the last date is inside a month, the ledger lines that AsAtLastDateLines picks by
    // document date are added.
    if (!p.LastIsEnd)
        ledger = AccountPart(by, "FaAccountLedger", "ROUND(SUM(FaAccountLedger.Amount), 2)", groups,
                             "AND " + p.AsAtLastDateLines("FaAccountLedger.DocumentDate"), r);
    return Together(master, ledger, KeyName(by), "Amount", 2, orderBy, "FaAccountGroupMaster.GroupType");
}

std::string StockAsAt(SumBy by, const std::string& groupCode, const PeriodValues& p, const RequestRights& r) {
    const bool perItem = by == SumBy::Key;
    // Per item, rows are keyed by ItemCode with a Quantity column. Otherwise there is one row with
    // a literal GroupType and an Amount column, the names TileRows reads.
    const std::string column = perItem ? "Quantity" : "Amount";
    const std::string quantity =
        "ROUND(SUM(ROUND(" + OpeningAndMonths("OpeningQuantity", p.LastMonthNo, "TotalQuantity") + ", 3) ), 3)";
    const std::string group = "'" + FixSQLQuote(groupCode) + "' AS GroupType, ";
    const std::string master =
        "SELECT " + (perItem ? std::string("FaStockMaster.ItemCode, ") : group) + quantity + " AS " + column +
        " FROM FaStockMaster LEFT JOIN FaItemMaster ON FaStockMaster.ItemCode = FaItemMaster.ItemCode WHERE 1 = 1 " +
        r.Stores("FaStockMaster") + (perItem ? "GROUP BY FaStockMaster.ItemCode " : "");
    std::string ledger;
    if (!p.LastIsEnd)
        ledger = "SELECT " + (perItem ? std::string("FaItemLedger.ItemCode, ") : group) +
                 "ROUND(SUM(FaItemLedger.Quantity), 3) AS " + column + " FROM FaItemLedger WHERE " +
                 p.AsAtLastDateLines("FaItemLedger.DocumentDate") + r.Stores("FaItemLedger") +
                 (perItem ? "GROUP BY FaItemLedger.ItemCode " : "");
    // Stock is never ordered here and is rounded to three places.
    return Together(master, ledger, perItem ? "ItemCode" : "GroupType", column, 3, nullptr);
}

std::string DueAmountOn(double day) {
    // The due day is CreditPeriod days after the bill date for PUR, EXP and SNT documents whose
    // bill date differs from the literal in the test, and after the document date otherwise. Only
    // pending amounts due exactly on day are summed.
    return "ROUND(SUM(IIF(DateAdd('d', FaOSReg.CreditPeriod, IIF(FaOSReg.DocumentType IN ('PUR','EXP','SNT') AND "
           "FaOSReg.BillDate <> #12/30/1899#, FaOSReg.BillDate, FaOSReg.DocumentDate) ) = " +
           SqlDate(day) + ", FaOSReg.PendingAmount, 0)), 2) AS Amount ";
}

std::string PendingBillsUpTo(double day) {
    std::string sql = "FROM FaOSReg ";
    // Only bills still pending and dated on or before day are selected.
    AccountGroupOf(sql, "FaOSReg").append("WHERE FaOSReg.PendingAmount > 0 AND FaOSReg.DocumentDate <= ");
    return sql.append(SqlDate(day)).append(" ");
}

std::string& ContraLinesOf(std::string& sql, double day) {
    // Joins each cash or bank line of day to the other lines of the same document, matched on the
    // five key columns with a different Sno.
    AccountGroupOf(sql.append("FROM (FaAccountLedger "), "FaAccountLedger")
        .append(") LEFT JOIN (FaAccountLedger AS Ledger LEFT JOIN FaAccountMaster AS LedgerAccountMaster ON "
                "Ledger.AccountCode = LedgerAccountMaster.AccountCode) ON "
                "FaAccountLedger.DocumentYear = Ledger.DocumentYear AND FaAccountLedger.BranchCode = Ledger.BranchCode AND "
                "FaAccountLedger.DocumentType = Ledger.DocumentType AND FaAccountLedger.SeriesCode = Ledger.SeriesCode AND "
                "FaAccountLedger.DocumentNo = Ledger.DocumentNo AND FaAccountLedger.Sno <> Ledger.Sno "
                "WHERE FaAccountGroupMaster.GroupType IN ('CH','BK') AND FaAccountLedger.DocumentDate = ");
    return sql.append(SqlDate(day)).append(" ");
}

std::string OrderQuery(const std::string& head, OrderSide side, OrderShape shape, double day) {
    const bool sales = side == OrderSide::Sales;
    const std::string products = sales ? "FaSalesOrderProducts" : "FaPurchaseOrderProducts";
    const std::string orders = sales ? "FaSalesOrderRegister" : "FaPurchaseOrderRegister";
    const std::string schedule = sales ? "FaSalesOrderSchedule" : "FaPurchaseOrderSchedule";
    // Products, schedule and register rows share these five key columns.
    const std::string key[] = {"DocumentYear", "BranchCode", "DocumentType", "SeriesCode", "DocumentNo"};
    auto sameKey = [&](const std::string& a, const std::string& b) {
        std::string text;
        // Builds a chain like "Products.DocumentYear = Register.DocumentYear AND … DocumentNo =
        // Register.DocumentNo", ending with a space.
        for (const std::string& k : key) text += (text.empty() ? "" : " AND ") + a + "." + k + " = " + b + "." + k;
        return text + " ";
    };
    // Deliveries and Pending value only the pending quantities, through the parameters expanded
    // below.
    std::string value = "ROUND(SUM(@pProductAmount), 2) AS Amount ";
    std::string lines;
    std::string dateTest;
    switch (shape) {
    case OrderShape::OfTheDay:
        // Orders of the day count each product's full Amount.
        value = "ROUND(SUM(Products.Amount), 2) AS Amount ";
        lines = "FROM " + products + " AS Products ";
        dateTest = "Register.DocumentDate = " + SqlDate(day) + " ";
        break;
    case OrderShape::Deliveries:
        lines = "FROM (" + schedule + " AS Schedule LEFT JOIN (" + products +
                " AS Products LEFT JOIN FaItemMaster AS ItemMaster ON Products.ItemCode = ItemMaster.ItemCode) ON " +
                sameKey("Products", "Schedule") +
                "AND Products.ItemCode = Schedule.ItemCode AND Products.ItemSno = Schedule.ItemSno) ";
        // A schedule line is counted when its pending quantity is positive and it is due on or
        // before day.
        dateTest = "@pQuantity > 0 AND Schedule.DeliveryDate <= " + SqlDate(day) + " ";
        break;
    case OrderShape::Pending:
        lines = "FROM (" + products +
                " AS Products LEFT JOIN FaItemMaster AS ItemMaster ON Products.ItemCode = ItemMaster.ItemCode) ";
        dateTest = "Products.PendingQuantity > 0 AND Register.DocumentDate <= " + SqlDate(day) + " ";
        break;
    }
    lines += "LEFT JOIN (" + orders +
             " AS Register LEFT JOIN (FaAccountMaster AS AccountMaster LEFT JOIN FaAccountGroupMaster AS "
             "AccountGroupMaster ON AccountMaster.ParentGroupCode = AccountGroupMaster.AccountGroupCode) ON "
             "Register.AccountCode = AccountMaster.AccountCode) ON " +
             sameKey("Products", "Register") + "WHERE Products.Cancelled = False AND " + dateTest;
    // Deliveries read pending quantities from the schedule lines, and the other shapes read them
    // from the products.
    const std::string source = shape == OrderShape::Deliveries ? "Schedule" : "Products";
    // RateOn 'M' values the product by its pending quantity alone. Any other RateOn adds the
    // converted pending quantity to PendingQuantity1 first, then applies Rate divided by Per.
    return ReplaceParameters("SELECT " + head + value + lines,
                             {"pProductAmount", "IIF(Products.RateOn = 'M', @pAmount, @pAmount1)",
                              "pAmount1",
                              "ROUND(ROUND(@pQuantity1 + ROUND(@pQuantity * ItemMaster.ConversionFactor, 3), 3) * "
                              "Products.Rate / Products.Per, 2) ",
                              "pAmount", "ROUND(@pQuantity * Products.Rate / Products.Per, 2) ",
                              "pQuantity1", source + ".PendingQuantity1 ",
                              "pQuantity", source + ".PendingQuantity "});
}

}  // namespace orv
