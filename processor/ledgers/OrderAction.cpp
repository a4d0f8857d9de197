// The sales- or purchase-order lines of one party for one of six views (orders of a day,
// pending orders, deliveries scheduled up to a day), with a total row.
#include "platform/db/sqlite/JetFunctions.h"
#include "processor/DateRules.h"
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/Period.h"
#include "processor/PeriodSteps.h"
#include "processor/clsClient.h"
#include "processor/dashboards/SummaryQueries.h"
#include "processor/ledgers/LedgerSteps.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// The order line follows the document key and date with LocNm, which is given no source column;
// RefNo and DlyDt become empty when null. The total row's query supplies the same column names so
// that this one list reads both.
const RowMembers kOrderRow = DocumentRow({
    {"LocNm", nullptr, As::Text},
    {"RefNo", "RefNo", As::Text, IfNull::Empty},
    {"ItmCd", "ItemCode", As::Text},
    {"ItmNm", "ItemName", As::Text},
    {"DlyDt", "DeliveryDate", As::Date, IfNull::Empty},
    {"Qty", "Quantity", As::Number},
    {"Rate", "Rate", As::Number},
    {"Per", "Per", As::Number},
    {"Amt", "Amount", As::Number},
});

// Any code other than the five tested gets "PO Pending", PP included. Codes outside the six still
// get this title but no rows.
std::string Title(const std::string& code) {
    if (code == "OR") return "Order Received";
    if (code == "WD") return "Weekly SO Delivery";
    if (code == "OP") return "SO Pending";
    if (code == "OI") return "Order Issued";
    if (code == "WR") return "Weekly PO Delivery";
    return "PO Pending";
}

struct OrderRequest {
    std::string code;  // the group code by the one rule
    std::string branchCode, storeCode, accountCode, title;
    UserFacts user;
    double startDate = 0, lastDate = 0;
};

// The placeholders of the order query, in the order they must be replaced: each longer
// name before the shorter one it begins with, each template before what it brings in.
std::vector<Variant> Placeholders(const std::string& code) {
    // For example, WR is a schedule but not sales, so it uses the purchase-order tables and
    // Schedule.PendingQuantity. OP is pending and sales, so it uses the sales-order tables and
    // Products.PendingQuantity.
    const bool schedule = IsCodeIn(code, "WD,WR");
    const bool pending = IsCodeIn(code, "OP,PP");
    const bool sales = IsCodeIn(code, "OR,WD,OP");
    const char* quantity = schedule ? "Schedule.PendingQuantity " : pending ? "Products.PendingQuantity " : "Products.Quantity ";
    const char* quantity1 = schedule ? "Schedule.PendingQuantity1 " : pending ? "Products.PendingQuantity1 " : "Products.Quantity1 ";
    // A worked order, for OP: @pProductAmount becomes IIF(Products.RateOn = 'M', @pAmount,
    // @pAmount1). Then @pAmount1 and @pAmount expand into @pQuantity1 and @pQuantity, which become
    // Products.PendingQuantity1 and Products.PendingQuantity. Swapping pAmount ahead of pAmount1
    // would leave "@pAmount" matched inside "@pAmount1".
    return {
        "pProductAmount", schedule || pending ? "IIF(Products.RateOn = 'M', @pAmount, @pAmount1)" : "Products.Amount ",
        "pAmount1", "ROUND(ROUND(@pQuantity1 + ROUND(@pQuantity * ItemMaster.ConversionFactor, 3), 3) * Products.Rate / Products.Per, 2) ",
        "pAmount", "ROUND(@pQuantity * Products.Rate / Products.Per, 2) ",
        "pQuantity1", quantity1,
        "pQuantity", quantity,
        "pDeliveryDate", schedule ? "Schedule.DeliveryDate " : "Register.DocumentDate ",
        "pProductTable", sales ? "FaSalesOrderProducts" : "FaPurchaseOrderProducts",
        "pRegisterTable", sales ? "FaSalesOrderRegister" : "FaPurchaseOrderRegister",
        "pScheduleTable", sales ? "FaSalesOrderSchedule" : "FaPurchaseOrderSchedule",
        "pRefNo", sales ? "Register.OrderNo" : "Register.RefNo",
    };
}

