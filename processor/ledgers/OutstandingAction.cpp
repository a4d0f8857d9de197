// The open bills of one account: as they stood at the end of a day (debtors, creditors), or
// those due on a day, normally today (today's receivable and payable), with a net row.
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

// The one view name used in every log line and error message of this action.
const char* kView = "Outstanding/Todays Receivable/Payable";

// Unlike the order row, the document date leads here. LocNm has no source column, and BilNo is
// empty when null.
const RowMembers kBillRow{
    {"DocDt", "DocumentDate", As::Date},
    {"DocYr", "DocumentYear", As::Integer},
    {"BrnCd", "BranchCode", As::TrimmedText},
    {"DocTy", "DocumentType", As::Text},
    {"SerCd", "SeriesCode", As::Text},
    {"DocNo", "DocumentNo", As::Text},
    {"LocNm", nullptr, As::Text},
    {"BilNo", "BillNo", As::Text, IfNull::Empty},
    {"BilDt", "BillDate", As::Date},
    {"Crp", "CreditPeriod", As::Integer},
    {"DueDt", "DueDate", As::Date},
    {"Odue", "OverDue", As::Integer},
    {"Amt", "Amount", As::Number},
    {"PndAmt", "PendingAmount", As::Number},
};

// Bills count from the supplier's bill date where one is set, others from the document date.
const char* kDueDate =
    "DateAdd('d', FaOSReg.CreditPeriod, IIF(FaOSReg.DocumentType IN ('PUR','EXP','SNT') AND "
    "FaOSReg.BillDate <> #12/30/1899#, FaOSReg.BillDate, FaOSReg.DocumentDate))";

// lastDate is the day the bills are viewed at, and today is the day overdue days count to.
struct OutstandingRequest {
    std::string code;  // the group code by the one rule
    std::string branchCode, accountCode;
    UserFacts user;
    double lastDate = 0, today = 0;
};

// The bill rows and the net row, appended to data.
void AddOutstandingRows(HandlerSkeleton& h, const OutstandingRequest& r, JsonArray& data) {
    h.Log(std::string(" Generating SQL Query to Get Transactions for ") + kView + " ");
    // The placeholders are filled in the query's own text before a request value joins it.
    const std::vector<Variant> placeholders{"pDueDate", kDueDate, "pTodaysDate", FormatDateSql(r.today)};
    auto own = [&](const std::string& text) { return ReplaceParameters(text, placeholders); };
    // The quoted account code is joined outside own(), so its text never meets placeholder
    // replacement.
    const std::string account = "'" + FixSQLQuote(r.accountCode) + "' ";
    const std::string last = SqlDate(r.lastDate);
    // Only branch rights apply; no store is passed.
    const std::string branches = RequestRights{r.branchCode, "", r.user}.Branches("FaOSReg");
    // A credit entry counts as open on the day when it is unadjusted or was adjusted against a
    // document dated after the last date.
    const std::string creditEntry =
        "(FaOSReg.Amount < 0 AND (FaOSReg.RDocumentNo = '' OR FaOSReg.RDocumentDate > " + last + ")) ";

    // Due date and overdue days are given only to positive amounts; credit entries get the fixed
    // zero-date literal and 0. OverDue counts days from due date to today, so a bill due on the
    // 10th viewed on the 25th is 15.
    std::string sql = own("SELECT FaOSReg.DocumentYear, FaOSReg.DocumentDate, FaOSReg.BranchCode, "
                          "FaOSReg.DocumentType, FaOSReg.SeriesCode, FaOSReg.DocumentNo, FaOSReg.BillNo, "
                          "FaOSReg.BillDate, FaOSReg.CreditPeriod, "
                          "IIF(FaOSReg.Amount > 0, @pDueDate, #12/30/1899#) AS DueDate, "
                          "IIF(FaOSReg.Amount > 0, DateDiff('d', @pDueDate, #@pTodaysDate#), 0) AS OverDue, "
                          "FaOSReg.Amount , ");
    // Today's receivable and payable take the bills whose due date is exactly the last date and
    // which still have a current pending amount above 0.
    if (IsCodeIn(r.code, "TR,TP")) {
        sql += "FaOSReg.PendingAmount FROM FaOSReg WHERE FaOSReg.AccountCode = " + account + "AND " +
               own("@pDueDate = ") + last + " AND FaOSReg.PendingAmount > 0 ";
    } else {
        // Adjustments made after the day against documents of the day or before, per document.
        const std::string adjustments =
            "SELECT FaOSReg.RDocumentYear, FaOSReg.RBranchCode, FaOSReg.RDocumentType, FaOSReg.RSeriesCode, "
            "FaOSReg.RDocumentNo, ROUND(SUM(FaOSReg.Amount), 2) AS Amount FROM FaOSReg "
            "WHERE FaOSReg.AccountCode = " + account + "AND FaOSReg.Amount < 0 AND FaOSReg.RDocumentNo <> '' AND "
            "FaOSReg.RDocumentDate <= " + last + " AND FaOSReg.DocumentDate > " + last + " " + branches +
            "GROUP BY FaOSReg.RDocumentYear, FaOSReg.RBranchCode, FaOSReg.RDocumentType, FaOSReg.RSeriesCode, "
            "FaOSReg.RDocumentNo ";
        // The adjustment sums are negative, so subtracting one adds it back. For example, pending
        // 100 with a later adjustment of -40 gives 140, as it stood on the day. A document without
        // adjustments subtracts 0.
        const std::string pending =
            "ROUND(FaOSReg.PendingAmount - IIF(IsNull(OSAdj.Amount) = False, OSAdj.Amount, 0), 2)";
        // The left join on the document key keeps documents without later adjustments. Rows dated
        // up to the day stay when something was pending then or they are open credit entries.
        sql += pending + " AS PendingAmount FROM FaOSReg LEFT JOIN (" + adjustments + ") AS OSAdj ON "
               "FaOSReg.DocumentYear = OSAdj.RDocumentYear AND FaOSReg.BranchCode = OSAdj.RBranchCode AND "
               "FaOSReg.DocumentType = OSAdj.RDocumentType AND FaOSReg.SeriesCode = OSAdj.RSeriesCode AND "
               "FaOSReg.DocumentNo = OSAdj.RDocumentNo "
               "WHERE FaOSReg.AccountCode = " + account + "AND FaOSReg.DocumentDate <= " + last + " AND (" + pending +
               " > 0 OR " + creditEntry + " = True) ";
    }
    // The branch filter is applied to the outer query as well as inside the adjustments.
    sql += branches + "ORDER BY ";
    // Debtors and creditors list their unadjusted credit entries before the bills.
    if (IsCodeIn(r.code, "SD,SC")) sql += "IIF(" + creditEntry + " = True, 1, 2), ";
    sql += "FaOSReg.DocumentDate, FaOSReg.BranchCode, FaOSReg.DocumentType, FaOSReg.SeriesCode, FaOSReg.DocumentNo ";

    h.Log(std::string(" Getting Records for Transaction for ") + kView);
    h.Open(sql);
    h.Log(std::string(" Adding Transaction of ") + kView + " Data to JSON");
    // Credit entries add their own negative amount, and bills add their pending amount. For
    // example, a bill pending 140 and a credit of -30 net to 110, rounded to 2 places after each
    // row.
    double net = 0;
    RecordColumn amountColumn("Amount"), pendingColumn("PendingAmount");
    h.AddRows(data, kBillRow, [&](const db::Recordset& rs) {
        Variant amount = amountColumn.Value(rs);
        // Rows whose amount is null or 0 are neither shown nor counted.
        if (amount.IsNull() || amount.ToDouble() == 0) return false;
        net = db::RoundHalfEven(net + (amount.ToDouble() < 0 ? amount.ToDouble() : pendingColumn.Value(rs).ToDouble()), 2);
        return true;
    });

    h.Log(std::string(" Generating Query for Net Pending Amount of ") + kView);
    // The net row mirrors every bill column, with 'Total Amount' as its number, Amount 0 and the
    // net in PendingAmount.
    sql = "SELECT 0 AS DocumentYear, #12/30/1899# AS DocumentDate, '' AS BranchCode, '' AS DocumentType, "
          "'' AS SeriesCode, 'Total Amount' AS DocumentNo, '' AS BillNo, #12/30/1899# AS BillDate, "
          "0 AS CreditPeriod, #12/30/1899# AS DueDate, 0 AS OverDue, 0 AS Amount, " +
          SqlNumber(net) + " AS PendingAmount ";
    h.Log(std::string(" Getting Records for  Net Pending Amount of ") + kView);
    h.Open(sql);
    h.Log(std::string(" Adding  Net Pending Amount of ") + kView + " Data to JSON");
    // Appended without a test, so the net row always follows, reading 0 when no bill passed.
    h.AddRows(data, kBillRow);
}

}  // namespace

