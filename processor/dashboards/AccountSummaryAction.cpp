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

struct AccountGroup;

// A summary's run with the builder that the group code picked.
struct AccountRun : SummaryRun {
    const AccountGroup& group;
};

// The builder's own progress words: "Generating SQL Query for <W> Account Summary" ...
struct Words {
    const char* text;
    const char* nameJoin = " for ";   // "Account Name of" in the balance builders
    const char* beforeAccount = " ";  // two blanks in one of them
};

// A builder with the group codes it takes, made once with its progress lines and failure
// message; the order builders' side and shape.
struct AccountGroup {
    using Build = void (*)(const AccountRun&);
    AccountGroup(const char* list, std::string_view groupWords, const Words& w, Build build,
                 OrderSide side = OrderSide::Sales, OrderShape shape = OrderShape::OfTheDay)
        : progress(std::string(" Getting ").append(groupWords).append(" Account Summary Data")),
          failure(std::string("Unable to get ").append(groupWords).append(" Account Summary Data.")),
          generatingSql(std::string(" Generating SQL Query for ").append(w.text).append(" Account Summary")),
          generatingName(std::string(" Generating Query for Account Name")
                             .append(w.nameJoin).append(w.text).append(w.beforeAccount).append("Account Summary")),
          records(std::string(" Getting Records for ").append(w.text).append(" Account Summary")),
          adding(std::string(" Adding ").append(w.text).append(" Account Summary Data to JSON")),
          list(list), build(build), side(side), shape(shape) {}
    // Whether code (as NormalizeCode gives it) is one whole entry of the list.
    bool Takes(std::string_view code) const { return IsCodeIn(code, list); }
    std::string progress, failure;
    std::string generatingSql, generatingName, records, adding;
    const char* list;  // "SD,SC,..."
    Build build;
    OrderSide side;
    OrderShape shape;
};

// Wraps the inner query (AccountCode, Amount), which appendInner appends, with the account's
// name and place, runs it and adds a row per account with an amount. The place is that of
// the account's first address row, so an account with several address rows is listed once.
template <class AppendInner>
void AccountRows(const AccountRun& run, AppendInner&& appendInner, bool withPlace = true) {
    std::string sql;
    sql.reserve(2048);  // the wrapper and an inner query as most are: one allocation, not a doubling chain
    AppendFixedSQLQuote(sql.append("SELECT AccountSummary.AccountCode, FaAccountMaster.AccountName, '"), run.sentGroupType)
        .append("' AS GroupType, ");
    sql.append(withPlace ? "(SELECT TOP 1 FaAccountAddressMaster.Place FROM FaAccountAddressMaster WHERE "
                           "FaAccountAddressMaster.AccountCode = AccountSummary.AccountCode ORDER BY "
                           "FaAccountAddressMaster.AddressSno) AS Place, "
                         : "'' AS Place, ");
    appendInner(sql.append("AccountSummary.Amount, False AS IsLocation FROM ("));
    sql.append(") AS AccountSummary LEFT JOIN FaAccountMaster ON "
               "AccountSummary.AccountCode = FaAccountMaster.AccountCode ORDER BY FaAccountMaster.AccountName ");
    run.h.Log(run.group.generatingName);
    run.h.Log(run.group.records);
    run.h.Open(sql);
    run.h.Log(run.group.adding);
    run.h.AddRows(run.data, kAccountSummaryRow, "Amount");
}

std::string& GroupIs(std::string& sql, std::string_view code) {
    return AppendFixedSQLQuote(sql.append("= '"), code).append("' ");
}

void SalesPurchase(const AccountRun& run) {
    run.h.Log(run.group.generatingSql);
    if (!run.p.StartIsFirst || !run.p.LastIsEnd) run.h.Log(" Unioning SQL Query for Sales & Purchase Account Summary");
    std::string groups;
    GroupIs(groups, run.groupType);
    AccountRows(run, [&](std::string& sql) { sql.append(PeriodMovements(SumBy::Key, groups, run.p, run.rights)); }, false);
}

void CashBankDebtorsCreditors(const AccountRun& run) {
    run.h.Log(" Generating Balance Field for Cash/Bank/SD/SC Account Summary");
    run.h.Log(run.group.generatingSql);
    if (!run.p.LastIsEnd) run.h.Log(" Unioning SQL Query for Cash/Bank/SD/SC Account Summary");
    std::string groups;
    GroupIs(groups, run.groupType);
    AccountRows(run, [&](std::string& sql) { sql.append(BalancesAsAt(SumBy::Key, groups, run.p, run.rights)); });
}