// The order lines and the total row, appended to data.
void AddOrderRows(HandlerSkeleton& h, const OrderRequest& r, JsonArray& data) {
    h.Log(LogLine{" Generating SQL Query for ", r.title});
    const std::vector<Variant> placeholders = Placeholders(r.code);
    // The placeholders are filled in the query's own text before a request value joins it.
    auto own = [&](const std::string& text) { return ReplaceParameters(text, placeholders); };
    h.Log(LogLine{" Generating SQL Query to Get Transactions for ", r.title});
    // Products joins the item master by item code and the register by the five-part document key.
    // Register.AccountCode is what the WHERE filters on.
    std::string join = "(@pProductTable AS Products LEFT JOIN FaItemMaster AS ItemMaster ON "
                       "Products.ItemCode = ItemMaster.ItemCode) "
                       "LEFT JOIN @pRegisterTable AS Register ON Products.DocumentYear = Register.DocumentYear AND "
                       "Products.BranchCode = Register.BranchCode AND Products.DocumentType = Register.DocumentType AND "
                       "Products.SeriesCode = Register.SeriesCode AND Products.DocumentNo = Register.DocumentNo ";
    // For schedules, the schedule table is right-joined, so each schedule line is a row. It is
    // also matched by item code and item serial number, so one product line with several
    // deliveries gives several rows.
    if (IsCodeIn(r.code, "WD,WR"))
        join = "(" + join + ") RIGHT JOIN @pScheduleTable AS Schedule ON Products.DocumentYear = Schedule.DocumentYear AND "
               "Products.BranchCode = Schedule.BranchCode AND Products.DocumentType = Schedule.DocumentType AND "
               "Products.SeriesCode = Schedule.SeriesCode AND Products.DocumentNo = Schedule.DocumentNo AND "
               "Products.ItemCode = Schedule.ItemCode AND Products.ItemSno = Schedule.ItemSno ";
    // The account code is appended after own() has run, so its text is never searched for
    // placeholders; FixSQLQuote quotes it. Cancelled product lines are excluded.
    std::string sql = own("SELECT Products.DocumentYear, Products.BranchCode, Products.DocumentType, "
                          "Products.SeriesCode, Products.DocumentNo, Register.DocumentDate, "
                          "'' AS AccountLocationName, @pRefNo AS RefNo, Products.ItemCode, ItemMaster.ItemName, "
                          "ItemMaster.Unit, @pDeliveryDate AS DeliveryDate, @pQuantity AS Quantity, Products.Rate, "
                          "Products.Per, @pProductAmount AS Amount FROM " + join + "WHERE Register.AccountCode = ") +
                      "'" + FixSQLQuote(r.accountCode) + "' AND Products.Cancelled = False ";
    // Schedules take deliveries due up to the last date and pending orders take documents up to
    // the last date, both only with quantity left. OR and OI take documents dated exactly the
    // start date.
    if (IsCodeIn(r.code, "WD,WR"))
        sql += own("AND @pDeliveryDate <= ") + SqlDate(r.lastDate) + own(" AND @pQuantity > 0 ");
    else if (IsCodeIn(r.code, "OP,PP"))
        sql += "AND Register.DocumentDate <= " + SqlDate(r.lastDate) + own(" AND @pQuantity > 0 ");
    else
        sql += "AND Register.DocumentDate = " + SqlDate(r.startDate) + " ";
    const RequestRights rights{r.branchCode, r.storeCode, r.user};
    // Branch and store rights both filter on the Products table.
    sql += rights.Branches("Products") + rights.Stores("Products");
    // For non-schedule codes @pDeliveryDate is Register.DocumentDate, so lines sort by document
    // date.
    sql += own("ORDER BY @pDeliveryDate, Products.BranchCode, Products.DocumentType, Products.SeriesCode, "
               "Products.DocumentNo, Products.Sno ");

    h.Log(LogLine{" Getting Records for Transaction for ", r.title});
    h.Open(sql);
    h.Log(LogLine{" Adding Transaction of ", r.title, " Data to JSON"});
    // Quantity and amount are totalled only over lines that pass the test below.
    double quantity = 0, amount = 0;
    RecordColumn quantityColumn("Quantity"), amountColumn("Amount");
    h.AddRows(data, kOrderRow, [&](const db::Recordset& rs) {
        Variant q = quantityColumn.Value(rs), a = amountColumn.Value(rs);
        // A line is dropped when both its quantity and its amount are null or 0. Totals round
        // after each line, quantity to 3 and amount to 2 places; for example, 1.25 + 2.5 gives
        // 3.75.
        const bool some = (!q.IsNull() && q.ToDouble() != 0) || (!a.IsNull() && a.ToDouble() != 0);
        if (!some) return false;
        quantity = db::RoundHalfEven(quantity + q.ToDouble(), 3);
        amount = db::RoundHalfEven(amount + a.ToDouble(), 2);
        return true;
    });

    h.Log(LogLine{" Generating Query for Total of ", r.title});
    // The total row repeats every column of the line query so kOrderRow can read it. DocumentNo is
    // 'Total', the dates are the fixed #12/30/1899# literal, and Rate 0 with Per 1 leaves only the
    // summed quantity and amount.
    sql = "SELECT 0 AS DocumentYear, '' AS BranchCode, '' AS DocumentType, '' AS SeriesCode, 'Total' AS DocumentNo, "
          "#12/30/1899# AS DocumentDate, '' AS AccountLocationName, '' AS RefNo, '' AS ItemCode, '' AS ItemName, "
          "'' AS Unit, #12/30/1899# AS DeliveryDate, " + SqlNumber(quantity) + " AS Quantity, 0 AS Rate, 1 AS Per, " +
          SqlNumber(amount) + " AS Amount ";
    h.Log(LogLine{" Getting Records for Total of ", r.title});
    h.Open(sql);
    h.Log(LogLine{" Adding Total of ", r.title, " Data to JSON"});
    // No test here: the total row is always appended, reading 0 and 0 when no line passed.
    h.AddRows(data, kOrderRow);
}

}  // namespace

