#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Variant.h"
#include "processor/Facts.h"
#include "processor/Period.h"

namespace orv {

// The query texts that a dashboard tile and the summary behind it share. A tile sums by a
// group code, a summary by account or item: the same lines, another key.
enum class SumBy { Group, Key };

// The rights of one request: its branch and store ("" = all) and the user's lists.
struct RequestRights {
    std::string BranchCode;
    std::string StoreCode;
    const UserFacts& User;

    // "AND table.BranchCode = '..' AND table.BranchCode IN (..) " as far as they apply.
    std::string Branches(const std::string& table) const;
    std::string Stores(const std::string& table) const;
};

// The ORDER BY clause of a tile's query over its key column.
using OrderBy = std::function<std::string(const std::string& keyColumn)>;

// Account movements of the period per account group type (SumBy::Group) or per account: the
// complete months from the balance master (BalanceFields), the days of incomplete first and
// last months from the ledger. groups is the condition on FaAccountGroupMaster.GroupType.
std::string PeriodMovements(SumBy by, const std::string& groups, const PeriodValues& p, const RequestRights& r,
                            const OrderBy& orderBy = nullptr);

// Account balances as at LastDate: opening balance and months 1 to LastMonthNo from the
// balance master, plus the ledger lines of an incomplete last month.
std::string BalancesAsAt(SumBy by, const std::string& groups, const PeriodValues& p, const RequestRights& r,
                         const OrderBy& orderBy = nullptr);

// Stock quantities as at LastDate, the same way, over the stores the rights allow; the
// column is Amount per group code (with groupCode) or Quantity per item.
std::string StockAsAt(SumBy by, const std::string& groupCode, const PeriodValues& p, const RequestRights& r);

// The bill-register lines whose pending amount falls due on day: "FROM FaOSReg ..." up to
// and with the WHERE condition on pending amount and document date (no rights).
std::string DueAmountOn(double day);
std::string PendingBillsUpTo(double day);

// Each cash and bank line of day paired with the other lines (alias Ledger) of its
// document: "FROM ... WHERE ... " without rights, appended to sql.
std::string& ContraLinesOf(std::string& sql, double day);

// The order lines of one tile or summary, from the sales or the purchase order tables.
enum class OrderSide { Sales, Purchase };
enum class OrderShape {
    OfTheDay,    // not cancelled lines of the orders dated day: stored amounts
    Deliveries,  // schedule lines with a pending quantity due up to day: pending value
    Pending,     // lines with a pending quantity of orders dated up to day: pending value
};
// "SELECT " + head + the value column + the lines, placeholders filled. The caller adds the
// rights filter and any grouping after it, so no request text meets a placeholder.
std::string OrderQuery(const std::string& head, OrderSide side, OrderShape shape, double day);

}  // namespace orv