// Debtors' bills for TR, creditors' for TP, due on StartDate.
void TodaysReceivablePayable(const AccountRun& run) {
    run.h.Log(run.group.generatingSql);
    const double day = run.p.StartDate;
    AccountRows(run, [&](std::string& sql) {
        sql.append("SELECT FaOSReg.AccountCode, ").append(DueAmountOn(day)).append(PendingBillsUpTo(day));
        GroupIs(sql.append("AND FaAccountGroupMaster.GroupType "), run.groupType == "TR" ? "SD" : "SC");
        sql.append(run.rights.Branches("FaOSReg")).append("GROUP BY FaOSReg.AccountCode ");
    });
}

// The contra accounts of the cash and bank lines of StartDate: receipts for RT, payments for PT.
void TodaysReceiptsPayments(const AccountRun& run) {
    run.h.Log(run.group.generatingSql);
    AccountRows(run, [&](std::string& sql) {
        ContraLinesOf(sql.append("SELECT Ledger.AccountCode, ROUND(SUM(Ledger.Amount), 2) AS Amount "), run.p.StartDate)
            .append("AND FaAccountLedger.Amount ")
            .append(run.groupType == "RT" ? "> 0 " : "< 0 ")
            .append(run.rights.Branches("FaAccountLedger"))
            .append("GROUP BY Ledger.AccountCode ");
    });
}

void Orders(const AccountRun& run) {
    const AccountGroup& g = run.group;
    run.h.Log(g.generatingSql);
    const double day = g.shape == OrderShape::OfTheDay ? run.p.StartDate : run.p.LastDate;
    AccountRows(run, [&](std::string& sql) {
        sql.append(OrderQuery("Register.AccountCode, ", g.side, g.shape, day))
            .append(run.rights.Branches("Products"))
            .append(run.rights.Stores("Products"))
            .append("GROUP BY Register.AccountCode ");
    });
}

// The builders in the order their lists are tried, under the group words of their progress
// line and step message.
const std::vector<AccountGroup>& Groups() {
    using enum OrderSide;
    using enum OrderShape;
    static const std::vector<AccountGroup> groups{
        {"SA,PU", "Sales/Purchase", {"Sales & Purchase", " of "}, SalesPurchase},
        {"CH,BK,SD,SC", "Cash/Bank/Debtors/Creditors", {"Cash/Bank/SD/SC", " of "}, CashBankDebtorsCreditors},
        {"TR,TP", "Today's Receivable/Payable", {"Today's Receivable/Payable"}, TodaysReceivablePayable},
        {"RT,PT", "Receipt/Payment Today", {"Receipts/Payment Today"}, TodaysReceiptsPayments},
        {"OR", "Order Received", {"Order Received"}, Orders, Sales, OfTheDay},
        {"WD", "Weekly SO Delivery", {"Weekly SO Delivery"}, Orders, Sales, Deliveries},
        {"OP", "Pending SO", {"SO Pending"}, Orders, Sales, Pending},
        {"OI", "Order Issued", {"Order Issued"}, Orders, Purchase, OfTheDay},
        {"WR", "Weekly PO Delivery", {"Weekly PO Delivery", " for ", "  "}, Orders, Purchase, Deliveries},
        {"PP", "Pending PO", {"PO Pending"}, Orders, Purchase, Pending},
    };
    return groups;
}

}  // namespace

std::string GetAccountSummary(clsClient& client, const JsonObject& request) {
    const SummaryRequest sent(request, "BranchCode");
    return RunHandler(client, request, "Error while getting Account Summary.", [&](HandlerSkeleton& h) {
        SummaryStart start = StartSummary(h, sent, "Account Summary");
        // The order builders take no store of the request: only the user's stores narrow them.
        const RequestRights rights{sent.place, "", h.User};
        for (const AccountGroup& group : Groups()) {
            if (!group.Takes(sent.groupType)) continue;
            const AccountRun run{{h, start.data, start.p, rights, sent.groupType, sent.sentGroupType}, group};
            RunBuilder(h, group.progress, group.failure, [&] { group.build(run); });
            break;
        }
        return h.Finish(" Returning Account Summary from JSON Object to Text");
    });
}

}  // namespace orv
