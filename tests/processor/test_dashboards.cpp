// The dashboard tiles, the account summaries and the item summaries on the demo companies.
// Expected figures come from the ledger lines, bills and order lines themselves, summed here
// in whole paise and thousandths; the balance masters' month columns are never read.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "ProcessorFixture.h"
#include "processor/GroupCodes.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "setup/Clock.h"
#include "setup/clsSetup.h"

using namespace orv;
using namespace orv::ptest;

namespace {

using demo::CompanyRole;

long long Cents(double v) { return std::llround(v * 100); }
// Quantities become whole thousandths in the same way, e.g. 2.5 gives 2500.
long long Milli(double v) { return std::llround(v * 1000); }
double Num(const Variant& v) { return v.IsNull() || v.IsEmpty() ? 0 : v.ToDouble(); }
std::string Text(const Variant& v) { return v.ToText(); }

// num / den rounded to the nearest whole number, a half to the even one (den > 0).
long long RoundHalfEven(long long num, long long den) {
    // C++ division truncates toward zero, so a negative num leaves a negative remainder and a
    // quotient one too high. The next step moves to the floor: -7/2 gives q=-3, r=-1, then r=1,
    // q=-4.
    long long q = num / den, r = num % den;
    if (r < 0) r += den, --q;
    // Rounds up when the remainder is over half, or exactly half with q odd. 5/2: q=2, r=1, q
    // even, stays 2. 7/2: q=3 odd, becomes 4. -5/2: floored to q=-3, r=1, becomes -2. The test
    // uses q % 2 != 0 because a negative odd q gives -1.
    if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
    return q;
}

// The books of one company as plain lines.
struct Books {
    // One ledger line. document joins year, branch, type, series and number, so the receipts and
    // payments tiles can find the other lines of the same voucher, and sno tells the lines of one
    // voucher apart.
    struct Line {
        std::string account, branch, document;
        double date = 0;
        // Signed as stored; the tiles flip the sign for sales, creditors and receipts.
        long long cents = 0;
        int sno = 0;
    };
    // One stock movement. A positive milli counts as received and a negative one as issued on the
    // day tiles.
    struct ItemLine {
        std::string item, store;
        double date = 0;
        long long milli = 0;
    };
    // One outstanding bill. billDate is 0 when the column is null, and creditPeriod days are added
    // to the bill's date to get its due day.
    struct Bill {
        std::string account, branch, type;
        double date = 0, billDate = 0;
        int creditPeriod = 0;
        long long pending = 0;
    };
    // An order line, or one delivery schedule line of it (schedule = true).
    struct OrderLine {
        // Schedule lines are copies of their order line with the delivery date and pending
        // quantities replaced. byMainUnit is set when RateOn is "M".
        bool sales = true, schedule = false, cancelled = false, byMainUnit = true;
        std::string account, branch, store;
        double orderDate = 0, deliveryDate = 0;
        // per is the count of units the rate is quoted for, and factor is the item master's
        // conversion factor in thousandths.
        long long amount = 0, rate = 0, per = 1, qty = 0, qty1 = 0, factor = 0;  // paise, thousandths
    };
    // Every account of the master gets an entry, so the .at() lookups below throw
    // std::out_of_range for a line whose account is not in the master.
    std::map<std::string, std::string> groupOf;  // account code -> group type
    std::vector<Line> ledger;
    // Read only from the OpeningBalance column, never from the month columns.
    std::vector<std::tuple<std::string, std::string, long long>> openings;  // account, branch, cents
    std::vector<ItemLine> items;
    std::vector<std::tuple<std::string, std::string, long long>> stockOpenings;  // item, store, thousandths
    std::vector<Bill> bills;
    // Holds both order lines and schedule lines, told apart by their schedule flag.
    std::vector<OrderLine> orders;
};

// Opens the query on the connection and hands each row to each until Eof, so an empty table makes
// no calls.
void Read(db::Connection& c, const std::string& sql, const std::function<void(const db::Recordset&)>& each) {
    db::Recordset rs;
    rs.Open(sql, c);
    for (; !rs.Eof(); rs.MoveNext()) each(rs);
}

// The books are read once per folder and kept for the whole test run. A unique_ptr keeps each
// Books at a fixed address, so references handed out earlier stay valid as the map grows.
const Books& BooksOf(const std::string& folder) {
    static std::map<std::string, std::unique_ptr<Books>> cache;
    auto& slot = cache[folder];
    if (slot) return *slot;
    // The slot is filled before reading, so every later call for the folder returns this same
    // object.
    slot = std::make_unique<Books>();
    Books& b = *slot;
    db::Connection c;
    c.Open(folder + "/Orvandel.mdb");
    Read(c, "SELECT M.AccountCode, G.GroupType FROM FaAccountMaster AS M LEFT JOIN FaAccountGroupMaster AS G ON "
            "M.ParentGroupCode = G.AccountGroupCode",
         [&](const db::Recordset& r) { b.groupOf[Text(r["AccountCode"])] = Text(r["GroupType"]); });
    Read(c, "SELECT * FROM FaAccountLedger", [&](const db::Recordset& r) {
        // The document key is built from the same five columns for every line of a voucher, so
        // equal keys mean the same voucher.
        b.ledger.push_back({Text(r["AccountCode"]), Text(r["BranchCode"]),
                            Text(r["DocumentYear"]) + "|" + Text(r["BranchCode"]) + "|" + Text(r["DocumentType"]) + "|" +
                                Text(r["SeriesCode"]) + "|" + Text(r["DocumentNo"]),
                            r["DocumentDate"].ToDate(), Cents(Num(r["Amount"])), static_cast<int>(r["Sno"].ToLong())});
    });
    Read(c, "SELECT AccountCode, BranchCode, OpeningBalance FROM FaAccountBalanceMaster", [&](const db::Recordset& r) {
        b.openings.emplace_back(Text(r["AccountCode"]), Text(r["BranchCode"]), Cents(Num(r["OpeningBalance"])));
    });
    Read(c, "SELECT ItemCode, StoreCode, DocumentDate, Quantity FROM FaItemLedger", [&](const db::Recordset& r) {
        b.items.push_back({Text(r["ItemCode"]), Text(r["StoreCode"]), r["DocumentDate"].ToDate(), Milli(Num(r["Quantity"]))});
    });
    Read(c, "SELECT ItemCode, StoreCode, OpeningQuantity FROM FaStockMaster", [&](const db::Recordset& r) {
        b.stockOpenings.emplace_back(Text(r["ItemCode"]), Text(r["StoreCode"]), Milli(Num(r["OpeningQuantity"])));
    });
    // A null BillDate becomes 0, which the due-day check below reads as "use the document date".
    Read(c, "SELECT * FROM FaOSReg", [&](const db::Recordset& r) {
        b.bills.push_back({Text(r["AccountCode"]), Text(r["BranchCode"]), Text(r["DocumentType"]),
                           r["DocumentDate"].ToDate(), r["BillDate"].IsNull() ? 0 : r["BillDate"].ToDate(),
                           static_cast<int>(Num(r["CreditPeriod"])), Cents(Num(r["PendingAmount"]))});
    });
    // The same reading runs for the sales and the purchase order tables; the table names are built
    // from side.
    for (bool sales : {true, false}) {
        const std::string side = sales ? "Sales" : "Purchase";
        // Keyed by document and item line, so each schedule row can find the order line it belongs
        // to.
        std::map<std::string, Books::OrderLine> lines;  // by document and line key
        // The key is built inside the query with & so both the products and the schedule queries
        // give identical text for the same line.
        const std::string key = "P.DocumentYear & '|' & P.BranchCode & '|' & P.DocumentType & '|' & P.SeriesCode & '|' & "
                                "P.DocumentNo & '|' & P.ItemCode & '|' & P.ItemSno";
        // The left joins bring the order's date and account from its register and the conversion
        // factor from the item master. An item missing from the master gives a null factor, which
        // Num turns into 0.
        Read(c, "SELECT " + key + " AS LineKey, P.*, R.DocumentDate AS OrderDate, R.AccountCode, I.ConversionFactor "
                "FROM (Fa" + side + "OrderProducts AS P LEFT JOIN Fa" + side + "OrderRegister AS R ON "
                "P.DocumentYear = R.DocumentYear AND P.BranchCode = R.BranchCode AND P.DocumentType = R.DocumentType AND "
                "P.SeriesCode = R.SeriesCode AND P.DocumentNo = R.DocumentNo) LEFT JOIN FaItemMaster AS I ON "
                "P.ItemCode = I.ItemCode",
             [&](const db::Recordset& r) {
                 Books::OrderLine l;
                 l.sales = sales;
                 l.cancelled = r["Cancelled"].ToBool();
                 l.byMainUnit = Text(r["RateOn"]) == "M";
                 l.account = Text(r["AccountCode"]);
                 l.branch = Text(r["BranchCode"]);
                 l.store = Text(r["StoreCode"]);
                 l.orderDate = r["OrderDate"].ToDate();
                 l.amount = Cents(Num(r["Amount"]));
                 l.rate = Cents(Num(r["Rate"]));
                 l.per = std::llround(Num(r["Per"]));
                 // Both pending quantity columns are kept. PendingValue reads qty1 only when the
                 // rate is not on the main unit.
                 l.qty = Milli(Num(r["PendingQuantity"]));
                 l.qty1 = Milli(Num(r["PendingQuantity1"]));
                 l.factor = Milli(Num(r["ConversionFactor"]));
                 // A repeated key overwrites the earlier entry in lines, but both rows are still
                 // pushed to orders.
                 lines[Text(r["LineKey"])] = l;
                 b.orders.push_back(l);
             });
        const std::string skey = "S.DocumentYear & '|' & S.BranchCode & '|' & S.DocumentType & '|' & S.SeriesCode & '|' & "
                                 "S.DocumentNo & '|' & S.ItemCode & '|' & S.ItemSno";
        Read(c, "SELECT " + skey + " AS LineKey, S.* FROM Fa" + side + "OrderSchedule AS S", [&](const db::Recordset& r) {
            // lines.at throws if a schedule row has no product line on the same side. The copy
            // keeps the line's account, branch, store, rate, per, factor, cancelled flag and order
            // date.
            Books::OrderLine l = lines.at(Text(r["LineKey"]));
            l.schedule = true;
            l.deliveryDate = r["DeliveryDate"].ToDate();
            l.qty = Milli(Num(r["PendingQuantity"]));
            l.qty1 = Milli(Num(r["PendingQuantity1"]));
            b.orders.push_back(l);
        });
    }
    return b;
}

// The value of an order line's pending quantities at its rate, in paise.
long long PendingValue(const Books::OrderLine& l) {
    // The pending quantity already in the rated unit when the rate is on the main unit.
    long long qty = l.qty;  // thousandths of the rated unit
    // qty times factor is in millionths, and dividing by 1000 brings it back to thousandths before
    // adding qty1. Example: qty 2000, factor 1500, qty1 500 gives 500 + 3000 = 3500.
    if (!l.byMainUnit) qty = l.qty1 + RoundHalfEven(l.qty * l.factor, 1000);
    // Thousandths times paise, divided by 1000·per, gives paise. Example: qty 3500 at rate 1200
    // per 1 gives 3500·1200/1000 = 4200 paise, i.e. 3.5 units at 12.00.
    return RoundHalfEven(qty * l.rate, 1000 * l.per);
}

// What the request and the user allow: the request's branch and store, the user's lists.
struct Rights {
    std::string branch, store;
    std::set<std::string> branches, stores;  // empty: all
    bool Branch(const std::string& b) const {
        // Both tests must pass: a blank request branch or an equal one, and an empty user list or
        // one that holds it. With branch "02" and the clerk's list, "01" fails the first test.
        return (branch.empty() || b == branch) && (branches.empty() || branches.count(b));
    }
    bool Store(const std::string& s) const { return (store.empty() || s == store) && (stores.empty() || stores.count(s)); }
};
// The rights the expectations give the CLERK user: no requested branch or store, branches 01 and
// 02, stores S01 and S02.
const Rights kClerkRights{"", "", {"01", "02"}, {"S01", "S02"}};

// One tile or summary row. The defaulted == compares all five fields, so the dates, caption, group
// and units must all agree, and the order of rows in a vector must agree too.
struct Row {
    std::string first, last, caption, group;
    long long units;  // paise, thousandths for quantities
    bool operator==(const Row&) const = default;
};
// Lets gtest print rows when two lists differ.
std::ostream& operator<<(std::ostream& o, const Row& r) {
    return o << r.first << " " << r.last << " " << r.caption << " " << r.group << " " << r.units;
}

// start and last are the period asked for, today is the dashboard's day, and weekEnd is the last
// delivery day the weekly order tiles count.
struct Span {
    double start, last, today, weekEnd;
};

std::string Iso(double d) { return FormatDateIso(d); }
// Day-first with zero padding, as in the weekly caption: 8 January 2005 gives "08/01/2005".
std::string DayFirst(double d) {
    DateParts p = SplitDate(d);
    char t[16];
    std::snprintf(t, sizeof t, "%02d/%02d/%04d", p.day, p.month, p.year);
    return t;
}

// Every tile worked out from the lines.
std::vector<Row> ExpectedTiles(const Books& b, const Span& s, const Rights& r) {
    std::vector<Row> rows;
    // A tile whose value is zero is left out, so the expected list and the answer both omit it and
    // the row count varies by period.
    auto add = [&](double first, double last, const char* caption, const char* group, long long units) {
        if (units != 0) rows.push_back({Iso(first), Iso(last), caption, group, units});
    };
    // Per group type: period totals for SA and PU, balances as at last for CH, BK, SD and SC.
    std::map<std::string, long long> sum;
    for (const auto& l : b.ledger) {
        const std::string& g = b.groupOf.at(l.account);
        if (!r.Branch(l.branch)) continue;
        // Sales and purchases are flows, so only lines inside start..last count.
        if ((g == "SA" || g == "PU") && l.date >= s.start && l.date <= s.last) sum[g] += l.cents;
        // Cash, bank, debtors and creditors are balances as at last, so every line up to last
        // counts, with no lower bound, on top of the openings added below.
        if ((g == "CH" || g == "BK" || g == "SD" || g == "SC") && l.date <= s.last) sum[g] += l.cents;
    }
    // Openings go to every group except SA and PU, including groups that no tile reads.
    for (const auto& [account, branch, cents] : b.openings)
        if (r.Branch(branch) && b.groupOf.at(account) != "SA" && b.groupOf.at(account) != "PU")
            sum[b.groupOf.at(account)] += cents;
    // Sales are shown with the stored sign flipped, and creditors likewise below.
    add(s.start, s.last, "Sales", "SA", -sum["SA"]);
    add(s.start, s.last, "Purchase", "PU", sum["PU"]);
    add(s.start, s.last, "Cash Balance", "CH", sum["CH"]);
    add(s.start, s.last, "Bank Balance", "BK", sum["BK"]);
    add(s.start, s.last, "Debtors", "SD", sum["SD"]);
    add(s.start, s.last, "Creditors", "SC", -sum["SC"]);

    // A bill counts only when it is due exactly today; overdue bills and bills due later are left
    // out.
    long long receivable = 0, payable = 0;
    for (const auto& bill : b.bills) {
        // Settled or negative bills, bills dated after today and bills of other branches are
        // skipped.
        if (bill.pending <= 0 || bill.date > s.today || !r.Branch(bill.branch)) continue;
        // For PUR, EXP and SNT with a bill date, the credit period runs from the bill date;
        // otherwise it runs from the document date. A bill dated 30 days back with a 30-day period
        // is due today.
        bool fromBill = (bill.type == "PUR" || bill.type == "EXP" || bill.type == "SNT") && bill.billDate != 0;
        // Bills of debtor accounts add to receivable and every other group to payable.
        if ((fromBill ? bill.billDate : bill.date) + bill.creditPeriod != s.today) continue;
        (b.groupOf.at(bill.account) == "SD" ? receivable : payable) += bill.pending;
    }
    add(s.today, s.today, "Today's Receivable", "TR", receivable);
    add(s.today, s.today, "Today's Payable", "TP", payable);

    // For each cash or bank line dated today, the voucher's other lines are summed with the sign
    // flipped. A receipt of 500 has cash +50000 and party -50000, giving receipts +50000. A
    // payment of 300 gives payments -30000, which the tile shows as 30000.
    long long receipts = 0, payments = 0;
    for (const auto& money : b.ledger) {
        const std::string& g = b.groupOf.at(money.account);
        if ((g != "CH" && g != "BK") || money.date != s.today || !r.Branch(money.branch)) continue;
        // Skipping the money line's own sno keeps it out of its own sum.
        for (const auto& other : b.ledger)
            if (other.document == money.document && other.sno != money.sno)
                (money.cents > 0 ? receipts : payments) -= other.cents;
    }
    add(s.today, s.today, "Today's Receipts", "RT", receipts);
    add(s.today, s.today, "Today's Payments", "PT", -payments);

    for (bool sales : {true, false}) {
        long long today = 0, week = 0, pending = 0;
        for (const auto& l : b.orders) {
            if (l.sales != sales || l.cancelled || !r.Branch(l.branch) || !r.Store(l.store)) continue;
            // Today's tile takes the full amount of order lines dated today, pending or not.
            if (!l.schedule && l.orderDate == s.today) today += l.amount;
            // The weekly tile has no lower bound, so schedule lines already past their delivery
            // date still count while quantity is pending.
            if (l.schedule && l.qty > 0 && l.deliveryDate <= s.weekEnd) week += PendingValue(l);
            // Pending orders count every line with pending quantity ordered up to last, however
            // early.
            if (!l.schedule && l.qty > 0 && l.orderDate <= s.last) pending += PendingValue(l);
        }
        // With weekEnd on 8 January 2005 this gives "SO Dly upto 08/01/2005".
        const std::string weekCaption = std::string(sales ? "SO" : "PO") + " Dly upto " + DayFirst(s.weekEnd);
        add(s.today, s.today, sales ? "Today's SO" : "Today's PO", sales ? "OR" : "OI", today);
        // Pushed directly because the caption is built text; a zero total is still left out, as
        // add does.
        if (week != 0) rows.push_back({Iso(s.today), Iso(s.weekEnd), weekCaption, sales ? "WD" : "WR", week});
        add(s.start, s.last, sales ? "SO Pending" : "PO Pending", sales ? "OP" : "PP", pending);
    }
    // The orders' tiles come sales first: OR, WD, OP, then OI, WR, PP.

    long long stock = 0, received = 0, issued = 0;
    // Closing stock as at last is every opening in the allowed stores plus every movement up to
    // last, over all items.
    for (const auto& [item, store, milli] : b.stockOpenings)
        if (r.Store(store)) stock += milli;
    for (const auto& l : b.items) {
        if (!r.Store(l.store)) continue;
        if (l.date <= s.last) stock += l.milli;
        // Only today's movements, split by sign.
        if (l.date == s.today) (l.milli > 0 ? received : issued) += l.milli;
    }
    add(s.start, s.last, "Stock Quantity", "ST", stock);
    add(s.today, s.today, "Today's Rec.Qty", "RQ", received);
    // Issues are negative, so the tile flips them to a positive quantity.
    add(s.today, s.today, "Today's Isu.Qty", "IQ", -issued);
    return rows;
}

// These three tiles carry quantities in thousandths; every other group carries paise.
bool IsQuantity(const std::string& group) { return group == "ST" || group == "RQ" || group == "IQ"; }

// An answer without Data gives an empty list, which can only equal an expected list that is also
// empty.
std::vector<Row> TileRows(const JsonObject& answer) {
    std::vector<Row> rows;
    if (!answer.HasMember("Data")) return rows;
    JsonArray data = answer.ArrayOf("Data");
    for (int i = 0; i < data.Size(); ++i) {
        JsonObject o = data.ObjectAt(i);
        const std::string group = o.StringOf("GrpTy");
        // Amt is sent as text. std::stod throws on text that is not a number, and the value is
        // then converted to the same units as the expected rows.
        const double amount = std::stod(o.StringOf("Amt"));
        rows.push_back({o.StringOf("StDt"), o.StringOf("LtDt"), o.StringOf("ActNm"), group,
                        IsQuantity(group) ? Milli(amount) : Cents(amount)});
    }
    return rows;
}

// A settings-and-log object whose clock stands on the demo's today.
clsSetup& DemoDay() {
    // Built once and shared by every Dashboard call. The manual clock sits 0.4 of a day past the
    // demo's date, so its day is the demo's today whatever the real date is.
    static clsSetup setup(Demo().programFolder, clsSetup::Build::Server, std::make_shared<ManualClock>(Demo().today + 0.4));
    return setup;
}

// The restricted user's sign-in fields, added to a request with With.
const Fields kClerk{{"UserID", "CLERK"}, {"Password", "clerk123"}};

// Appends more after the request's own fields; request is taken by value, so the caller's list is
// left unchanged.
Fields With(Fields request, const Fields& more) {
    request.insert(request.end(), more.begin(), more.end());
    return request;
}

}  // namespace