// The code and title are set before RunHandler so that every error headline names the view.
std::string GetOrder(clsClient& client, const JsonObject& request) {
    const std::string branchCode = request.StringOf("BranchCode");
    const std::string groupType = request.StringOf("GroupType");
    const std::string accountCode = request.StringOf("AccountCode");
    const std::string storeCode = request.StringOf("StoreCode");
    OrderRequest r;
    r.code = NormalizeCode(groupType);
    r.title = Title(r.code);
    return RunHandler(client, request, "Error while getting " + r.title, [&](HandlerSkeleton& h) {
        r.branchCode = branchCode;
        r.storeCode = storeCode;
        r.accountCode = accountCode;
        r.startDate = RequestDate(request.StringOf("StartDate"));
        r.lastDate = RequestDate(request.StringOf("LastDate"));
        // A request without a last date uses the system's today.
        if (r.lastDate == 0) r.lastDate = SystemToday(client.Setup);
        h.Begin(LogLine{" Getting ", r.title});
        r.user = h.User;
        const CompanyInfo company = CompanyDates(h);
        // Only the period checks matter here; the dates stay as requested.
        CheckedPeriod(h, company, r.startDate, r.lastDate, "");
        const std::string accountName = AccountName(h, accountCode);
        JsonArray data = h.StartAnswer({"StDt", FormatDateIso(r.startDate), "LtDt", FormatDateIso(r.lastDate), "ActCd",
                                        accountCode, "ActNm", accountName, "GrpTy", groupType, "LocCd", "", "IsLoc",
                                        false});
        // Only the six order codes get rows; others answer with the header alone.
        if (IsCodeIn(r.code, "OR,WD,OP,OI,WR,PP")) {
            h.Log(LogLine{" Getting ", r.title, " Data"});
            // The message is made only when the rows fail.
            if (!client.Trapped([&] { AddOrderRows(h, r, data); })) h.Require(false, "Unable to get " + r.title + " Data.");
        }
        return h.Finish(LogLine{" Returning ", r.title, " from JSON Object to Text"});
    });
}

}  // namespace orv