std::string GetOutstanding(clsClient& client, const JsonObject& request) {
    const std::string branchCode = request.StringOf("BranchCode");
    const std::string groupType = request.StringOf("GroupType");
    const std::string accountCode = request.StringOf("AccountCode");
    return RunHandler(client, request, std::string("Error while getting ") + kView + ".", [&](HandlerSkeleton& h) {
        OutstandingRequest r;
        r.code = NormalizeCode(groupType);
        r.branchCode = branchCode;
        r.accountCode = accountCode;
        // Today is taken before any date logic, since both overdue days and a missing last date
        // rest on it.
        r.today = SystemToday(client.Setup);
        const double startDate = RequestDate(request.StringOf("StartDate"));
        double lastDate = RequestDate(request.StringOf("LastDate"));
        // Today's dues, and a request without a last date, look at today (in test mode the
        // test company's day when the period starts within its year).
        if (IsCodeIn(r.code, "TR,TP") || lastDate == 0) lastDate = PeriodToday(client.lTestingMode, startDate, r.today);
        r.lastDate = lastDate;
        h.Begin(std::string(" Getting ") + kView);
        r.user = h.User;
        const CompanyInfo company = CompanyDates(h);
        // Only the checks of the period matter; its result is not kept.
        CheckedPeriod(h, company, startDate, lastDate, "");
        const std::string accountName = AccountName(h, accountCode);
        JsonArray data = h.StartAnswer({"StDt", FormatDateIso(startDate), "LtDt", FormatDateIso(lastDate), "ActCd",
                                        accountCode, "ActNm", accountName, "GrpTy", groupType, "LocCd", "", "IsLoc",
                                        false});
        // Only SD, SC, TR and TP get rows. Here the failure message is built on every call, since
        // it is an argument of Require.
        if (IsCodeIn(r.code, "SD,SC,TR,TP")) {
            h.Log(std::string(" Getting ") + kView + " Data");
            h.Require(client.Trapped([&] { AddOutstandingRows(h, r, data); }),
                      std::string("Unable to get ") + kView + " Data.");
        }
        return h.Finish(std::string(" Returning ") + kView + " from JSON Object to Text");
    });
}

}  // namespace orv