class Dashboards : public ProcessorTest {
protected:
    // The dashboard's rows; the test company runs in test mode, the others on the demo's today.
    static JsonObject Dashboard(CompanyRole role, const Fields& request) {
        // Test mode is passed only for the TestMode company, which runs on its own fixed day
        // instead of the demo's.
        return Ask(With({{"Action", "DashBoard"}, {"FolderName", Folder(role)}}, request), &DemoDay(),
                   role == CompanyRole::TestMode);
    }
    // Each value is converted to paise or thousandths before adding, so the sum compares exactly
    // with a tile's units.
    static long long Sum(const JsonObject& answer, const char* member, bool quantity = false) {
        long long sum = 0;
        for (const std::string& v : Members(answer, member)) sum += quantity ? Milli(std::stod(v)) : Cents(std::stod(v));
        return sum;
    }
};

// Each tile for a whole year, a period starting and ending mid-month, the default period and
// the test company under test mode, for the supervisor and for the restricted clerk.
TEST_F(Dashboards, EveryTileAgreesWithTheLines) {
    const demo::DemoCompany& current = Demo().Company(CompanyRole::Current);
    const demo::DemoCompany& test = Demo().Company(CompanyRole::TestMode);
    const double today = Demo().today;
    DateParts t = SplitDate(today);
    // From the 10th of the company's first month to the 20th of the month before today's
    // (or today when that is too early).
    double midLast = DateSerial(t.year, t.month - 1, 20);
    // If the 20th of last month is not after the 10th of the first month, last is today instead,
    // so the period is never empty or reversed.
    if (midLast <= current.startDate + 9) midLast = today;
    // The test-mode company's fixed today and the end of its delivery week, seven days on.
    const double testToday = DateSerial(2005, 1, 1), testWeek = DateSerial(2005, 1, 8);
    // The default-period case sends a start of 1899-12-30 and expects the company's whole year
    // back. The clerk cases also carry the clerk's rights, so the expectations filter the same
    // branches and stores.
    struct Case {
        const char* what;
        CompanyRole role;
        Fields request;
        Span span;
        Rights rights;
    } cases[] = {
        {"whole year", CompanyRole::Current, {{"StartDate", Iso(current.startDate)}, {"LastDate", Iso(current.lastDate)}},
         {current.startDate, current.lastDate, today, today + 7}, {}},
        {"mid-month", CompanyRole::Current, {{"StartDate", Iso(current.startDate + 9)}, {"LastDate", Iso(midLast)}},
         {current.startDate + 9, midLast, today, today + 7}, {}},
        {"default period", CompanyRole::Current, {{"StartDate", "1899-12-30"}, {"LastDate", "2001-01-01"}},
         {current.startDate, current.lastDate, today, today + 7}, {}},
        {"clerk", CompanyRole::Current,
         With(kClerk, {{"StartDate", Iso(current.startDate + 9)}, {"LastDate", Iso(midLast)}}),
         {current.startDate + 9, midLast, today, today + 7}, kClerkRights},
        {"clerk asking one branch and store", CompanyRole::Current,
         With(kClerk, {{"StartDate", Iso(current.startDate)}, {"LastDate", Iso(current.lastDate)},
                       {"BranchCode", "02"}, {"StoreCode", "S01"}}),
         {current.startDate, current.lastDate, today, today + 7}, {"02", "S01", {"01", "02"}, {"S01", "S02"}}},
        {"test mode, whole year", CompanyRole::TestMode, {{"StartDate", "2004-04-01"}, {"LastDate", "2005-03-31"}},
         {test.startDate, test.lastDate, testToday, testWeek}, {}},
        {"test mode, inside one month", CompanyRole::TestMode, {{"StartDate", "2004-11-10"}, {"LastDate", "2004-11-20"}},
         {DateSerial(2004, 11, 10), DateSerial(2004, 11, 20), testToday, testWeek}, {}},
        {"test mode, from a 1st to mid-month", CompanyRole::TestMode, {{"StartDate", "2004-06-01"}, {"LastDate", "2004-11-20"}},
         {DateSerial(2004, 6, 1), DateSerial(2004, 11, 20), testToday, testWeek}, {}},
        {"test mode, from mid-month to a month end", CompanyRole::TestMode,
         {{"StartDate", "2004-06-15"}, {"LastDate", "2004-12-31"}},
         {DateSerial(2004, 6, 15), DateSerial(2004, 12, 31), testToday, testWeek}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JsonObject answer = Dashboard(c.role, c.request);
        // ASSERT stops the whole test on a failed case, since its tiles would have nothing to
        // compare.
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        // The answer echoes the period it used, which for the default case is the company's own
        // year.
        EXPECT_EQ(answer.StringOf("YrStDt"), Iso(c.span.start));
        EXPECT_EQ(answer.StringOf("YrLtDt"), Iso(c.span.last));
        const std::vector<Row> expected = ExpectedTiles(BooksOf(Folder(c.role)), c.span, c.rights);
        EXPECT_EQ(TileRows(answer), expected);
        // Requiring ten non-zero tiles keeps two empty lists from passing the comparison.
        EXPECT_GE(expected.size(), 10u);  // the demo fills nearly every tile
    }
}

// The hand-written books' tiles, worked by hand from their lines, in the tiles' own order:
// sales before purchases, then cash, bank, debtors and creditors.
TEST_F(Dashboards, HandWrittenBooks) {
    // Run in test mode on the hand-written books, with a period inside April 2004.
    JsonObject answer = Ask({{"Action", "DashBoard"}, {"FolderName", HandBooks()}, {"StartDate", "2004-04-05"},
                             {"LastDate", "2004-04-20"}},
                            &DemoDay(), true);
    ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
    const char* s = "2004-04-05";
    const char* l = "2004-04-20";
    // Paise, so 69000 is 690.00; only these six tiles are non-zero for this period.
    EXPECT_EQ(TileRows(answer), (std::vector<Row>{{s, l, "Sales", "SA", 69000},
                                                  {s, l, "Purchase", "PU", 8000},
                                                  {s, l, "Cash Balance", "CH", 27000},
                                                  {s, l, "Bank Balance", "BK", 23000},
                                                  {s, l, "Debtors", "SD", 36000},
                                                  {s, l, "Creditors", "SC", 8500}}));
}

// Each account summary list adds up to the dashboard tile it breaks down, the item
// summaries to the stock tiles.
TEST_F(Dashboards, SummariesAddUpToTheirTiles) {
    // year matches the tiles' own period; dayOfTest starts on test-mode today for the day tiles;
    // toWeekEnd ends on the weekly tiles' last day.
    const Fields year{{"StartDate", "2004-04-01"}, {"LastDate", "2005-03-31"}};
    const Fields dayOfTest{{"StartDate", "2005-01-01"}, {"LastDate", "2005-03-31"}};
    const Fields toWeekEnd{{"StartDate", "2004-04-01"}, {"LastDate", "2005-01-08"}};
    // Once for the supervisor, with no user fields, and once for the clerk.
    for (const Fields& user : {Fields{}, kClerk}) {
        std::map<std::string, long long> tile;
        // A missing tile reads as 0 through operator[], so a summary behind a zero tile must also
        // add up to 0.
        for (const Row& r : TileRows(Dashboard(CompanyRole::TestMode, With(user, year)))) tile[r.group] = r.units;
        struct Case {
            const char* code;
            Fields period;
            // -1 where the tile flips the sign of the summed rows: sales, creditors and receipts.
            int sign;  // the tile's sign against the stored one
        } cases[] = {
            {"SA", year, -1},     {"PU", year, 1},      {"CH", year, 1},      {"BK", year, 1},
            {"SD", year, 1},      {"SC", year, -1},     {"TR", dayOfTest, 1}, {"TP", dayOfTest, 1},
            {"RT", dayOfTest, -1}, {"PT", dayOfTest, 1}, {"OR", dayOfTest, 1}, {"WD", toWeekEnd, 1},
            {"OP", year, 1},      {"OI", dayOfTest, 1}, {"WR", toWeekEnd, 1}, {"PP", year, 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.code) + (user.empty() ? "" : " clerk"));
            JsonObject answer = Ask(With(With(user, c.period), {{"Action", "AccountSummary"}, {"GroupType", c.code},
                                                                {"FolderName", Folder(CompanyRole::TestMode)}}));
            ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
            // Only the supervisor must get rows.
            EXPECT_TRUE(!user.empty() || !Rows(answer).empty());  // the clerk's stores may have no orders today
            EXPECT_EQ(c.sign * Sum(answer, "Amt"), tile[c.code]);
            // Every row echoes the group code asked for.
            for (const std::string& g : Members(answer, "GrpTy")) EXPECT_EQ(g, c.code);
        }
        // The item summaries are compared with no sign flip, so the issue summary must already
        // give positive quantities like its tile.
        for (const auto& [code, period] : std::vector<std::pair<const char*, Fields>>{
                 {"ST", year}, {"RQ", dayOfTest}, {"IQ", dayOfTest}}) {
            SCOPED_TRACE(code);
            JsonObject answer = Ask(With(With(user, period), {{"Action", "ItemSummary"}, {"GroupType", code},
                                                              {"FolderName", Folder(CompanyRole::TestMode)}}));
            ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
            EXPECT_TRUE(!user.empty() || !Rows(answer).empty());
            EXPECT_EQ(Sum(answer, "Qty", true), tile[code]);
        }
    }
}

