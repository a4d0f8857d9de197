// The ledger of one account over a period: an opening row, the account's lines (for cash
// and bank the other lines of each of its documents) and a closing row carrying the
// running balance.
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

// The opening, line and closing queries all select ChequeNo, Narration and Amount under the same
// names, so this one member list reads all three.
const RowMembers kLedgerRow = DocumentRow({
    {"LocNm", nullptr, As::Text},
    {"ChqNo", "ChequeNo", As::Text, IfNull::Empty},
    {"Narr", "Narration", As::Narration, IfNull::Empty},
    {"Amt", "Amount", As::Number},
});

// The constant columns of the opening and closing rows, up to their narration.
std::string BalanceRowColumns(const char* narration) {
    // The balance rows belong to no document: year 0 and empty document keys, date and cheque
    // number; the caller appends the Amount column and the FROM part.
    return std::string("SELECT 0 AS DocumentYear, '' AS BranchCode, '' AS DocumentType, '' AS SeriesCode, "
                       "'' AS DocumentNo, '' AS DocumentDate, '' AS ChequeNo, '") +
           narration + "' AS Narration, ";
}

struct AccountLedgerRequest {
    std::string code;  // the group code by the one rule
    std::string branchCode, accountCode;
    UserFacts user;
    PeriodValues period;
    // companyStart is the company's first date; companyYearStart is the start of whichever of the
    // company's first two years the period starts in.
    double companyStart = 0, companyYearStart = 0;
};

