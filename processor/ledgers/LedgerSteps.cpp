// What the ledger, outstanding, order and stock actions share: the frame of the item actions,
// the account and item names of their headers and small SQL pieces.
#include "processor/ledgers/LedgerSteps.h"

#include "platform/Variant.h"
#include "platform/db/sqlite/JetFunctions.h"
#include "processor/DateRules.h"
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/PeriodSteps.h"
#include "processor/clsClient.h"

namespace orv {

// The six document members always come first, and the given ones follow in their order, so each
// call builds a new list. For example, DocumentRow({{"Qty", ...}}) yields seven members, DocYr to
// DocDt and then Qty.
RowMembers DocumentRow(std::initializer_list<RowMember> rest) {
    RowMembers row{
        {"DocYr", "DocumentYear", As::Integer},   {"BrnCd", "BranchCode", As::TrimmedText},
        {"DocTy", "DocumentType", As::Text},      {"SerCd", "SeriesCode", As::Text},
        {"DocNo", "DocumentNo", As::Text},        {"DocDt", "DocumentDate", As::Date},
    };
    row.insert(row.end(), rest);
    return row;
}

// Variant's NumberText gives the text written into the total and net rows' SELECT as a numeric
// constant.
std::string SqlNumber(double value) { return Variant(value).NumberText(); }

// The returned test captures this, so the RunningTotal must outlive every AddRows that uses it.
// Rows for balance lines and for lines between them can share one total.
HandlerSkeleton::RecordTest RunningTotal::Rows(bool balanceRow) {
    return [this, balanceRow, column = RecordColumn(column_)](const db::Recordset& rs) mutable {
        Variant v = column.Value(rs);
        // A null value is never a row, not even a balance row, and adds nothing.
        if (v.IsNull()) return false;
        const double value = v.ToDouble();
        // A 0 is dropped only between balance rows; a balance row of 0 is still kept.
        if (!balanceRow && value == 0) return false;
        // Rounding after each addition keeps the sum at places decimals. For example, with places
        // 2, 0.1 + 0.2 is stored as 0.3 rather than the float sum's tail.
        total_ = db::RoundHalfEven(total_ + value, places_);
        return true;
    };
}

// The request fields are read before RunHandler. The headline is captured by reference, so an
// error raised after the title is formed reads "Error while getting <title>", and one raised
// earlier, such as an unreadable date, reads only the bare prefix.
std::string ItemAnswer(clsClient& client, const JsonObject& request, const ItemTitles& titles, bool withStore,
                       const ItemRows& rows) {
    const std::string storeCode = request.StringOf("StoreCode");
    const std::string groupType = request.StringOf("GroupType");
    const std::string itemCode = request.StringOf("ItemCode");
    // A date that cannot be read fails before the title is formed.
    std::string headline = "Error while getting ";
    return RunHandler(client, request, headline, [&](HandlerSkeleton& h) {
        ItemRequest r;
        r.storeCode = storeCode;
        r.itemCode = itemCode;
        const double startDate = RequestDate(request.StringOf("StartDate"));
        const double lastDate = RequestDate(request.StringOf("LastDate"));
        r.code = NormalizeCode(groupType);
        // Only "ST" and "RQ" pick their own titles; "IQ" and every other code take titles.other.
        r.title = r.code == "ST" ? titles.stock : r.code == "RQ" ? titles.receipts : titles.other;
        headline += r.title;
        h.Begin(LogLine{" Getting ", r.title});
        r.user = h.User;
        const CompanyInfo company = CompanyDates(h);
        // The checked period is kept in r.period for the rows callback. "Item Summary" is the
        // label these checks are given.
        r.period = CheckedPeriod(h, company, startDate, lastDate, "Item Summary");
        std::string itemName, unit;
        ItemNameAndUnit(h, itemCode, itemName, unit);
        // The header is a flat list of name and value pairs.
        std::vector<Variant> header{"StDt",  FormatDateIso(startDate), "LtDt", FormatDateIso(lastDate),
                                    "ItmCd", itemCode,                 "ItmNm", itemName,
                                    "Unit",  unit,                     "GrpTy", groupType};
        // The store closes the header only where the action names one.
        if (withStore) header.insert(header.end(), {"StoCd", storeCode});
        JsonArray data = h.StartAnswer(header);
        // Only ST, RQ and IQ get rows; any other code answers with the header alone.
        if (IsCodeIn(r.code, "ST,RQ,IQ")) {
            h.Log(LogLine{" Getting ", r.title, " Data"});
            // The message is made only when the rows fail.
            if (!client.Trapped([&] { rows(h, r, data); })) h.Require(false, "Unable to get " + r.title + " Data.");
        }
        return h.Finish(LogLine{" Returning ", r.title, " from JSON Object to Text"});
    });
}

// Require fails the handler with the message when the client finds no such account, so the name is
// returned only for a known account.
std::string AccountName(HandlerSkeleton& h, const std::string& accountCode) {
    h.Log(" Getting Account Info");
    AccountInfo account;
    h.Require(h.Client().GetAccountInfo(accountCode, account), "Unable to Get Account Info.");
    return account.AccountName;
}

// Both outputs are filled by GetItemInfo; when it fails, Require stops the handler.
void ItemNameAndUnit(HandlerSkeleton& h, const std::string& itemCode, std::string& itemName, std::string& unit) {
    h.Log(" Getting Item Info");
    h.Require(h.Client().GetItemInfo(itemCode, itemName, unit), "Unable to Get Item Info.");
}

}  // namespace orv