// A balance or stock as at a LastDate inside a month counts that month's lines from its 1st,
// also when StartDate is later in the month: the summary agrees with its tile.
TEST_F(Dashboards, AsAtSummariesCountTheWholeLastMonth) {
    // A period from the 10th to the 20th of November 2004.
    const Fields period{{"FolderName", Folder(CompanyRole::TestMode)}, {"StartDate", "2004-11-10"},
                        {"LastDate", "2004-11-20"}};
    const Books& books = BooksOf(Folder(CompanyRole::TestMode));
    const double last = DateSerial(2004, 11, 20);
    // The expected balance uses the openings and every line up to the 20th, ignoring StartDate.
    for (const char* code : {"CH", "BK", "SD", "SC"}) {
        // The openings of the group's accounts start the balance.
        long long balance = 0;
        for (const auto& [account, branch, cents] : books.openings)
            if (books.groupOf.at(account) == code) balance += cents;
        // Without a line between the 1st and the 9th, a summary that started at StartDate would
        // agree too, and the check would prove nothing.
        bool early = false;  // a line of the month before StartDate
        // Every line of the group up to the 20th is added, and any line from the 1st to the 9th
        // sets early.
        for (const auto& l : books.ledger)
            if (books.groupOf.at(l.account) == code && l.date <= last) {
                balance += l.cents;
                early = early || (l.date >= DateSerial(2004, 11, 1) && l.date < DateSerial(2004, 11, 10));
            }
        EXPECT_TRUE(early) << code;
        // No user fields are sent, so all branches are summed.
        EXPECT_EQ(Sum(Ask(With(period, {{"Action", "AccountSummary"}, {"GroupType", code}})), "Amt"), balance) << code;
    }
    // Stock as at the 20th: all openings plus every movement up to that day.
    long long stock = 0;
    for (const auto& [item, store, milli] : books.stockOpenings) stock += milli;
    for (const auto& l : books.items)
        if (l.date <= last) stock += l.milli;
    EXPECT_EQ(Sum(Ask(With(period, {{"Action", "ItemSummary"}, {"GroupType", "ST"}})), "Qty", true), stock);
}