// The opening row, the lines and the closing row, appended to data.
void AddAccountLedgerRows(HandlerSkeleton& h, const AccountLedgerRequest& r, JsonArray& data) {
    // The account code, escaped by FixSQLQuote and quoted, with a trailing space so it can follow
    // "=" directly in each WHERE.
    const std::string account = "'" + FixSQLQuote(r.accountCode) + "' ";
    const PeriodValues& p = r.period;
    const bool salesPurchase = IsCodeIn(r.code, "SA,PU");
    const bool cashBank = IsCodeIn(r.code, "CH,BK");
    const RequestRights rights{r.branchCode, "", r.user};
    // branches(table) gives the branch condition for the table named, appended right after the
    // other conditions of each query.
    auto branches = [&](const std::string& table) { return rights.Branches(table); };

    // One running total carries through all three queries, and the closing row is built from the
    // Value it reaches after the lines.
    RunningTotal balance("Amount", 2);

    // Codes without an opening rule, RT and PT among them, select a plain 0 from the balance
    // master.
    std::string opening = "0";
    // A sales or purchase account whose period starts on its financial year's first day opens at
    // 0.
    if (IsCodeIn(r.code, "CH,BK,SD,SC") || (salesPurchase && p.StartDate != r.companyYearStart)) {
        h.Log(" Generating Balance Field for Opening Balance of Account Ledger");
        // Sales and purchases open with the months of their own financial year only.
        const int firstMonth = salesPurchase ? MonthNo(r.companyStart, r.companyYearStart) : 1;
        // Sales and purchases leave out OpeningBalance, so only months of their own financial year
        // count.
        std::string terms = salesPurchase ? "0" : "OpeningBalance ";
        // When StartMonthNo is the first counted month there are no whole months before it, so
        // e.g. CH with StartMonthNo 1 sums only OpeningBalance.
        if (firstMonth <= p.StartMonthNo - 1) terms += " + " + MonthTerms(firstMonth, p.StartMonthNo - 1);
        // Each master row is rounded to 2 places before the SUM across branches, and the total is
        // rounded again.
        opening = "ROUND(SUM(ROUND(" + terms + ", 2)), 2) ";
    }

    h.Log(" Generating SQL Query to Get Opening Balance of Account Ledger");
    std::string sql = "SELECT FaAccountBalanceMaster.AccountCode, " + opening +
                      " AS Amount FROM FaAccountBalanceMaster WHERE FaAccountBalanceMaster.AccountCode = " + account +
                      branches("FaAccountBalanceMaster") + "GROUP BY FaAccountBalanceMaster.AccountCode ";
    // A period that does not start on its month's first day also needs the ledger lines from that
    // month's start up to, but not including, StartDate; RT and PT never take this part.
    if (IsCodeIn(r.code, "SA,PU,CH,BK,SD,SC") && !p.StartIsFirst) {
        h.Log(" Unioning SQL Query to get opening balance of Account Ledger");
        sql += kUnionAll;
        sql += "SELECT FaAccountLedger.AccountCode, ROUND(SUM(FaAccountLedger.Amount), 2) As Amount FROM FaAccountLedger "
               "WHERE FaAccountLedger.AccountCode = " + account + "AND FaAccountLedger.DocumentDate >= " +
               SqlDate(p.StartMonthStart) + " AND FaAccountLedger.DocumentDate < " + SqlDate(p.StartDate) + " " +
               branches("FaAccountLedger") + "GROUP BY FaAccountLedger.AccountCode ";
        // The master and ledger parts are summed again into one amount per account.
        sql = "SELECT Summary.AccountCode, ROUND(SUM(Summary.Amount), 2) AS Amount FROM (" + sql +
              ") AS Summary GROUP BY Summary.AccountCode ";
    }
    h.Log(" Generating Query for get Opening Balance of Account Ledger");
    // Wrapped so that the opening row has the same columns as the ledger lines.
    sql = BalanceRowColumns("Opening Balance") + "AccountSummary.Amount FROM (" + sql + ") AS AccountSummary ";
    h.Log(" Getting Records for Opening Balance of Account Ledger");
    h.Open(sql);
    h.Log(" Adding Opening Balance of Account Ledger Data to JSON");
    h.AddRows(data, kLedgerRow, balance.Rows(true));

    h.Log(" Generating SQL Query to Get Transactions for Account Ledger");
    sql = "SELECT AccountLedger.DocumentYear, AccountLedger.BranchCode, AccountLedger.DocumentType, "
          "AccountLedger.SeriesCode, AccountLedger.DocumentNo, AccountLedger.DocumentDate , ";
    // Joined only to reach the account's group AccountHead for the ORDER BY below.
    const std::string accountGroup =
        "LEFT JOIN (FaAccountMaster AS AccountMaster LEFT JOIN FaAccountGroupMaster AS AccountGroupMaster ON "
        "AccountMaster.ParentGroupCode = AccountGroupMaster.AccountGroupCode) ON "
        "AccountLedger.AccountCode = AccountMaster.AccountCode";
    // For cash and bank, the rows listed are the other lines of each document that has a line for
    // the account. Their account name is put before the narration, with a CR LF only when a
    // narration follows, and the amount is negated.
    if (cashBank)
        sql += "Ledger.ChequeNo, "
               "IIF(LedgerAccountMaster.AccountName <> '' AND IsNull(LedgerAccountMaster.AccountName) = False, "
               "LedgerAccountMaster.AccountName & IIF(Ledger.Narration<>'', Chr(13) & Chr(10), ''), '') & "
               "Ledger.Narration AS Narration, Ledger.Amount * -1 AS Amount "
               "FROM (FaAccountLedger AS Ledger LEFT JOIN FaAccountMaster AS LedgerAccountMaster ON "
               "Ledger.AccountCode = LedgerAccountMaster.AccountCode) "
               "LEFT JOIN (FaAccountLedger AS AccountLedger " + accountGroup + ") ON "
               "Ledger.DocumentYear = AccountLedger.DocumentYear AND Ledger.BranchCode = AccountLedger.BranchCode AND "
               "Ledger.DocumentType = AccountLedger.DocumentType AND Ledger.SeriesCode = AccountLedger.SeriesCode AND "
               "Ledger.DocumentNo = AccountLedger.DocumentNo AND Ledger.AccountSno <> AccountLedger.AccountSno ";
    else
        sql += "AccountLedger.ChequeNo, AccountLedger.Narration, AccountLedger.Amount AS Amount "
               "FROM FaAccountLedger AS AccountLedger " + accountGroup + " ";
    // For cash and bank, this condition is on the right side of the LEFT JOIN, so only Ledger
    // lines whose document has a line for the account remain.
    sql += "WHERE AccountLedger.AccountCode = " + account;
    // RT and PT list only that type's receipt or payment documents dated StartDate; every other
    // code takes StartDate to LastDate inclusive. Zero amounts are always left out.
    if (IsCodeIn(r.code, "RT,PT"))
        sql += "AND AccountLedger.DocumentDate = " + SqlDate(p.StartDate) + " AND AccountLedger.DocumentType IN " +
               (r.code == "RT" ? "('BRE','CRE','CMO')" : "('BPA','CPA','PTY','CPU')") + " AND AccountLedger.Amount <> 0 ";
    else
        sql += "AND AccountLedger.DocumentDate >= " + SqlDate(p.StartDate) + " AND AccountLedger.DocumentDate <= " +
               SqlDate(p.LastDate) + " AND AccountLedger.Amount <> 0 ";
    sql += branches("AccountLedger");
    // Within a day the lines on the account's usual side come first.
    sql += "ORDER BY AccountLedger.DocumentDate, "
           "IIF((AccountGroupMaster.AccountHead IN (2,4) AND AccountLedger.Amount < 0) OR "
           "(AccountGroupMaster.AccountHead IN (1,3) AND AccountLedger.Amount > 0) OR "
           "(AccountLedger.DocumentType & AccountLedger.DocumentClassCode) = 'JOV07', 2, 1),  "
           "AccountLedger.BranchCode, AccountLedger.DocumentType, AccountLedger.SeriesCode, AccountLedger.DocumentNo ";
    // Within one document, the cash and bank lines keep their Sno order.
    if (cashBank) sql += ", Ledger.Sno ";
    h.Log(" Getting Records for Transaction of Account Ledger");
    h.Open(sql);
    h.Log(" Adding Transaction of Account Ledger Data to JSON");
    // The lines get Rows(false), while the two balance rows get Rows(true).
    h.AddRows(data, kLedgerRow, balance.Rows(false));

    h.Log(" Generating Query for Closing Balance of Account Ledger");
    // SqlNumber writes the total reached after the last line as a literal, so this one-row query
    // needs no table.
    sql = BalanceRowColumns("Closing Balance") + SqlNumber(balance.Value()) + " AS Amount ";
    h.Log(" Getting Records for Closing Balance of Account Ledger");
    h.Open(sql);
    h.Log(" Adding Closing Balance of Account Ledger Data to JSON");
    h.AddRows(data, kLedgerRow, balance.Rows(true));
}

}  // namespace

