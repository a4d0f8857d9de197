// The accounts behind one dashboard figure: the group code picks one builder, whose query
// gives an amount per account; the account-name query around it gives the rows.
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/clsClient.h"
#include "processor/dashboards/SummaryFrame.h"
#include "processor/dashboards/SummaryQueries.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

const RowMembers kAccountSummaryRow{
    {"ActCd", "AccountCode", As::TrimmedText},
    {"ActNm", "AccountName", As::TrimmedText},
    {"GrpTy", "GroupType", As::Text},
    {"Place", "Place", As::Text, IfNull::Empty},
    {"Amt", "Amount", As::Number},
    {"IsLoc", "IsLocation", As::Boolean},
};

struct SummaryRun {
    HandlerSkeleton& h;
    JsonArray& data;
    const PeriodValues& p;
    const RequestRights& rights;
    const std::string& groupType;  // one whole entry of the builder's list
    const std::string& sentGroupType;  // as the request holds it, for the rows' GrpTy
};

// The builder's own progress words: "Generating SQL Query for <W> Account Summary" ...
struct Words {
    std::string text;
    const char* nameJoin = " for ";   // "Account Name of" in the balance builders
    const char* beforeAccount = " ";  // two blanks in one of them
};

// Wraps the inner query (AccountCode, Amount) with the account's name and place, runs it
// and adds a row per account with an amount. The place is that of the account's first
// address row, so an account with several address rows is listed once.
void AccountRows(const SummaryRun& run, const Words& w, const std::string& inner, bool withPlace = true) {
    const std::string summary = w.text + w.beforeAccount + "Account Summary";
    run.h.Log(std::string(" Generating Query for Account Name") + w.nameJoin + summary);
    const std::string place =
        withPlace ? "(SELECT TOP 1 FaAccountAddressMaster.Place FROM FaAccountAddressMaster WHERE "
                    "FaAccountAddressMaster.AccountCode = AccountSummary.AccountCode ORDER BY "
                    "FaAccountAddressMaster.AddressSno) AS Place, "
                  : "'' AS Place, ";
    const std::string sql = "SELECT AccountSummary.AccountCode, FaAccountMaster.AccountName, '" +
                            FixSQLQuote(run.sentGroupType) + "' AS GroupType, " + place +
                            "AccountSummary.Amount, False AS IsLocation FROM (" + inner +
                            ") AS AccountSummary LEFT JOIN FaAccountMaster ON "
                            "AccountSummary.AccountCode = FaAccountMaster.AccountCode ORDER BY FaAccountMaster.AccountName ";
    run.h.Log(" Getting Records for " + w.text + " Account Summary");
    run.h.Open(sql);
    run.h.Log(" Adding " + w.text + " Account Summary Data to JSON");
    run.h.AddRows(run.data, kAccountSummaryRow, "Amount");
}

std::string GroupIs(const std::string& code) { return "= '" + FixSQLQuote(code) + "' "; }

void SalesPurchase(const SummaryRun& run) {
    run.h.Log(" Generating SQL Query for Sales & Purchase Account Summary");
    if (!run.p.StartIsFirst || !run.p.LastIsEnd) run.h.Log(" Unioning SQL Query for Sales & Purchase Account Summary");
    AccountRows(run, {"Sales & Purchase", " of "}, PeriodMovements(SumBy::Key, GroupIs(run.groupType), run.p, run.rights),
                false);
}

void CashBankDebtorsCreditors(const SummaryRun& run) {
    run.h.Log(" Generating Balance Field for Cash/Bank/SD/SC Account Summary");
    run.h.Log(" Generating SQL Query for Cash/Bank/SD/SC Account Summary");
    if (!run.p.LastIsEnd) run.h.Log(" Unioning SQL Query for Cash/Bank/SD/SC Account Summary");
    AccountRows(run, {"Cash/Bank/SD/SC", " of "}, BalancesAsAt(SumBy::Key, GroupIs(run.groupType), run.p, run.rights));
}

// Debtors' bills for TR, creditors' for TP, due on StartDate.
void TodaysReceivablePayable(const SummaryRun& run) {
    const Words w{"Today's Receivable/Payable"};
    run.h.Log(" Generating SQL Query for " + w.text + " Account Summary");
    const double day = run.p.StartDate;
    AccountRows(run, w,
                "SELECT FaOSReg.AccountCode, " + DueAmountOn(day) + PendingBillsUpTo(day) +
                    "AND FaAccountGroupMaster.GroupType " + GroupIs(run.groupType == "TR" ? "SD" : "SC") +
                    run.rights.Branches("FaOSReg") + "GROUP BY FaOSReg.AccountCode ");
}