// The group code is trimmed and upper-cased once and picks a list only as one whole entry;
// the rows echo it as it was sent.
TEST_F(Dashboards, GroupCodesPickABuilderOnlyAsAWholeEntry) {
    const Fields period{{"FolderName", Folder(CompanyRole::TestMode)}, {"StartDate", "2005-01-01"},
                        {"LastDate", "2005-03-31"}};
    // Each call uses the test company's quarter starting on test-mode today, with only the action
    // and code varying.
    auto summary = [&](const char* action, const std::string& code) {
        return Ask(With(period, {{"Action", action}, {"GroupType", code}}));
    };
    // Each entry pairs a code as sent, in other case or with spaces, with the clean code it must
    // behave as.
    struct Same {
        const char* action;
        const char* asked;
        const char* meant;
    } same[] = {{"AccountSummary", "tr", "TR"},  {"AccountSummary", " sd ", "SD"}, {"AccountSummary", "rt", "RT"},
                {"AccountSummary", "Pu ", "PU"}, {"ItemSummary", "iq", "IQ"},     {"ItemSummary", "  St", "ST"}};
    for (const Same& s : same) {
        SCOPED_TRACE(std::string("'") + s.asked + "'");
        std::vector<std::string> asked = Rows(summary(s.action, s.asked));
        EXPECT_NE(asked.size(), 0u);
        // Each row must carry the code exactly as sent. Once that text is swapped for the clean
        // one, the rows must match the clean request's rows.
        const std::string sent = "\"GrpTy\":" + JsonQuote(s.asked), meant = "\"GrpTy\":" + JsonQuote(s.meant);
        for (std::string& row : asked) {
            const size_t at = row.find(sent);
            ASSERT_NE(at, std::string::npos) << row;
            row.replace(at, sent.size(), meant);
        }
        EXPECT_EQ(asked, Rows(summary(s.action, s.meant)));
    }
    // A code padded past any a phone sends is echoed as its code: the rows do not repeat the padding.
    const std::string padded = std::string(kEchoedCodeLimit, ' ') + "sd";
    // With the limit's worth of spaces before "sd", the rows echo "SD" and match the clean request
    // exactly.
    EXPECT_EQ(summary("AccountSummary", padded).ArrayOf("Data").Emit(), summary("AccountSummary", "SD").ArrayOf("Data").Emit());
    // Two spaces shorter, the padded code is echoed as sent, so the rows differ.
    EXPECT_NE(summary("AccountSummary", padded.substr(2)).ArrayOf("Data").Emit(),
              summary("AccountSummary", "SD").ArrayOf("Data").Emit());

    // "tr" lists debtors, not the creditors of "TP"; "iq" sums issues as positive quantities.
    EXPECT_NE(summary("AccountSummary", "tr").ArrayOf("Data").Emit(), summary("AccountSummary", "TP").ArrayOf("Data").Emit());
    // Every quantity of the issue summary is above zero.
    for (const std::string& q : Members(summary("ItemSummary", "iq"), "Qty")) EXPECT_GT(std::stod(q), 0) << q;

    // Empty, partial, comma-joined, unknown and space-split codes all succeed with an empty Data
    // list, while the period is still echoed.
    for (const char* action : {"AccountSummary", "ItemSummary"})
        for (const char* code : {"", "D", "A,P", ",", "S", "RQ,IQ", "SD,SC", "XX", "T R"}) {
            SCOPED_TRACE(std::string(action) + " '" + code + "'");
            JsonObject answer = summary(action, code);
            EXPECT_EQ(answer.IntOf("Status"), 1);
            EXPECT_EQ(answer.StringOf("StDt"), "2005-01-01");
            EXPECT_EQ(answer.StringOf("LtDt"), "2005-03-31");
            EXPECT_EQ(answer.ArrayOf("Data").Emit(), "[]");
        }
    // A code is only taken by its own list: a stock code gives no account rows and an account code
    // gives no item rows.
    EXPECT_EQ(summary("AccountSummary", "ST").ArrayOf("Data").Emit(), "[]");
    EXPECT_EQ(summary("ItemSummary", "SA").ArrayOf("Data").Emit(), "[]");
}

