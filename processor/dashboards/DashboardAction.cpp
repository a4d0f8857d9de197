// The dashboard: twelve tiles in a fixed order, each one aggregate query whose records
// (a group code and an amount) become rows with the tile's dates and caption.
#include <cstdio>

#include "platform/db/Database.h"
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/clsClient.h"
#include "processor/dashboards/SummaryFrame.h"
#include "processor/dashboards/SummaryQueries.h"

namespace orv {

namespace {

// What every tile reads: the request's rights, the period, and today and the week end
// after the test-mode hook.
struct TileRun {
    HandlerSkeleton& h;
    JsonArray& data;
    const PeriodValues& p;
    const RequestRights& rights;
    double today;
    double weekEnd;
};

struct Caption {
    std::string code;
    std::string text;
};

// Pads day and month to two digits and the year to four, separated by slashes, and puts the day
// first. The 16-byte buffer holds those ten characters and the terminator.
std::string DayFirst(double day) {
    DateParts d = SplitDate(day);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.day, d.month, d.year);
    return text;
}

// Runs the tile's query and adds a row per record with an amount: captioned by the first
// caption whose code is the record's group code (the last one otherwise), the sales,
// creditors' and payments' figures negated.
// recordsLine and rowsLine are the tile's progress lines before its records and its rows.
void TileRows(const TileRun& run, const std::string& recordsLine, const std::string& rowsLine, const std::string& sql,
              double first, double last, const std::vector<Caption>& captions) {
    // The records line is logged before the query is opened and the rows line after it, so the log
    // shows which of the two steps was reached.
    run.h.Log(recordsLine);
    run.h.Open(sql);
    run.h.Log(rowsLine);
    JsonObjectWriter row;
    // The columns are looked up by name, so every tile's query must alias its group as GroupType
    // and its figure as Amount.
    RecordColumn amountColumn("Amount"), groupColumn("GroupType");
    run.h.ForEachRecord([&](const db::Recordset& rs) {
        const Variant amount = amountColumn.Value(rs);
        // A record with a zero or null amount adds no row, so a tile whose query sums to nothing
        // adds nothing to Data.
        if (HandlerSkeleton::IsZeroOrNull(amount)) return;
        const std::string group = groupColumn.Value(rs).ToString();
        // The loop does not stop at a match, so with repeated codes the last matching caption is
        // used. For example, a Sales/Purchase record grouped "PU" gets "Purchase", and a code that
        // is in no caption gets the last caption.
        const Caption* caption = &captions.back();
        for (const Caption& c : captions)
            if (c.code == group) caption = &c;
        // SA comes from the Sales/Purchase tile, SC from Cash/Bank/SD/SC and PT from
        // Receipts/Payments. Their sign is flipped, so an amount of 1500 is written as -1500.
        const bool negated = group == "SA" || group == "SC" || group == "PT";
        // Written as text, as the tiles that add their rows through AddRows: one array holds
        // written rows only.
        static const JsonName kStDt("StDt"), kLtDt("LtDt"), kActNm("ActNm"), kGrpTy("GrpTy");
        static const RowMember kAmount{"Amt", "Amount", As::Number};
        row.AppendString(kStDt, FormatDateIso(first));
        row.AppendString(kLtDt, FormatDateIso(last));
        row.AppendString(kActNm, caption->text);
        row.AppendString(kGrpTy, group);
        HandlerSkeleton::AppendMember(row, kAmount, negated ? Variant(-amount.ToDouble()) : amount);
        run.data.AddWrittenObject(row);
    });
}

void SalesPurchase(const TileRun& run) {
    run.h.Log(" Generating SQL Query for Sales & Purchase Dashboard");
    // The condition matches the one under which PeriodMovements adds its ledger part, so this line
    // is logged only when the query really holds a union.
    if (!run.p.StartIsFirst || !run.p.LastIsEnd) run.h.Log(" Unioning SQL Query for Sales & Purchase Dashboard");
    // The ordering sorts SA before every other code, so Sales comes before Purchase.
    const std::string sql = PeriodMovements(SumBy::Group, "IN ('SA','PU') ", run.p, run.rights,
                                            [](const std::string& c) { return "ORDER BY IIF(" + c + " = 'SA', 1, 2) "; });
    TileRows(run, " Getting Records for Sales & Purchase Dashboard", " Adding Sales & Purchase Dashboard Data to JSON",
             sql, run.p.StartDate, run.p.LastDate, {{"SA", "Sales"}, {"PU", "Purchase"}});
}

void CashBankDebtorsCreditors(const TileRun& run) {
    run.h.Log(" Generating Balance Field for Cash/Bank/SD/SC Dashboard");
    run.h.Log(" Generating SQL Query for Cash/Bank/SD/SC Dashboard");
    if (!run.p.LastIsEnd) run.h.Log(" Unioning SQL Query for Cash/Bank/SD/SC");
    // CH sorts as 1, BK as 2, SD as 3 and every other code, here SC, as 4.
    const std::string sql = BalancesAsAt(SumBy::Group, "IN ('CH','BK','SD','SC') ", run.p, run.rights, [](const std::string& c) {
        return "ORDER BY IIF(" + c + " = 'CH', 1, IIF(" + c + " = 'BK', 2, IIF(" + c + " = 'SD', 3, 4))) ";
    });
    TileRows(run, " Getting Records for Cash/Bank/SD/SC", " Adding Cash/Bank/SD/SC Dashboard Data to JSON", sql,
             run.p.StartDate, run.p.LastDate,
             {{"CH", "Cash Balance"}, {"BK", "Bank Balance"}, {"SD", "Debtors"}, {"SC", "Creditors"}});
}

// The query of a tile pair split by the group expression, the first code first.
std::string PairQuery(const std::string& group, const std::string& amount, const std::string& lines) {
    // Each piece is joined without a separator, so group, amount and lines must end with a space.
    // The descending sort puts TR before TP, RT before PT and RQ before IQ.
    return "SELECT " + group + "AS GroupType, " + amount + lines + "GROUP BY " + group + "ORDER BY " + group + "DESC ";
}

void TodaysReceivablePayable(const TileRun& run) {
    run.h.Log(" Generating SQL Query for Today's Receivable/Payable Dashboard");
    // Debtors' bills group as TR, and bills of any other group as TP. Only bills pending on today
    // and due exactly today add to the amount.
    const std::string sql = PairQuery("IIF(FaAccountGroupMaster.GroupType = 'SD', 'TR', 'TP') ", DueAmountOn(run.today),
                                      PendingBillsUpTo(run.today) + run.rights.Branches("FaOSReg"));
    TileRows(run, " Getting Records for Today's Receivable/Payable Dashboard",
                   " Adding Today's Receivable/Payable Dashboard Data to JSON",
             sql, run.today, run.today, {{"TR", "Today's Receivable"}, {"TP", "Today's Payable"}});
}

void TodaysReceiptsPayments(const TileRun& run) {
    run.h.Log(" Generating SQL Query for Today's Receipt/Payment Dashboard");
    std::string lines;
    // ContraLinesOf writes the FROM and WHERE lines for today's cash and bank lines. The branch
    // phrase follows, so it narrows the same WHERE.
    ContraLinesOf(lines, run.today).append(run.rights.Branches("FaAccountLedger"));
    const std::string sql =
        PairQuery("IIF(FaAccountLedger.Amount > 0, 'RT', 'PT') ", "ROUND(SUM(Ledger.Amount * -1), 2) AS Amount ", lines);
    TileRows(run, " Getting Records for Today's Receipt/Payment Dashboard",
                   " Adding Today's Receipt/Payment Dashboard Data to JSON",
             sql, run.today, run.today, {{"RT", "Today's Receipts"}, {"PT", "Today's Payments"}});
}

// One order tile: its code, its side and shape, its caption and its progress words.
struct OrderTile {
    const char* code;
    OrderSide side;
    OrderShape shape;
    const char* caption;  // the weekly tiles add the week end
    const char* words;
};

void Orders(const TileRun& run, const OrderTile& tile) {
    const std::string words = tile.words;
    run.h.Log(" Generating SQL Query for " + words);
    // An order of the day is queried and dated on today alone.
    double day = run.today, first = run.today, last = run.today;
    std::string caption = tile.caption;
    if (tile.shape == OrderShape::Deliveries) {
        // Deliveries are queried up to the week end, and the week end is both the rows' last date
        // and the caption's date, giving "SO Dly upto " followed by that date.
        day = last = run.weekEnd;
        caption += DayFirst(run.weekEnd);
    } else if (tile.shape == OrderShape::Pending) {
        // Pending orders are those dated up to the period's last date, and their rows carry the
        // whole period.
        day = last = run.p.LastDate;
        first = run.p.StartDate;
    }
    // The group is a literal code, so every record matches the tile's single caption.
    const std::string sql = OrderQuery("'" + std::string(tile.code) + "' AS GroupType, ", tile.side, tile.shape, day) +
                            run.rights.Branches("Products") + run.rights.Stores("Products");
    TileRows(run, " Getting Records for " + words + " Dashboard", " Adding " + words + " Dashboard Data to JSON", sql,
             first, last, {{tile.code, caption}});
}

void StockBalance(const TileRun& run) {
    run.h.Log(" Generating Balance Field for StockBalance Dashboard");
    run.h.Log(" Generating SQL Query for Stock Balance Dashboard");
    if (!run.p.LastIsEnd) run.h.Log(" Unioning SQL Query for Stock Balance");
    TileRows(run, " Getting Records for Stock Balance", " Adding Stock Balance Dashboard Data to JSON",
             StockAsAt(SumBy::Group, "ST", run.p, run.rights), run.p.StartDate, run.p.LastDate,
             {{"ST", "Stock Quantity"}});
}

void TodaysReceiptIssueQuantity(const TileRun& run) {
    run.h.Log(" Generating SQL Query for Today's Receipt/Issue Quantity Dashboard");
    // ABS makes issued quantities positive, so IQ needs no negation, and it is not in the negated
    // codes. Quantities are rounded to three places.
    const std::string sql = PairQuery("IIF(ItemLedger.Quantity > 0, 'RQ', 'IQ') ",
                                      "ROUND(SUM(ABS(ItemLedger.Quantity)), 3) AS Amount ",
                                      "FROM FaItemLedger AS ItemLedger LEFT JOIN FaItemMaster AS ItemMaster ON "
                                      "ItemLedger.ItemCode = ItemMaster.ItemCode WHERE ItemLedger.DocumentDate = " +
                                          SqlDate(run.today) + " " + run.rights.Stores("ItemLedger"));
    TileRows(run, " Getting Records for Today's Receipt/Issue Quantity Dashboard",
                   " Adding Today's Receipt/Issue Quantity Dashboard Data to JSON",
             sql, run.today, run.today, {{"RQ", "Today's Rec.Qty"}, {"IQ", "Today's Isu.Qty"}});
}

// The tiles in calling order, under the names of their progress line and step message.
struct Tile {
    const char* name;
    std::function<void(const TileRun&)> build;
};

const std::vector<Tile>& Tiles() {
    // The list is built on the first call and reused. Its order is the order in which the tiles'
    // rows appear in Data.
    static const std::vector<Tile> tiles{
        {"Sales/Purchase", SalesPurchase},
        {"Cash/Bank/Debtors/Creditors", CashBankDebtorsCreditors},
        {"Today's Receivable/Payable", TodaysReceivablePayable},
        {"Today's Receipts/Payments", TodaysReceiptsPayments},
        {"Order Received", [](const TileRun& r) {
             Orders(r, {"OR", OrderSide::Sales, OrderShape::OfTheDay, "Today's SO", "Order Received"});
         }},
        {"Weekly SO Delivery", [](const TileRun& r) {
             Orders(r, {"WD", OrderSide::Sales, OrderShape::Deliveries, "SO Dly upto ", "Weekly SO Delivery"});
         }},
        {"Pending SO", [](const TileRun& r) {
             Orders(r, {"OP", OrderSide::Sales, OrderShape::Pending, "SO Pending", "Pending SO"});
         }},
        {"Order Issued", [](const TileRun& r) {
             Orders(r, {"OI", OrderSide::Purchase, OrderShape::OfTheDay, "Today's PO", "Order Issued"});
         }},
        {"Weekly PO Delivery", [](const TileRun& r) {
             Orders(r, {"WR", OrderSide::Purchase, OrderShape::Deliveries, "PO Dly upto ", "Weekly PO Delivery"});
         }},
        {"Pending PO", [](const TileRun& r) {
             Orders(r, {"PP", OrderSide::Purchase, OrderShape::Pending, "PO Pending", "Pending PO"});
         }},
        {"Stock Balance", StockBalance},
        {"Today's Receipts/Issue Quantity", TodaysReceiptIssueQuantity},
    };
    return tiles;
}

}  // namespace

