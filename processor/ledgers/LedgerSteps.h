#pragma once
#include <functional>
#include <string>

#include "platform/json/Json.h"
#include "processor/Facts.h"
#include "processor/HandlerSkeleton.h"
#include "processor/Period.h"

namespace orv {

class clsClient;

// What the ledger, outstanding, order and stock actions share besides the handler skeleton.

// A row that starts with its document's key and date (DocYr, BrnCd, DocTy, SerCd, DocNo,
// DocDt), then the members given.
RowMembers DocumentRow(std::initializer_list<RowMember> rest);

// A number as the plain decimal text of a query's constant column.
std::string SqlNumber(double value);

// The running total of a ledger's rows: a record becomes a row when its column has a value
// (and, for the lines between the balance rows, one other than 0); each row's value is added
// and the sum rounded half to even.
class RunningTotal {
public:
    RunningTotal(const char* column, int places) : column_(column), places_(places) {}
    HandlerSkeleton::RecordTest Rows(bool balanceRow);
    double Value() const { return total_; }

private:
    const char* column_;
    int places_;
    double total_ = 0;
};

// One request of the item actions (item ledger, stock by store).
struct ItemRequest {
    std::string code;  // the group code by the one rule
    std::string storeCode, itemCode, title;
    UserFacts user;
    PeriodValues period;
};

// The frame of the two item actions: the title by group code (ST, RQ, anything else), the
// checks, the item's header (with the store when asked) and the rows.
struct ItemTitles {
    const char *stock, *receipts, *other;
};
using ItemRows = std::function<void(HandlerSkeleton&, const ItemRequest&, JsonArray&)>;
std::string ItemAnswer(clsClient& client, const JsonObject& request, const ItemTitles& titles, bool withStore,
                       const ItemRows& rows);

// The steps that name the account and the item of a header.
std::string AccountName(HandlerSkeleton& h, const std::string& accountCode);
void ItemNameAndUnit(HandlerSkeleton& h, const std::string& itemCode, std::string& itemName, std::string& unit);

constexpr const char* kUnionAll = "\r\nUNION ALL \r\n";

}  // namespace orv