// An account with two address rows is listed once, with its full amount and the place of its
// first address row.
TEST_F(Dashboards, AnAccountWithTwoAddressesIsListedOnce) {
    const std::string folder = Folder(CompanyRole::Current);
    std::map<std::string, std::string> firstPlace;
    // Ordered by account, then address number descending, so the last row read for an account is
    // its lowest-numbered address. The code is the text before the first bar and the place the
    // text after the last.
    for (const std::string& row : Query(folder, "SELECT AccountCode, AddressSno, Place FROM FaAccountAddressMaster "
                                                "ORDER BY AccountCode, AddressSno DESC")) {
        const std::string code = row.substr(0, row.find('|'));
        firstPlace[code] = row.substr(row.rfind('|') + 1);  // the last one read has the lowest number
    }
    // Accounts with more than one address row; the test needs at least one.
    const std::vector<std::string> twice = Query(folder, "SELECT AccountCode FROM FaAccountAddressMaster GROUP BY "
                                                         "AccountCode HAVING COUNT(*) > 1");
    ASSERT_FALSE(twice.empty());
    const demo::DemoCompany& c = Demo().Company(CompanyRole::Current);
    const Books& books = BooksOf(folder);
    int listedTwiceAddressed = 0;
    for (const char* code : {"SD", "SC"}) {
        JsonObject answer = Ask({{"Action", "AccountSummary"}, {"GroupType", code}, {"FolderName", folder},
                                 {"StartDate", Iso(c.startDate)}, {"LastDate", Iso(c.lastDate)}});
        JsonArray data = answer.ArrayOf("Data");
        std::set<std::string> seen;
        for (int i = 0; i < data.Size(); ++i) {
            JsonObject row = data.ObjectAt(i);
            const std::string account = row.StringOf("ActCd");
            // insert returns false for an account already seen.
            EXPECT_TRUE(seen.insert(account).second) << account << " listed twice";
            // An account with no address row is expected to show an empty place.
            EXPECT_EQ(row.StringOf("Place"), firstPlace.count(account) ? firstPlace[account] : "") << account;
            long long balance = 0;
            // The balance is the account's openings plus every one of its ledger lines, with no
            // date bound, in the stored sign even for creditors.
            for (const auto& [a, branch, cents] : books.openings)
                if (a == account) balance += cents;
            // Every ledger line of the account adds to its balance.
            for (const auto& l : books.ledger)
                if (l.account == account) balance += l.cents;
            // Amt is converted to paise to compare exactly.
            EXPECT_EQ(Cents(std::stod(row.StringOf("Amt"))), balance) << account;
            EXPECT_EQ(row.StringOf("IsLoc"), "false");
            if (std::find(twice.begin(), twice.end(), account) != twice.end()) ++listedTwiceAddressed;
        }
    }
    // At least one account with two addresses must be among the listed rows.
    EXPECT_GT(listedTwiceAddressed, 0);
}