std::string GetDashboard(clsClient& client, const JsonObject& request) {
    const std::string startText = request.StringOf("StartDate");
    const std::string lastText = request.StringOf("LastDate");
    const std::string branchCode = request.StringOf("BranchCode");
    const std::string storeCode = request.StringOf("StoreCode");
    return RunHandler(client, request, "Error while getting dashboard.", [&](HandlerSkeleton& h) {
        const double systemToday = SystemToday(client.Setup);
        // The week end is seven days after the system's today, before the test-mode hook in
        // PeriodWeekEnd.
        const double weekLastDate = systemToday + 7;
        // The hook runs after the company's dates are read. Only when the request gave no start
        // date are start and last replaced by the company year that contains today. A failed
        // lookup fails the request.
        const PeriodValues p = SummaryPeriod(h, startText, lastText, "Dashboard", [&](double& start, double& last) {
            h.Log(" Calculating Week Last Date");
            if (start != 0) return;
            h.Log(" Getting Company Start & Last Date on base of Todays Date");
            h.Require(client.GetYearDates(systemToday, start, last),
                      "Error Getting Company Start & Last Date on base of Todays Date");
        });
        // The header carries the period as dates under YrStDt and YrLtDt, and every tile appends
        // to the Data array it returns.
        JsonArray data = h.StartAnswer({"YrStDt", Variant::Date(p.StartDate), "YrLtDt", Variant::Date(p.LastDate)});
        const RequestRights rights{branchCode, storeCode, h.User};
        // Today and the week end are worked out once here and shared by all tiles through run.
        const TileRun run{h, data, p, rights, PeriodToday(client.lTestingMode, p.LastDate, systemToday),
                          PeriodWeekEnd(client.lTestingMode, p.LastDate, weekLastDate)};
        // Each tile runs under RunBuilder, so an error in one tile fails the whole request under
        // that tile's own "Unable to get" message.
        for (const Tile& tile : Tiles()) {
            const std::string name = tile.name;
            RunBuilder(h, " Getting " + name + " Dashboard Data", "Unable to get " + name + " Dashboard Data.",
                       [&] { tile.build(run); });
        }
        return h.Finish(" Returning Dashboard from JSON Object to Text");
    });
}

}  // namespace orv