// The contra accounts of the cash and bank lines of StartDate: receipts for RT, payments for PT.
void TodaysReceiptsPayments(const SummaryRun& run) {
    const Words w{"Receipts/Payment Today"};
    run.h.Log(" Generating SQL Query for " + w.text + " Account Summary");
    AccountRows(run, w,
                "SELECT Ledger.AccountCode, ROUND(SUM(Ledger.Amount), 2) AS Amount " + ContraLinesOf(run.p.StartDate) +
                    "AND FaAccountLedger.Amount " + (run.groupType == "RT" ? "> 0 " : "< 0 ") +
                    run.rights.Branches("FaAccountLedger") + "GROUP BY Ledger.AccountCode ");
}

void Orders(const SummaryRun& run, OrderSide side, OrderShape shape, const Words& w) {
    run.h.Log(" Generating SQL Query for " + w.text + " Account Summary");
    const double day = shape == OrderShape::OfTheDay ? run.p.StartDate : run.p.LastDate;
    AccountRows(run, w,
                OrderQuery("Register.AccountCode, ", side, shape, day) + run.rights.Branches("Products") +
                    run.rights.Stores("Products") + "GROUP BY Register.AccountCode ");
}

// The builders in the order their lists are tried, under the group words of their progress
// line and step message.
struct AccountGroup {
    const char* list;
    const char* words;
    std::function<void(const SummaryRun&)> build;
};

const std::vector<AccountGroup>& Groups() {
    static const std::vector<AccountGroup> groups{
        {"SA,PU", "Sales/Purchase", SalesPurchase},
        {"CH,BK,SD,SC", "Cash/Bank/Debtors/Creditors", CashBankDebtorsCreditors},
        {"TR,TP", "Today's Receivable/Payable", TodaysReceivablePayable},
        {"RT,PT", "Receipt/Payment Today", TodaysReceiptsPayments},
        {"OR", "Order Received",
         [](const SummaryRun& r) { Orders(r, OrderSide::Sales, OrderShape::OfTheDay, {"Order Received"}); }},
        {"WD", "Weekly SO Delivery",
         [](const SummaryRun& r) { Orders(r, OrderSide::Sales, OrderShape::Deliveries, {"Weekly SO Delivery"}); }},
        {"OP", "Pending SO",
         [](const SummaryRun& r) { Orders(r, OrderSide::Sales, OrderShape::Pending, {"SO Pending"}); }},
        {"OI", "Order Issued",
         [](const SummaryRun& r) { Orders(r, OrderSide::Purchase, OrderShape::OfTheDay, {"Order Issued"}); }},
        {"WR", "Weekly PO Delivery",
         [](const SummaryRun& r) {
             Orders(r, OrderSide::Purchase, OrderShape::Deliveries, {"Weekly PO Delivery", " for ", "  "});
         }},
        {"PP", "Pending PO",
         [](const SummaryRun& r) { Orders(r, OrderSide::Purchase, OrderShape::Pending, {"PO Pending"}); }},
    };
    return groups;
}

}  // namespace

std::string GetAccountSummary(clsClient& client, const JsonObject& request) {
    const std::string startText = request.StringOf("StartDate");
    const std::string lastText = request.StringOf("LastDate");
    const std::string branchCode = request.StringOf("BranchCode");
    const std::string sent = request.StringOf("GroupType");
    const std::string groupType = NormalizeCode(sent);
    const std::string sentGroupType = EchoedCode(sent, groupType);
    return RunHandler(client, request, "Error while getting Account Summary.", [&](HandlerSkeleton& h) {
        const PeriodValues p = SummaryPeriod(h, startText, lastText, "Account Summary");
        JsonArray data = h.StartAnswer({"StDt", FormatDateIso(p.StartDate), "LtDt", FormatDateIso(p.LastDate)});
        // The order builders take no store of the request: only the user's stores narrow them.
        const RequestRights rights{branchCode, "", h.User};
        const SummaryRun run{h, data, p, rights, groupType, sentGroupType};
        for (const AccountGroup& group : Groups()) {
            if (!IsCodeIn(groupType, group.list)) continue;
            const std::string words = group.words;
            RunBuilder(h, " Getting " + words + " Account Summary Data", "Unable to get " + words + " Account Summary Data.",
                       [&] { group.build(run); });
            break;
        }
        return h.Finish(" Returning Account Summary from JSON Object to Text");
    });
}

}  // namespace orv