// Request values never meet an order query's placeholders.
TEST_F(Dashboards, PlaceholdersAreFilledBeforeRequestValuesEnter) {
    // A branch or store code shaped like a query placeholder name must be treated as plain text.
    const Fields period{{"FolderName", Folder(CompanyRole::TestMode)}, {"StartDate", "2004-04-01"},
                        {"LastDate", "2005-03-31"}};
    // Each order list gets such a branch, must still succeed, and finds no rows because no branch
    // has that code.
    for (const char* code : {"WD", "OP", "WR", "PP"}) {
        JsonObject answer = Ask(With(period, {{"Action", "AccountSummary"}, {"GroupType", code},
                                              {"BranchCode", "@pProductAmount"}}));
        EXPECT_EQ(answer.IntOf("Status"), 1) << code << " " << answer.StringOf("Message");
        EXPECT_EQ(answer.ArrayOf("Data").Emit(), "[]") << code;
    }
    // A store of that name matches no store, so the order and stock tiles come out zero and are
    // left out.
    JsonObject tiles = Dashboard(CompanyRole::TestMode, With(period, {{"StoreCode", "@pQuantity1"}}));
    ASSERT_EQ(tiles.IntOf("Status"), 1) << tiles.StringOf("Message");
    // Only membership is checked, because account tiles that are zero may be absent too.
    for (const std::string& g : Members(tiles, "GrpTy"))  // no store of that name: only the account tiles
        EXPECT_TRUE(g == "SA" || g == "PU" || g == "CH" || g == "BK" || g == "SD" || g == "SC" || g == "TR" ||
                    g == "TP" || g == "RT" || g == "PT")
            << g;
}