// The three fields are read before RunHandler so the lambda can capture them; the answer echoes
// GroupType as sent, and the normalized form is used for the rules.
std::string GetAccountLedger(clsClient& client, const JsonObject& request) {
    const std::string branchCode = request.StringOf("BranchCode");
    const std::string groupType = request.StringOf("GroupType");
    const std::string accountCode = request.StringOf("AccountCode");
    return RunHandler(client, request, "Error while getting Account Ledger.", [&](HandlerSkeleton& h) {
        AccountLedgerRequest r;
        r.code = NormalizeCode(groupType);
        r.branchCode = branchCode;
        r.accountCode = accountCode;
        const double startDate = RequestDate(request.StringOf("StartDate"));
        const double lastDate = RequestDate(request.StringOf("LastDate"));
        h.Begin(" Getting Account Ledger/Transaction");
        r.user = h.User;
        const CompanyInfo company = CompanyDates(h);
        h.Log(" Calculating Company Year Start Date");
        r.companyStart = company.StartDate;
        // Example: a company starting on 1 April uses its first start for any StartDate before 1
        // April of the next year, and the second start for any later date, even several years on.
        const double secondYear = AddOneYear(company.StartDate);
        r.companyYearStart = startDate < secondYear ? company.StartDate : secondYear;
        r.period = CheckedPeriod(h, company, startDate, lastDate, "Dashboard", IsCodeIn(r.code, "SA,PU"));
        const std::string accountName = AccountName(h, accountCode);
        // The header always reports an empty location, with IsLoc false.
        JsonArray data = h.StartAnswer({"StDt", FormatDateIso(startDate), "LtDt", FormatDateIso(lastDate), "ActCd",
                                        accountCode, "ActNm", accountName, "GrpTy", groupType, "LocCd", "", "LocNm", "",
                                        "IsLoc", false});
        // Other group codes get the header with an empty data array.
        if (IsCodeIn(r.code, "SA,PU,CH,BK,SD,SC,RT,PT")) {
            h.Log(" Getting AccountLedger Data");
            // Rows are built inside client.Trapped, and Require checks its result with this
            // message.
            h.Require(client.Trapped([&] { AddAccountLedgerRows(h, r, data); }), "Unable to get Account Ledger Data.");
        }
        return h.Finish(" Returning Account Ledger from JSON Object to Text");
    });
}

}  // namespace orv