// The weekly tiles' caption and dates under test mode; the rows of a tile carry its own dates.
TEST_F(Dashboards, TestModeDatesOfTheTiles) {
    // Test mode with a period starting mid-June 2004.
    JsonObject answer = Dashboard(CompanyRole::TestMode, {{"StartDate", "2004-06-15"}, {"LastDate", "2005-03-31"}});
    JsonArray data = answer.ArrayOf("Data");
    std::map<std::string, JsonObject> byGroup;
    for (int i = 0; i < data.Size(); ++i) byGroup[data.ObjectAt(i).StringOf("GrpTy")] = data.ObjectAt(i);
    // The tiles whose dates are checked must all be present.
    ASSERT_TRUE(byGroup.count("WD") && byGroup.count("OR") && byGroup.count("OP") && byGroup.count("RQ"));
    EXPECT_EQ(byGroup["WD"].StringOf("ActNm"), "SO Dly upto 08/01/2005");
    // The weekly tile runs from test-mode today to the week's end, while the order and movement
    // tiles of today carry today on both ends.
    EXPECT_EQ(byGroup["WD"].StringOf("StDt"), "2005-01-01");
    EXPECT_EQ(byGroup["WD"].StringOf("LtDt"), "2005-01-08");
    EXPECT_EQ(byGroup["OR"].StringOf("StDt"), "2005-01-01");
    EXPECT_EQ(byGroup["RQ"].StringOf("LtDt"), "2005-01-01");
    // The pending tile keeps the period asked for.
    EXPECT_EQ(byGroup["OP"].StringOf("StDt"), "2004-06-15");
    EXPECT_EQ(byGroup["OP"].StringOf("LtDt"), "2005-03-31");
}

// Failures give the written envelopes: no Data, the headline, the step and the error.
TEST_F(Dashboards, FailuresGiveTheWrittenEnvelopes) {
    // test is the test-mode folder; broken is a copy altered so that the sales order and stock
    // queries fail.
    const std::string test = Folder(CompanyRole::TestMode);
    const std::string broken = CopyOf(CompanyRole::TestMode);
    // A pending sales-order line rated per 0 (no schedules, so the weekly tile passes) and an
    // item in stock without its master row.
    Change(broken, {"DELETE FROM FaSalesOrderSchedule",
                    "UPDATE FaSalesOrderProducts SET Per = 0 WHERE RateOn = 'M' AND PendingQuantity > 0",
                    "DELETE FROM FaItemMaster WHERE ItemCode IN (SELECT TOP 1 ItemCode FROM FaStockMaster)"});
    // The cases cover dates outside or reversed against the company's year, an unparsable date
    // with a lower-case action, a wrong password, a missing folder and the altered copy. The
    // summary with 1899-12-30 as its start reports it as blank.
    struct Case {
        Fields request;
        std::string message;
    } cases[] = {
        {{{"Action", "DashBoard"}, {"StartDate", "2004-03-31"}, {"LastDate", "2005-03-31"}},
         "Error while getting dashboard.\r\nStart Date is before Company Start Date."},
        {{{"Action", "DashBoard"}, {"StartDate", "2004-04-01"}, {"LastDate", "2005-04-01"}},
         "Error while getting dashboard.\r\nLast Date is After Company Last Date."},
        {{{"Action", "DashBoard"}, {"StartDate", "2005-01-02"}, {"LastDate", "2005-01-01"}},
         "Error while getting dashboard.\r\nStart Date is After Last Date."},
        {{{"Action", "dashboard"}, {"StartDate", "1st April"}, {"LastDate", "2005-01-01"}},
         "Error while getting dashboard.\r\n\r\nError 13-Type mismatch"},
        {{{"Action", "DashBoard"}, {"StartDate", "2004-04-01"}, {"LastDate", "2005-01-01"}, {"Password", "wrong"}},
         "Error while getting dashboard.\r\nUser doesn't exist or Locked.\r\n"},
        {{{"Action", "DashBoard"}, {"StartDate", "2004-04-01"}, {"LastDate", "2005-01-01"},
          {"FolderName", test + "/nowhere"}},
         "Error while getting dashboard.\r\n\r\nError ..."},
        {{{"Action", "DashBoard"}, {"StartDate", "2004-04-01"}, {"LastDate", "2005-01-01"}, {"FolderName", broken}},
         "Error while getting dashboard.\r\nUnable to get Pending SO Dashboard Data.\r\n11-..."},
        {{{"Action", "AccountSummary"}, {"GroupType", "SD"}, {"StartDate", "1899-12-30"}, {"LastDate", "2005-01-01"}},
         "Error while getting Account Summary.\r\nStart Date is Blank."},
        {{{"Action", "AccountSummary"}, {"GroupType", "OP"}, {"StartDate", "2004-04-01"}, {"LastDate", "2005-01-01"},
          {"FolderName", broken}},
         "Error while getting Account Summary.\r\nUnable to get Pending SO Account Summary Data.\r\n11-..."},
        {{{"Action", "ItemSummary"}, {"GroupType", "ST"}, {"StartDate", "2004-04-01"}, {"LastDate", "2005-01-01"},
          {"FolderName", broken}},
         "Error while getting Item Summary.\r\nUnable to get Stock Balance Item Summary Data.\r\n94-..."},
        {{{"Action", "ItemSummary"}, {"GroupType", "RQ"}, {"StartDate", "2004-04-01"}, {"LastDate", "2004-13-01"}},
         "Error while getting Item Summary.\r\n\r\nError 13-Type mismatch"},
        {{{"Action", "ItemSummary"}, {"GroupType", "IQ"}, {"StartDate", "2005-01-01"}, {"LastDate", "2004-12-01"}},
         "Error while getting Item Summary.\r\nStart Date is After Last Date."},
    };
    for (const Case& c : cases) {
        Fields request = c.request;
        // The test folder is added only when a case names no folder, so the nowhere and broken
        // cases keep theirs.
        if (std::none_of(request.begin(), request.end(), [](auto& f) { return f.first == "FolderName"; }))
            request.emplace_back("FolderName", test);
        // No settings object is passed, and test mode is on.
        JsonObject answer = Ask(request, nullptr, true);
        // A label of the action and the first 60 characters of the message, so a failing case can
        // be recognised in the output.
        const std::string what = c.request[0].second + " " + c.message.substr(0, 60);
        ExpectFailure(answer, c.message, what);
    }
}
