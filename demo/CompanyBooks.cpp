/*
 * Builds a demo company's books from its masters by writing documents day by day into table
 * writers over one SQLite file. The constructor sizes the shared state and prepares the lookups;
 * Write then takes the opening balances, a random daily mix of documents, one forced document of
 * each type that got none, two bills due on the anchor day, and last the outstanding, balance and
 * stock rows. Every document goes through NewKey for its number and through Ledger, Stock and
 * Adjust. These keep running state in step with the rows: monthly totals per account and branch,
 * stock per item and store, and each party's open bills. All figures come from one seeded
 * generator, so the order of the draws fixes every value written.
 */
#include "CompanyBooks.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>

#include "demo/SqliteFile.h"
#include "platform/Variant.h"

namespace orv::demo {

namespace {

// num / den rounded half away from zero.
std::int64_t Div(std::int64_t num, std::int64_t den) {
    // Rounds half away from zero and expects a positive den: Div(15, 10) is 2, Div(-15, 10) is -2,
    // Div(14, 10) is 1.
    if (num >= 0) return (num + den / 2) / den;
    return -((-num + den / 2) / den);
}

// A financial year starts in April and is named by the year it starts in: a day in March 2024
// gives 2023, a day in April 2024 gives 2024.
int FinancialYear(int day) {
    DateParts p = SplitDate(day);
    return p.month >= 4 ? p.year : p.year - 1;
}

// Gives the day as dd/mm/yyyy, ten characters, which the 16-byte buffer holds.
std::string DateText(int day) {
    DateParts p = SplitDate(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
    return buf;
}

// The first digit is drawn from 1 upward, so the number never starts with a zero.
std::string Digits(DemoRandom& rng, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + rng.Int(i == 0 ? 1 : 0, 9));
    return s;
}

// Draws one lowercase hexadecimal digit per character.
std::string Hex(DemoRandom& rng, int count) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < count; ++i) s += digits[rng.Int(0, 15)];
    return s;
}

// A linear scan of DocumentTypes(); a type not in the list gives an empty description.
const char* Description(const std::string& type) {
    for (const DocumentTypeInfo& d : DocumentTypes())
        if (type == d.type) return d.description;
    return "";
}

}  // namespace

// For purchases, expense bills and sale notes, the supplier's bill date is used when it is set;
// otherwise the document's date is used. Example: a PUR of day 100 with a bill of day 97 and a
// credit period of 30 falls due on day 127.
int CompanyBooks::Bill::DueDay() const {
    bool fromBill = key.type == "PUR" || key.type == "EXP" || key.type == "SNT";
    return (fromBill && billDay != 0 ? billDay : day) + creditPeriod;
}

// The generator's seed comes only from the plan's seed, so the same plan writes the same books.
CompanyBooks::CompanyBooks(const CompanyMasters& masters, SqliteFile& file, const std::vector<TableDef>& tables)
    : m_(masters), file_(file), tables_(tables), rng_(masters.plan.seed * 0x9E3779B97F4A7C15ull + 77) {
    const CompanyPlan& plan = m_.plan;
    DateParts s = SplitDate(plan.startDay);
    DateParts l = SplitDate(plan.lastDay);
    // Counts calendar months, both ends included: April 2023 to March 2024 gives (2024*12+3) -
    // (2023*12+4) + 1 = 12.
    months_ = (l.year * 12 + l.month) - (s.year * 12 + s.month) + 1;
    // Maps each day of the plan to its month, 1 to months_; slot 0 of every totals vector holds
    // the opening.
    for (int d = plan.startDay; d <= plan.lastDay; ++d) {
        DateParts p = SplitDate(d);
        monthOfDay_.push_back((p.year * 12 + p.month) - (s.year * 12 + s.month) + 1);
    }
    // These three writers are used on almost every document, so they are looked up once. They stay
    // valid while writers_ holds them.
    ledger_ = &W("FaAccountLedger");
    itemLedger_ = &W("FaItemLedger");
    osReg_ = &W("FaOSReg");
    // Flat tables indexed account*branches+branch and item*stores+store. Each entry is sized to
    // months_+1 only when first used, so an empty entry means nothing was posted there.
    balances_.resize(m_.accounts.size() * m_.branches.size());
    stock_.resize(m_.items.size() * m_.stores.size());
    // stockRun_ follows the quantity that documents move, with no opening; stockLow_ keeps its
    // lowest point. WriteBalances raises openings with it.
    stockRun_.assign(stock_.size(), 0);
    stockLow_.assign(stock_.size(), 0);
    // One queue per account of indexes into bills_, in the order the bills were made; Adjust
    // settles from the front.
    openBills_.resize(m_.accounts.size());
    debtorsAt_.resize(m_.branches.size());
    creditorsAt_.resize(m_.branches.size());
    // Lists the debtors and creditors allowed at each branch and the items allowed in each store,
    // so parties and items are picked only from what that branch or store may use.
    for (size_t b = 0; b < m_.branches.size(); ++b) {
        for (int a : m_.debtors)
            if (m_.AccountAllowedAt(a, m_.branches[b].code)) debtorsAt_[b].push_back(a);
        for (int a : m_.creditors)
            if (m_.AccountAllowedAt(a, m_.branches[b].code)) creditorsAt_[b].push_back(a);
    }
    for (const Store& st : m_.stores)
        for (size_t i = 0; i < m_.items.size(); ++i)
            if (m_.ItemAllowedIn(static_cast<int>(i), st.code)) itemsIn_[st.code].push_back(static_cast<int>(i));
}

CompanyBooks::~CompanyBooks() = default;

// Creates one writer per table the first time the table is asked for and caches it. The reference
// stays valid until writers_ is cleared at the end of Write.
TableWriter& CompanyBooks::W(const std::string& table) {
    auto it = writers_.find(table);
    if (it != writers_.end()) return *it->second;
    auto w = std::make_unique<TableWriter>(file_, FindTable(tables_, table));
    TableWriter& ref = *w;
    writers_.emplace(table, std::move(w));
    return ref;
}

// The day must lie between the plan's startDay and lastDay, since it indexes monthOfDay_ directly.
int CompanyBooks::MonthOf(int day) const { return monthOfDay_[static_cast<size_t>(day - m_.plan.startDay)]; }

// A branch code that is not found falls back to branch 0.
int CompanyBooks::BranchIndex(const std::string& code) const {
    for (size_t i = 0; i < m_.branches.size(); ++i)
        if (m_.branches[i].code == code) return static_cast<int>(i);
    return 0;
}

// Numbers run from 1 separately for each year, branch, type and series: the first INV of year 2023
// at branch "01" in series "A" gets "1". The count per type that this keeps is what EveryTypeOnce
// checks.
CompanyBooks::Key CompanyBooks::NewKey(const std::string& type, int day, int branch, const std::string& series) {
    Key k;
    k.year = FinancialYear(day);
    k.branch = m_.branches[static_cast<size_t>(branch)].code;
    k.type = type;
    k.series = series;
    int& n = numbers_[std::to_string(k.year) + "|" + k.branch + "|" + type + "|" + series];
    k.no = std::to_string(++n);
    ++stats_.documents;
    ++writtenOfType_[type];
    return k;
}

// Every row that belongs to a document carries these five columns, so each writer is given them
// before its Insert.
void CompanyBooks::KeyColumns(TableWriter& w, const Key& k) {
    w.Set("DocumentYear", k.year).Set("BranchCode", k.branch).Set("DocumentType", k.type);
    w.Set("SeriesCode", k.series).Set("DocumentNo", k.no);
}

// Adds the amount to the account's month at the document's branch and writes the line. A positive
// amount is a debit and a negative one a credit, as Trade's sale and purchase postings show.
void CompanyBooks::Ledger(const Key& k, int sno, int day, int account, std::int64_t paise, const std::string& narration,
                          const std::string& cheque, int chequeDay, const std::string& classCode) {
    auto& totals = balances_[static_cast<size_t>(account) * m_.branches.size() + static_cast<size_t>(BranchIndex(k.branch))];
    if (totals.empty()) totals.assign(static_cast<size_t>(months_) + 1, 0);
    totals[static_cast<size_t>(MonthOf(day))] += paise;
    TableWriter& w = *ledger_;
    KeyColumns(w, k);
    w.Set("Sno", sno).Set("AccountSno", sno).Set("DocumentDate", Day{day}).Set("DocumentClassCode", classCode);
    w.Set("AccountCode", m_.accounts[static_cast<size_t>(account)].code).Set("ChequeNo", cheque);
    w.Set("ChequeDate", Day{chequeDay}).Set("Narration", narration).Set("Amount", Money{paise});
    w.Insert();
    ++stats_.ledgerLines;
}

// The store must be one of the masters' stores, because the scan below has no end check. Amount is
// valued at the item's purchase rate, while EntryRate and EntryAmount keep the document's own
// figures. Quantities carry three implied decimals: 2500 (2.5 units) at purchaseRate 4000 per 1
// gives Div(2500*4000, 1000) = 10000.
void CompanyBooks::Stock(const Key& k, int sno, int itemSno, int day, int item, const std::string& store,
                         std::int64_t qty, std::int64_t entryRate, int entryPer, std::int64_t entryAmount,
                         const std::string& narration) {
    size_t s = 0;
    while (m_.stores[s].code != store) ++s;
    size_t at = static_cast<size_t>(item) * m_.stores.size() + s;
    auto& totals = stock_[at];
    if (totals.empty()) totals.assign(static_cast<size_t>(months_) + 1, 0);
    totals[static_cast<size_t>(MonthOf(day))] += qty;
    stockRun_[at] += qty;
    // Keeps the deepest point the running quantity reaches; WriteBalances lifts the opening so
    // that no month ends below zero.
    stockLow_[at] = std::min(stockLow_[at], stockRun_[at]);
    const Item& it = m_.items[static_cast<size_t>(item)];
    TableWriter& w = *itemLedger_;
    KeyColumns(w, k);
    w.Set("Sno", sno).Set("ItemSno", itemSno).Set("DocumentDate", Day{day}).Set("ItemCode", it.code);
    w.Set("StoreCode", store).Set("Quantity", Qty{qty}).Set("Rate", Money{it.purchaseRate});
    w.Set("Amount", Money{Div(qty * it.purchaseRate, 1000LL * it.per)});
    w.Set("EntryRate", Money{entryRate}).Set("EntryPer", entryPer).Set("EntryAmount", Money{entryAmount});
    w.Set("Narration", narration).Insert();
    ++stats_.itemLedgerLines;
}

// With three branches a draw of 1 to 100 splits the documents about 70/20/10. With two branches
// any draw above 70 goes to branch 1.
int CompanyBooks::PickBranch() {
    if (m_.branches.size() == 1) return 0;
    int r = rng_.Int(1, 100);
    if (r <= 70) return 0;
    if (r <= 90 || m_.branches.size() == 2) return 1;
    return 2;
}

// Branch 1 always uses S03; branch 0 sometimes uses S02; every other case, branch 2 included, uses
// S01.
std::string CompanyBooks::StoreFor(int branch) {
    if (branch == 1) return "S03";
    if (branch == 0 && rng_.Chance(20)) return "S02";
    return "S01";
}

// A gst of -1 or below accepts any item. Otherwise up to 12 more draws look for the same rate, and
// the last draw is returned even if its rate differs. itemsIn_.at throws if the store has no
// allowed items.
int CompanyBooks::PickItem(const std::string& store, int gst) {
    const std::vector<int>& list = itemsIn_.at(store);
    int item = rng_.Pick(list);
    for (int tries = 0; gst >= 0 && m_.items[static_cast<size_t>(item)].gst != gst && tries < 12; ++tries)
        item = rng_.Pick(list);
    return item;
}

// Only sales can be "EW": from a SEZ branch, or to a SEZ or foreign party. Otherwise the party's
// state and the branch's state decide between "IS" and "OS".
std::string CompanyBooks::SupplyType(int party, int branch, Side side) const {
    const Account& a = m_.accounts[static_cast<size_t>(party)];
    const Branch& b = m_.branches[static_cast<size_t>(branch)];
    if (side == Side::Sale && (b.sez || a.partyType == "SEZ" || a.country != "IN")) return "EW";
    return a.state == b.state ? "IS" : "OS";
}

// The first line's GST rate steers the picks for the later lines, because Trade takes its tax
// codes from lines[0] alone.
std::vector<CompanyBooks::Line> CompanyBooks::MakeLines(const std::string& store, Side side, int, bool orders) {
    std::vector<Line> lines;
    int n = rng_.Int(1, orders ? 5 : 4);
    int gst = -1;
    for (int i = 0; i < n; ++i) {
        Line l;
        l.item = PickItem(store, gst);
        const Item& it = m_.items[static_cast<size_t>(l.item)];
        gst = it.gst;
        // Quantities are in thousandths of a unit: items priced per 100 move in whole hundreds, Kg
        // in half units, the rest in whole units.
        if (it.per == 100) l.qty = rng_.Int(1, 20) * 100 * 1000LL;
        else if (it.unit == "Kg") l.qty = rng_.Int(2, 400) * 500LL;
        else if (it.unit == "Mtr") l.qty = rng_.Int(5, 300) * 1000LL;
        else if (it.unit == "Box") l.qty = rng_.Int(1, 25) * 1000LL;
        else l.qty = rng_.Int(1, 40) * 1000LL;
        l.per = it.per;
        // Purchase rates move within 97 to 103 percent of the master rate and sales rates within
        // 95 to 105 percent. The integer division drops any fraction of a paisa.
        l.rate = side == Side::Purchase ? it.purchaseRate * rng_.Int(97, 103) / 100
                                        : it.salesRate * rng_.Int(95, 105) / 100;
        // Some order lines are rated per alternate unit. Example: 2 boxes (qty 2000) at
        // conversionMilli 12000 plus qty1 3000 gives 27000 pieces. A box rate of 12000 becomes
        // 1000 per piece, so with per 1 the amount is Div(27000*1000, 1000) = 27000.
        if (orders && it.conversionMilli > 0 && rng_.Chance(30)) {
            l.alternateRate = true;
            l.rate = l.rate * 1000 / it.conversionMilli;
            l.qty1 = rng_.Int(0, 11) * 1000LL;
            std::int64_t pieces = l.qty1 + l.qty * it.conversionMilli / 1000;
            l.amount = Div(pieces * l.rate, 1000LL * l.per);
        } else {
            l.amount = Div(l.qty * l.rate, 1000LL * l.per);
        }
        lines.push_back(l);
    }
    return lines;
}

// Tax is worked per line on the line amount, before discount, freight or packing. For IS each half
// is Div(amount*bp, 20000): 100000 at 1800 bp gives 9000 central and 9000 state. OS gives 18000
// integrated, and EW gives no tax.
CompanyBooks::Totals CompanyBooks::Price(std::vector<Line>& lines, const std::string& supply, int discountBp) {
    Totals t;
    for (Line& l : lines) {
        int bp = m_.gstRates[static_cast<size_t>(m_.items[static_cast<size_t>(l.item)].gst)].percentBp;
        if (supply == "IS") {
            l.central = Div(l.amount * bp, 20000);
            l.state = l.central;
        } else if (supply == "OS") {
            l.integrated = Div(l.amount * bp, 10000);
        }
        t.net += l.amount;
        t.central += l.central;
        t.state += l.state;
        t.integrated += l.integrated;
    }
    t.discountBp = discountBp;
    t.discount = Div(t.net * discountBp, 10000);
    if (rng_.Chance(20)) t.freight = rng_.Int(10, 200) * 1000LL;
    if (rng_.Chance(10)) {
        t.packingBp = 150;
        t.packing = Div(t.net * 150, 10000);
    }
    std::int64_t pre = t.net - t.discount + t.freight + t.packing + t.central + t.state + t.integrated;
    // Rounds the total to a multiple of 100: a pre of 123456 gives Div(123456, 100)*100 = 123500,
    // so roundOff is 44.
    t.roundOff = Div(pre, 100) * 100 - pre;
    t.gross = pre + t.roundOff;
    return t;
}

// A bill starts fully pending. Its index joins the back of the party's queue, so bills are settled
// oldest first.
void CompanyBooks::AddBill(const Key& k, int day, int billDay, int account, int accountSno, const std::string& billNo,
                           std::int64_t amount) {
    Bill b;
    b.key = k;
    b.day = day;
    b.billDay = billDay;
    b.account = account;
    b.accountSno = accountSno;
    b.creditPeriod = m_.accounts[static_cast<size_t>(account)].creditPeriod;
    b.billNo = billNo;
    b.amount = amount;
    b.pending = amount;
    bills_.push_back(b);
    openBills_[static_cast<size_t>(account)].push_back(bills_.size() - 1);
}

// Settles the party's open bills from the front, one OS register row each, until the amount is
// used up, maxBills rows are written, or a bill falls due on or after dueBefore. Example: 15000
// against pending bills of 10000 and 8000 clears the first and leaves 3000 on the second. sno is
// passed by reference so the caller's row numbers carry on. The return value is what was adjusted,
// which includes any on-account remainder.
std::int64_t CompanyBooks::Adjust(const Key& k, int day, int party, int accountSno, std::int64_t amount, int& sno,
                                  int dueBefore, int maxBills, bool onAccountRest) {
    std::int64_t remaining = amount;
    auto& open = openBills_[static_cast<size_t>(party)];
    const std::string& code = m_.accounts[static_cast<size_t>(party)].code;
    auto row = [&](std::int64_t adjusted, std::int64_t pending, const Bill* b) {
        TableWriter& w = *osReg_;
        KeyColumns(w, k);
        w.Set("Sno", ++sno).Set("DocumentDate", Day{day}).Set("AccountCode", code).Set("AccountSno", accountSno);
        w.Set("Amount", Money{-adjusted}).Set("PendingAmount", Money{pending});
        if (b) {
            w.Set("BillNo", b->billNo).Set("BillDate", Day{b->billDay}).Set("RDocumentYear", b->key.year);
            w.Set("RBranchCode", b->key.branch).Set("RDocumentType", b->key.type).Set("RSeriesCode", b->key.series);
            w.Set("RDocumentNo", b->key.no).Set("RDocumentDate", Day{b->day});
            w.Set("AdjustedAmount", Money{adjusted}).Set("AdjustmentAmount", Money{0});
        }
        w.Insert();
    };
    int count = 0;
    while (!open.empty() && remaining > 0 && count < maxBills) {
        Bill& b = bills_[open.front()];
        // The queue is in order of making, not of due date, so the first bill not yet due stops
        // the walk even if a later bill is already due.
        if (b.DueDay() >= dueBefore) break;
        std::int64_t adjusted = std::min(b.pending, remaining);
        row(adjusted, 0, &b);
        b.pending -= adjusted;
        remaining -= adjusted;
        ++count;
        // Only a bill that is fully settled leaves the queue; one that is partly paid stays at the
        // front for the next adjustment.
        if (b.pending == 0) open.pop_front();
    }
    if (onAccountRest && remaining > 0) {
        // The remainder goes on account with no bill: a negative pending amount marks it as an
        // advance.
        row(remaining, -remaining, nullptr);
        remaining = 0;
    }
    return amount - remaining;
}

// Fills the register row but does not insert it: Trade sets DeliverySchedule on the same writer
// and then calls Insert, so the columns must all be set before that.
void CompanyBooks::WriteRegister(const TradeKind& kind, const Key& k, int day, int party, const std::string& supply,
                                 const Totals& t, const Bill* bill, const std::string& centralCode,
                                 const std::string& stateCode) {
    const Account& a = m_.accounts[static_cast<size_t>(party)];
    const Branch& br = m_.branches[static_cast<size_t>(BranchIndex(k.branch))];
    TableWriter& w = W(kind.registerTable);
    std::string type = kind.type;
    bool sale = kind.side == Side::Sale;
    KeyColumns(w, k);
    w.Set("DocumentDate", Day{day}).Set("AccountCode", a.code).Set("CreditPeriod", kind.cash ? 0 : a.creditPeriod);
    if (sale && !kind.cash) {
        w.Set("SalesmanCode", a.salesman).Set("AgentCode", a.agent);
        if (!a.agent.empty()) w.Set("CommPercentage", 1.0).Set("CommissionAmount", Money{Div(t.net, 100)});
        if ((type == "INV" || type == "CLN") && rng_.Chance(20)) w.Set("ConsigneeCode", m_.accounts[static_cast<size_t>(rng_.Pick(m_.consignees))].code);
        if ((type == "INV" || type == "CLN") && rng_.Chance(10)) w.Set("DispatchFromCode", m_.accounts[static_cast<size_t>(rng_.Pick(m_.consignees))].code);
    }
    if (rng_.Chance(30)) w.Set("RefNo", (sale ? "PO/" : "REF/") + Digits(rng_, 4)).Set("RefDate", Day{day - rng_.Int(1, 10)});
    if (bill) w.Set("BillNo", bill->billNo).Set("BillDate", Day{bill->billDay});
    if (type == "INV" && rng_.Chance(30)) w.Set("OrderNo", "SO/" + Digits(rng_, 3)).Set("OrderDate", Day{day - rng_.Int(2, 20)});
    if (type == "SAO") w.Set("OrderNo", "CPO/" + Digits(rng_, 4)).Set("OrderDate", Day{day - rng_.Int(0, 3)});
    if (type == "PUO") w.Set("RefNo", "Q/" + Digits(rng_, 4)).Set("RefDate", Day{day - rng_.Int(0, 5)});
    if (rng_.Chance(10)) w.Set("QuotationNo", "QT/" + Digits(rng_, 3)).Set("QuotationDate", Day{day - rng_.Int(10, 30)});
    // A cash document takes the branch's state. A credit party with no state gets "097". Any other
    // party gives its own state.
    w.Set("GSTSupplyType", supply).Set("GSTPlaceOfSupply", kind.cash || a.state.empty() ? (a.state.empty() && !kind.cash ? "097" : br.state) : a.state);
    // The IRN and transaction ID are only for large sales invoices and notes; e-way bills go to
    // any large document that moves stock.
    bool large = t.gross >= 5000000;
    if (large && sale && (type == "INV" || type == "CDN" || type == "CCN")) {
        w.Set("GSTTransactionID", Digits(rng_, 15)).Set("GSTTransactionDateTime", day + 0.5 + rng_.Int(0, 20) / 100.0);
        w.Set("GSTIRNNo", Hex(rng_, 64));
    }
    if (kind.stockSign != 0 && rng_.Chance(50)) {
        w.Set("TransporterName", a.transporter.empty() ? "VRL Logistics" : a.transporter).Set("LRNo", "LR" + Digits(rng_, 6));
        w.Set("LRDate", Day{day}).Set("VehicleNo", "GJ01AB" + Digits(rng_, 4));
    }
    if (large && kind.stockSign != 0) {
        w.Set("GSTeWAYBillNo", Digits(rng_, 12)).Set("GSTeWayBillDate", Day{day}).Set("GSTeWayBillValidUpTo", Day{day + 3});
    }
    w.Set("Narration", std::string(Description(type)) + (sale ? " to " : " from ") + a.name);
    w.Set("NetAmount", Money{t.net}).Set("DiscPercentage", t.discountBp / 100.0).Set("DiscountAmount", Money{t.discount});
    w.Set("GSTCode", centralCode).Set("GSTAmount", Money{t.central + t.integrated});
    w.Set("SGSTCode", stateCode).Set("SGSTAmount", Money{t.state});
    w.Set("Amount1", Money{t.freight}).Set("Amount2", Money{t.packing}).Set("Percentage2", t.packingBp / 100.0);
    w.Set("Amount3", Money{t.roundOff}).Set("GrossAmount", Money{t.gross});
    std::string registerTable = kind.registerTable;
    if (registerTable == "FaSalesInvoiceRegister") {
        w.Set("DeliveryTerms", rng_.Chance(50) ? "Door Delivery" : "Ex Godown");
        w.Set("PaymentTerms", "Within " + std::to_string(a.creditPeriod) + " days");
    }
    if (registerTable == "FaPurchaseBillRegister" && rng_.Chance(50)) w.Set("InspectionDate", Day{day + 1});
    if (registerTable == "FaSalesOrderRegister") w.Set("CustomerPONo", "PO-" + Digits(rng_, 5));
}

// With forcedParty the branch is 0 and the party is the one given, so no branch or party is drawn.
// Otherwise a cash trade uses the cash account, and a credit trade draws a party allowed at the
// branch.
void CompanyBooks::Trade(const TradeKind& kind, int day, int forcedParty) {
    int b = forcedParty >= 0 ? 0 : PickBranch();
    std::string store = StoreFor(b);
    bool sale = kind.side == Side::Sale;
    int party = forcedParty >= 0 ? forcedParty
                : kind.cash ? m_.cash
                            : rng_.Pick(sale ? debtorsAt_[static_cast<size_t>(b)] : creditorsAt_[static_cast<size_t>(b)]);
    const Account& a = m_.accounts[static_cast<size_t>(party)];
    std::string supply = kind.cash ? "IS" : SupplyType(party, b, kind.side);
    bool orders = kind.scheduleTable != nullptr;
    std::vector<Line> lines = MakeLines(store, kind.side, party, orders);
    Totals t = Price(lines, supply, sale && !kind.cash ? a.discountBp : 0);
    std::string type = kind.type;
    // Export invoices are numbered in series "B" and every other document in "A", each with its
    // own counter in NewKey.
    Key k = NewKey(type, day, b, type == "INV" && supply == "EW" ? "B" : "A");
    // The first line's GST codes are written for every line, even when PickItem could not match
    // that line's rate.
    const GstRate& rate = m_.gstRates[static_cast<size_t>(m_.items[static_cast<size_t>(lines[0].item)].gst)];
    std::string centralCode = supply == "IS" ? rate.central : supply == "OS" ? rate.integrated : "";
    std::string stateCode = supply == "IS" ? (m_.unionTerritory ? rate.territory : rate.state) : "";
    std::string narration = std::string(Description(type)) + " No. " + k.no + " dt. " + DateText(day);

    // A ledger sign of 0 writes no ledger lines, and -1 reverses every posting of the side. The
    // sales or purchase account is chosen by supply type.
    if (kind.ledgerSign != 0) {
        std::int64_t s = kind.ledgerSign;
        int sno = 0;
        if (sale) {
            Ledger(k, ++sno, day, party, s * t.gross, narration);
            int salesAccount = supply == "IS" ? m_.salesLocal : supply == "OS" ? m_.salesInter : m_.salesExport;
            Ledger(k, ++sno, day, salesAccount, -s * t.Taxable(), narration);
            if (t.central) Ledger(k, ++sno, day, m_.outCentral, -s * t.central, narration);
            if (t.state) Ledger(k, ++sno, day, m_.outState, -s * t.state, narration);
            if (t.integrated) Ledger(k, ++sno, day, m_.outIntegrated, -s * t.integrated, narration);
        } else {
            Ledger(k, ++sno, day, party, -s * t.gross, narration);
            Ledger(k, ++sno, day, supply == "IS" ? m_.purchaseLocal : m_.purchaseInter, s * t.Taxable(), narration);
            if (t.central) Ledger(k, ++sno, day, m_.inCentral, s * t.central, narration);
            if (t.state) Ledger(k, ++sno, day, m_.inState, s * t.state, narration);
            if (t.integrated) Ledger(k, ++sno, day, m_.inIntegrated, s * t.integrated, narration);
        }
    }
    if (kind.stockSign != 0)
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            int sno = static_cast<int>(i) + 1;
            Stock(k, sno, sno, day, l.item, store, kind.stockSign * l.qty, l.rate, l.per, l.amount, a.name);
        }

    Bill* bill = nullptr;
    // A supplier's bill may be dated up to five days before the document, but not before startDay.
    // A forced trade bills on the document day, so its due day is the day plus the credit period.
    // Sales bills take the document number as the bill number.
    if (kind.bill == BillMode::Bill) {
        bool supplierBill = !sale || type == "SNT";
        int billDay = supplierBill && forcedParty < 0 ? std::max(m_.plan.startDay, day - rng_.Int(0, 5)) : day;
        std::string billNo = supplierBill ? (sale ? "SN/" : "SB/") + Digits(rng_, 5) : k.no;
        AddBill(k, day, billDay, party, 1, billNo, t.gross);
        bill = &bills_.back();
    } else if (kind.bill == BillMode::Credit) {
        int sno = 0;
        Adjust(k, day, party, 1, t.gross, sno, INT_MAX, 3, true);
    }
    WriteRegister(kind, k, day, party, supply, t, bill, centralCode, stateCode);

    // Orders: how much is still to deliver depends on the order's age.
    int age = m_.plan.anchorDay - day;
    // The schedule draw is only made for orders, so other documents consume no draw here.
    bool schedule = orders && rng_.Chance(60);
    if (orders) W(kind.registerTable).Set("DeliverySchedule", schedule);
    W(kind.registerTable).Insert();

    TableWriter& p = W(kind.productTable);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        int sno = static_cast<int>(i) + 1;
        KeyColumns(p, k);
        p.Set("Sno", sno).Set("ItemSno", sno).Set("ItemCode", m_.items[static_cast<size_t>(l.item)].code).Set("StoreCode", store);
        p.Set("Quantity", Qty{l.qty}).Set("Quantity1", Qty{l.qty1}).Set("Rate", Money{l.rate}).Set("Per", l.per);
        p.Set("RateOn", l.alternateRate ? "A" : "M").Set("Amount", Money{l.amount}).Set("DiscPercentage", t.discountBp / 100.0);
        p.Set("GSTCode", centralCode).Set("GSTAmount", Money{l.central + l.integrated});
        p.Set("SGSTCode", stateCode).Set("SGSTAmount", Money{l.state});
        if (orders) {
            // Order lines older than 45 days are mostly delivered. Lines of 14 to 45 days are
            // either untouched or half delivered, and newer ones stay fully pending. Half is
            // rounded down to whole units: 7500 gives 7500/2000*1000 = 3000.
            std::int64_t pending = l.qty;
            if (age > 45) pending = rng_.Chance(85) ? 0 : l.qty / 2000 * 1000;
            else if (age >= 14) pending = rng_.Chance(50) ? l.qty : l.qty / 2000 * 1000;
            // The alternate quantity stays pending only while nothing of the line has been
            // delivered.
            std::int64_t pending1 = pending == l.qty ? l.qty1 : 0;
            p.Set("PendingQuantity", Qty{pending}).Set("PendingQuantity1", Qty{pending1}).Set("Cancelled", rng_.Chance(5));
            if (schedule) {
                TableWriter& s = W(kind.scheduleTable);
                int parts = rng_.Int(1, 3);
                std::int64_t whole = l.qty / 1000;
                std::vector<std::int64_t> part(static_cast<size_t>(parts));
                // Whole units are shared out evenly, with the extra units going to the earliest
                // parts, and any fraction goes to the last part. Example: 7500 in 2 parts gives
                // 4000 and 3500.
                for (int j = 0; j < parts; ++j) part[static_cast<size_t>(j)] = (whole / parts + (j < whole % parts ? 1 : 0)) * 1000;
                part.back() += l.qty - whole * 1000;
                std::vector<std::int64_t> open(static_cast<size_t>(parts), 0);
                std::int64_t left = pending;
                // The pending quantity is laid on the latest parts first, so the earliest
                // deliveries count as made. Pending 3000 over 4000 and 3500 leaves parts of 0 and
                // 3000.
                for (int j = parts - 1; j >= 0; --j) {
                    open[static_cast<size_t>(j)] = std::min(left, part[static_cast<size_t>(j)]);
                    left -= open[static_cast<size_t>(j)];
                }
                for (int j = 0; j < parts; ++j) {
                    KeyColumns(s, k);
                    s.Set("ItemCode", m_.items[static_cast<size_t>(l.item)].code).Set("ItemSno", sno).Set("Sno", j + 1);
                    s.Set("DeliveryDate", Day{day + 3 + 7 * j + rng_.Int(0, 4)}).Set("Quantity", Qty{part[static_cast<size_t>(j)]});
                    s.Set("PendingQuantity", Qty{open[static_cast<size_t>(j)]});
                    s.Set("PendingQuantity1", Qty{j == parts - 1 ? pending1 : 0}).Insert();
                }
            }
        }
        p.Insert();
    }
    // Exports write no GST register rows. Each row's TaxableAmount is the document's whole net,
    // not the share at that code.
    if (kind.gstRegister && supply != "EW") {
        TableWriter& g = W("FaGSTRegister");
        int sno = 0;
        auto row = [&](const std::string& code, std::int64_t amount) {
            KeyColumns(g, k);
            g.Set("Sno", ++sno).Set("GSTCode", code).Set("TaxableAmount", Money{t.net}).Set("GSTAmount", Money{amount}).Insert();
        };
        if (supply == "IS") {
            row(centralCode, t.central);
            row(stateCode, t.state);
        } else {
            row(centralCode, t.integrated);
        }
    }
}

// ISU moves goods from S01 to S04 and RET moves them back, always at branch 0. Each item writes an
// outgoing line (sno 2i-1) and an incoming one (sno 2i), both with item sno i. Items come from
// S04's list for both directions.
void CompanyBooks::StockTransfer(const std::string& type, int day) {
    int b = 0;
    Key k = NewKey(type, day, b);
    bool issue = type == "ISU";
    std::string from = issue ? "S01" : "S04";
    std::string to = issue ? "S04" : "S01";
    TableWriter& r = W("FaIssueRegister");
    KeyColumns(r, k);
    r.Set("DocumentDate", Day{day}).Set("Narration", issue ? "Issued to production floor" : "Returned from production floor");
    r.Set("IssueStoreCode", from).Set("ReceiveStoreCode", to).Set("DepartmentCode", "DP0" + std::to_string(rng_.Int(1, 3)));
    r.Set("ProcessCode", "PR0" + std::to_string(rng_.Int(1, 3)));
    if (rng_.Chance(30)) r.Set("ProductCode", m_.items[static_cast<size_t>(PickItem("S04"))].code).Set("ProductColorCode", "CL01").Set("ProductSizeCode", "SZ02");
    if (rng_.Chance(20)) r.Set("GSTTransactionType", "ISUJW").Set("GSTTransactionID", Digits(rng_, 10));
    if (rng_.Chance(30)) r.Set("RefNo", "REQ/" + Digits(rng_, 3)).Set("RefDate", Day{day});
    r.Insert();
    TableWriter& p = W("FaIssueProducts");
    int n = rng_.Int(1, 3);
    for (int i = 1; i <= n; ++i) {
        int item = PickItem("S04");
        const Item& it = m_.items[static_cast<size_t>(item)];
        std::int64_t qty = rng_.Int(1, 20) * 1000LL;
        std::int64_t cost = Div(qty * it.purchaseRate, 1000LL * it.per);
        KeyColumns(p, k);
        p.Set("Sno", i).Set("ItemSno", i).Set("ItemCode", it.code).Set("StoreCode", from).Set("Quantity", Qty{qty});
        p.Set("CostRate", Money{it.purchaseRate}).Set("CostAmount", Money{cost}).Insert();
        Stock(k, 2 * i - 1, i, day, item, from, -qty, it.purchaseRate, it.per, cost, "Transfer to " + to);
        Stock(k, 2 * i, i, day, item, to, qty, it.purchaseRate, it.per, cost, "Transfer from " + from);
    }
}

// Takes two materials from S04 and books the product into S02 at their cost plus labour. Example:
// a total of 60000 over 20000 made (20 units) gives a unit cost of Div(60000*1000, 20000) = 3000.
void CompanyBooks::Production(int day) {
    Key k = NewKey("PRE", day, 0);
    int product = PickItem("S02");
    const Item& pi = m_.items[static_cast<size_t>(product)];
    std::int64_t made = rng_.Int(5, 50) * 1000LL;
    TableWriter& p = W("FaProductionProducts");
    std::int64_t material = 0;
    for (int i = 1; i <= 2; ++i) {
        int item = PickItem("S04");
        const Item& it = m_.items[static_cast<size_t>(item)];
        std::int64_t qty = rng_.Int(1, 10) * 1000LL;
        std::int64_t cost = Div(qty * it.purchaseRate, 1000LL * it.per);
        material += cost;
        KeyColumns(p, k);
        p.Set("Sno", i).Set("ItemSno", i).Set("ItemCode", it.code).Set("StoreCode", "S04").Set("ItemType", "C");
        p.Set("Quantity", Qty{qty}).Set("CostRate", Money{it.purchaseRate}).Set("CostAmount", Money{cost}).Insert();
        Stock(k, i, i, day, item, "S04", -qty, it.purchaseRate, it.per, cost, "Consumed in production");
    }
    std::int64_t labour = rng_.Int(500, 5000) * 100LL;
    std::int64_t total = material + labour;
    std::int64_t unitCost = Div(total * 1000, made);
    KeyColumns(p, k);
    p.Set("Sno", 3).Set("ItemSno", 3).Set("ItemCode", pi.code).Set("StoreCode", "S02").Set("ItemType", "P");
    p.Set("Quantity", Qty{made}).Set("CostRate", Money{unitCost}).Set("CostAmount", Money{total}).Insert();
    Stock(k, 3, 3, day, product, "S02", made, unitCost, 1, total, "Produced");

    TableWriter& r = W("FaProductionRegister");
    KeyColumns(r, k);
    r.Set("DocumentDate", Day{day}).Set("Narration", "Production of " + pi.name).Set("ProductStoreCode", "S02");
    r.Set("ProductCode", pi.code).Set("ProductColorCode", "CL0" + std::to_string(rng_.Int(1, 4)));
    r.Set("ProductSizeCode", "SZ0" + std::to_string(rng_.Int(1, 3))).Set("ProcessCode", "PR0" + std::to_string(rng_.Int(1, 3)));
    r.Set("BatchQuantity", Qty{made}).Set("ProductQuantity", Qty{made});
    if (rng_.Chance(30))
        r.Set("WODocumentYear", k.year).Set("WOBranchCode", "01").Set("WODocumentType", "SAO").Set("WOSeriesCode", "A")
            .Set("WODocumentNo", std::to_string(rng_.Int(1, 20)));
    r.Set("DepartmentCode", "DP0" + std::to_string(rng_.Int(1, 3))).Set("MachineCode", "MC0" + std::to_string(rng_.Int(1, 3)));
    r.Set("EmployeeCode", "EM0" + std::to_string(rng_.Int(1, 3))).Set("ShiftCode", rng_.Chance(50) ? "A" : "B");
    r.Set("ProductionStartDate", Day{day}).Set("ProductionStartTime", 0.375).Set("ProductionEndDate", Day{day});
    r.Set("ProductionEndTime", 0.75).Set("MaterialCost", Money{material}).Set("LabourRate", 150.0);
    // The hours are labour/15000, so hours times the rate of 150 equals labour/100.
    r.Set("LabourHours", static_cast<double>(labour) / 15000.0).Set("LabourCost", Money{labour});
    r.Set("TotalCost", Money{total}).Set("CostRate", Money{unitCost}).Set("CostAmount", Money{total});
    r.Set("BatchNo", "B" + Digits(rng_, 5)).Insert();
}

// EXC adds stock in S01 and SCR takes it away, with no ledger lines.
void CompanyBooks::StockCount(const std::string& type, int day) {
    Key k = NewKey(type, day, 0);
    int sign = type == "EXC" ? 1 : -1;
    int n = rng_.Int(1, 2);
    for (int i = 1; i <= n; ++i) {
        int item = PickItem("S01");
        const Item& it = m_.items[static_cast<size_t>(item)];
        std::int64_t qty = rng_.Int(1, 5) * 1000LL;
        std::int64_t cost = Div(qty * it.purchaseRate, 1000LL * it.per);
        Stock(k, i, i, day, item, "S01", sign * qty, it.purchaseRate, it.per, cost,
              sign > 0 ? "Excess found on stock verification" : "Shortage found on stock verification");
    }
}

// A bank receipt may gather two payers, and any other receipt one. Each payer's amount is up to
// three of its bills that were due before day minus grace, and a party drawn twice is skipped. If
// no payer is found, nothing is written unless force is set or a 10 percent draw passes. The bank
// or cash account is debited the total, and each payer is credited and adjusted.
bool CompanyBooks::Receipt(const std::string& type, int day, bool force) {
    bool bank = type == "BRE";
    int b = PickBranch();
    const auto& parties = debtorsAt_[static_cast<size_t>(b)];
    int grace = rng_.Int(0, 10);
    std::vector<std::pair<int, std::int64_t>> payers;
    int wanted = bank && rng_.Chance(20) ? 2 : 1;
    for (int tries = 0; tries < 6 && static_cast<int>(payers.size()) < wanted; ++tries) {
        int party = rng_.Pick(parties);
        if (std::any_of(payers.begin(), payers.end(), [&](auto& p) { return p.first == party; })) continue;
        std::int64_t amount = 0;
        int count = 0;
        for (size_t idx : openBills_[static_cast<size_t>(party)]) {
            const Bill& bill = bills_[idx];
            if (bill.DueDay() >= day - grace || count == 3) break;
            amount += bill.pending;
            ++count;
        }
        // count is at least 1 whenever amount is above 0, so this takes off half of the last bill
        // that was counted.
        if (amount > 0 && rng_.Chance(25)) amount -= bills_[openBills_[static_cast<size_t>(party)][static_cast<size_t>(count - 1)]].pending / 2;
        if (amount > 0) payers.emplace_back(party, amount);
    }
    if (payers.empty()) {
        if (!force && !rng_.Chance(10)) return false;
        // Drawn one after the other, the amount first: the order the figures have always had.
        const std::int64_t amount = rng_.Int(50, 500) * 10000LL;
        const int party = rng_.Pick(parties);
        payers.emplace_back(party, amount);
    }
    Key k = NewKey(type, day, b);
    std::int64_t total = 0;
    for (auto& p : payers) total += p.second;
    std::string cheque = bank ? Digits(rng_, 6) : "";
    int chequeDay = bank ? std::max(m_.plan.startDay, day - rng_.Int(0, 3)) : 0;
    Ledger(k, 1, day, bank ? (rng_.Chance(70) ? m_.bank1 : m_.bank2) : m_.cash, total,
           "Received from " + m_.accounts[static_cast<size_t>(payers[0].first)].name, cheque, chequeDay);
    int sno = 1, osSno = 0;
    for (auto& [party, amount] : payers) {
        ++sno;
        Ledger(k, sno, day, party, -amount, "Received against bills", cheque, chequeDay);
        Adjust(k, day, party, sno, amount, osSno, day - grace, 3, true);
    }
    return true;
}

// Draws creditors until one has overdue bills, so party is always set by the loop. If none
// qualifies, the last party drawn gets a random on-account payment, and only when force is set or
// a 10 percent draw passes. A bank payment's cheque is dated the payment day.
bool CompanyBooks::Payment(const std::string& type, int day, bool force) {
    bool bank = type == "BPA";
    int b = PickBranch();
    const auto& parties = creditorsAt_[static_cast<size_t>(b)];
    int grace = rng_.Int(0, 10);
    int party = -1;
    std::int64_t amount = 0;
    for (int tries = 0; tries < 6 && amount == 0; ++tries) {
        party = rng_.Pick(parties);
        int count = 0;
        for (size_t idx : openBills_[static_cast<size_t>(party)]) {
            const Bill& bill = bills_[idx];
            if (bill.DueDay() >= day - grace || count == 3) break;
            amount += bill.pending;
            ++count;
        }
    }
    if (amount == 0) {
        if (!force && !rng_.Chance(10)) return false;
        amount = rng_.Int(50, 500) * 10000LL;
    }
    Key k = NewKey(type, day, b);
    std::string cheque = bank ? Digits(rng_, 6) : "";
    Ledger(k, 1, day, bank ? m_.bank1 : m_.cash, -amount, "Paid to " + m_.accounts[static_cast<size_t>(party)].name, cheque,
           bank ? day : 0);
    Ledger(k, 2, day, party, amount, "Paid against bills", cheque, bank ? day : 0);
    int osSno = 0;
    Adjust(k, day, party, 2, amount, osSno, day - grace, 3, true);
    return true;
}

// Credits petty cash with the total and debits one expense account for each amount.
void CompanyBooks::PettyCash(int day) {
    Key k = NewKey("PTY", day, 0);
    int n = rng_.Int(1, 2);
    std::vector<std::int64_t> amounts;
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        amounts.push_back(rng_.Int(5, 200) * 1000LL);
        total += amounts.back();
    }
    Ledger(k, 1, day, m_.pettyCash, -total, "Petty expenses");
    for (int i = 0; i < n; ++i)
        Ledger(k, i + 2, day, rng_.Pick(m_.expenses), amounts[static_cast<size_t>(i)], "Paid in cash for office use");
}

// Either allows a discount on a branch-0 debtor's oldest bill, capped at that bill's pending
// amount, or debits an expense and credits capital by the same amount. The discount adjusts at
// most one bill and never goes on account.
void CompanyBooks::Journal(int day) {
    Key k = NewKey("JOV", day, 0);
    int party = rng_.Pick(debtorsAt_[0]);
    auto& open = openBills_[static_cast<size_t>(party)];
    if (!open.empty() && rng_.Chance(60)) {
        std::int64_t d = std::min<std::int64_t>(bills_[open.front()].pending, rng_.Int(1, 50) * 100LL);
        Ledger(k, 1, day, m_.discount, d, "Discount allowed\r\n", "", 0, "07");
        Ledger(k, 2, day, party, -d, "Discount allowed on bill\r\n", "", 0, "07");
        int sno = 0;
        Adjust(k, day, party, 2, d, sno, INT_MAX, 1, false);
    } else {
        std::int64_t a = rng_.Int(100, 2000) * 1000LL;
        Ledger(k, 1, day, rng_.Pick(m_.expenses), a, "Provision for expenses\r\n", "", 0, "01");
        Ledger(k, 2, day, m_.capital, -a, "Provision for expenses\r\n", "", 0, "01");
    }
}

void CompanyBooks::ExpenseBill(int day) {
    int b = PickBranch();
    int party = rng_.Pick(creditorsAt_[static_cast<size_t>(b)]);
    const Account& a = m_.accounts[static_cast<size_t>(party)];
    const Branch& br = m_.branches[static_cast<size_t>(b)];
    Key k = NewKey("EXP", day, b);
    int expense = rng_.Pick(m_.expenses);
    std::int64_t net = rng_.Int(500, 20000) * 100LL;
    bool intra = a.state == br.state;
    // Tax is fixed at 1800 bp and split in halves: a net of 100000 gives half 9000 and gross
    // 118000.
    std::int64_t half = Div(net * 1800, 20000);
    std::int64_t gross = net + 2 * half;
    std::string narration = "Expense bill of " + a.name;
    int sno = 1;
    Ledger(k, sno, day, expense, net, narration);
    if (intra) {
        Ledger(k, ++sno, day, m_.inCentral, half, narration);
        Ledger(k, ++sno, day, m_.inState, half, narration);
    } else {
        Ledger(k, ++sno, day, m_.inIntegrated, 2 * half, narration);
    }
    // After the increments above, sno is the party's line number (4 within the state, 3
    // otherwise). The bill keeps it as accountSno.
    Ledger(k, ++sno, day, party, -gross, narration);
    int billDay = std::max(m_.plan.startDay, day - rng_.Int(0, 4));
    std::string billNo = "EB/" + Digits(rng_, 4);
    AddBill(k, day, billDay, party, sno, billNo, gross);
    TableWriter& w = W("FaExpenseBillRegister");
    KeyColumns(w, k);
    w.Set("AccountSno", 1).Set("DocumentDate", Day{day}).Set("BillNo", billNo).Set("BillDate", Day{billDay});
    w.Set("Description", m_.accounts[static_cast<size_t>(expense)].name).Set("Quantity", Qty{rng_.Int(1, 10) * 1000LL});
    w.Set("CreditPeriod", a.creditPeriod).Set("GSTSupplyType", intra ? "IS" : "OS").Set("GSTPlaceOfSupply", a.state);
    w.Set("GSTeWayBillNo", rng_.Chance(20) ? Digits(rng_, 12) : "").Set("GSTTransactionID", "");
    w.Set("Amount", Money{gross}).Insert();
}

// Openings go in month slot 0 at branch 0. Capital takes the opposite of the four cash and bank
// openings, so together they sum to zero.
void CompanyBooks::Openings() {
    auto open = [&](int account, std::int64_t paise) {
        auto& totals = balances_[static_cast<size_t>(account) * m_.branches.size()];
        if (totals.empty()) totals.assign(static_cast<size_t>(months_) + 1, 0);
        totals[0] += paise;
    };
    open(m_.cash, 25000000);
    open(m_.pettyCash, 2500000);
    open(m_.bank1, 250000000);
    open(m_.bank2, 50000000);
    open(m_.capital, -(25000000LL + 2500000 + 250000000 + 50000000));
    for (size_t i = 0; i < m_.items.size(); ++i)
        for (size_t s = 0; s < m_.stores.size(); ++s) {
            if (!m_.ItemAllowedIn(static_cast<int>(i), m_.stores[s].code)) continue;
            auto& totals = stock_[i * m_.stores.size() + s];
            totals.assign(static_cast<size_t>(months_) + 1, 0);
            // Only item-store pairs that are allowed get an opening, in thousandths; S01 draws
            // from a larger range than the other stores. masterFactor scales it.
            totals[0] = (m_.stores[s].code == "S01" ? rng_.Int(500, 2000) : rng_.Int(100, 600)) * 1000LL * m_.plan.masterFactor;
        }
}

void CompanyBooks::WriteBalances() {
    // Each bill is written with the pending amount it has left once every document is in.
    for (const Bill& b : bills_) {
        TableWriter& w = *osReg_;
        KeyColumns(w, b.key);
        w.Set("Sno", 1).Set("DocumentDate", Day{b.day}).Set("AccountCode", m_.accounts[static_cast<size_t>(b.account)].code);
        w.Set("AccountSno", b.accountSno).Set("BillNo", b.billNo).Set("BillDate", Day{b.billDay});
        w.Set("CreditPeriod", b.creditPeriod).Set("Amount", Money{b.amount}).Set("PendingAmount", Money{b.pending}).Insert();
    }
    TableWriter& bal = W("FaAccountBalanceMaster");
    for (size_t a = 0; a < m_.accounts.size(); ++a)
        for (size_t b = 0; b < m_.branches.size(); ++b) {
            const auto& totals = balances_[a * m_.branches.size() + b];
            if (totals.empty()) continue;
            bal.Set("AccountCode", m_.accounts[a].code).Set("BranchCode", m_.branches[b].code);
            bal.Set("OpeningBalance", Money{totals[0]});
            for (int i = 1; i <= months_; ++i)
                bal.Set("Month" + std::to_string(i) + "Total", Money{totals[static_cast<size_t>(i)]});
            bal.Insert();
        }
    TableWriter& st = W("FaStockMaster");
    for (size_t i = 0; i < m_.items.size(); ++i)
        for (size_t s = 0; s < m_.stores.size(); ++s) {
            auto& totals = stock_[i * m_.stores.size() + s];
            if (totals.empty()) continue;
            // Sales outrun purchases in the mix; an opening stock that covers the deepest dip keeps every
            // balance of the year a store could really hold.
            std::int64_t low = stockLow_[i * m_.stores.size() + s];
            // Lifts the opening past the deepest dip and keeps a quarter of the old opening on
            // top. Example: opening 100000, low -250000 gives 251000 + 25000 = 276000, so the
            // lowest balance is 26000.
            if (totals[0] + low < 0) totals[0] = (-low / 1000 + 1) * 1000 + totals[0] / 4 / 1000 * 1000;
            st.Set("ItemCode", m_.items[i].code).Set("StoreCode", m_.stores[s].code);
            st.Set("OpeningQuantity", Qty{totals[0]});
            for (int k = 1; k <= months_; ++k)
                st.Set("Month" + std::to_string(k) + "TotalQuantity", Qty{totals[static_cast<size_t>(k)]});
            st.Insert();
        }
}

// Only when the anchor day lies within the entry days: one INV and one PUR are written for the
// first domestic branch-0 party with no credit period, so each bill falls due on the anchor day
// itself. Both types must be in kinds, because the search loop has no end check.
void CompanyBooks::DueOnAnchorDay(const TradeKind* kinds) {
    const CompanyPlan& plan = m_.plan;
    if (plan.anchorDay < plan.entriesFrom || plan.anchorDay > plan.entriesTo) return;
    // A sale and a purchase without credit, dated the anchor day: receivable and payable today.
    for (const char* type : {"INV", "PUR"}) {
        const TradeKind* kind = kinds;
        while (std::string(kind->type) != type) ++kind;
        for (int party : kind->side == Side::Sale ? debtorsAt_[0] : creditorsAt_[0]) {
            const Account& a = m_.accounts[static_cast<size_t>(party)];
            if (a.creditPeriod == 0 && a.country == "IN") {
                Trade(*kind, plan.anchorDay, party);
                break;
            }
        }
    }
}

// Types that are not listed and match no trade kind write nothing.
void CompanyBooks::WriteDocument(const std::string& type, int day, bool force, const TradeKind* kinds,
                                 size_t kindCount) {
    if (type == "ISU" || type == "RET") StockTransfer(type, day);
    else if (type == "PRE") Production(day);
    else if (type == "EXC" || type == "SCR") StockCount(type, day);
    else if (type == "BRE" || type == "CRE") Receipt(type, day, force);
    else if (type == "BPA" || type == "CPA") Payment(type, day, force);
    else if (type == "PTY") PettyCash(day);
    else if (type == "JOV") Journal(day);
    else if (type == "EXP") ExpenseBill(day);
    else
        for (size_t i = 0; i < kindCount; ++i)
            if (type == kinds[i].type) Trade(kinds[i], day);
}

// The day is clamped into the entry range. A type counts as written once NewKey has numbered one
// of it, so a receipt or payment that returned false does not count.
void CompanyBooks::EveryTypeOnce(const std::vector<std::string>& types, const TradeKind* kinds, size_t kindCount) {
    const int day = std::clamp(m_.plan.anchorDay, m_.plan.entriesFrom, m_.plan.entriesTo);
    for (const std::string& type : types)
        if (writtenOfType_[type] == 0) WriteDocument(type, day, true, kinds, kindCount);
}

CompanyStats CompanyBooks::Write() {
    static const TradeKind kinds[] = {
        {"PUR", "FaPurchaseBillRegister", "FaPurchaseBillProducts", nullptr, Side::Purchase, false, 1, 1, BillMode::Bill, true},
        {"CPU", "FaPurchaseBillRegister", "FaPurchaseBillProducts", nullptr, Side::Purchase, true, 1, 1, BillMode::None, true},
        {"SCN", "FaPurchaseBillRegister", "FaPurchaseBillProducts", nullptr, Side::Purchase, false, 1, 0, BillMode::Bill, true},
        {"SDN", "FaPurchaseBillRegister", "FaPurchaseBillProducts", nullptr, Side::Purchase, false, -1, -1, BillMode::Credit, true},
        {"PUO", "FaPurchaseOrderRegister", "FaPurchaseOrderProducts", "FaPurchaseOrderSchedule", Side::Purchase, false, 0, 0, BillMode::None, false},
        {"GIN", "FaGoodsInwardRegister", "FaGoodsInwardProducts", nullptr, Side::Purchase, false, 0, 1, BillMode::None, false},
        {"INV", "FaSalesInvoiceRegister", "FaSalesInvoiceProducts", nullptr, Side::Sale, false, 1, -1, BillMode::Bill, true},
        {"CMO", "FaSalesInvoiceRegister", "FaSalesInvoiceProducts", nullptr, Side::Sale, true, 1, -1, BillMode::None, true},
        {"CDN", "FaSalesInvoiceRegister", "FaSalesInvoiceProducts", nullptr, Side::Sale, false, 1, 0, BillMode::Bill, true},
        {"CCN", "FaSalesInvoiceRegister", "FaSalesInvoiceProducts", nullptr, Side::Sale, false, -1, 1, BillMode::Credit, true},
        {"SNT", "FaSaleNoteRegister", "FaSaleNoteProducts", nullptr, Side::Sale, false, 1, -1, BillMode::Bill, true},
        {"SAO", "FaSalesOrderRegister", "FaSalesOrderProducts", "FaSalesOrderSchedule", Side::Sale, false, 0, 0, BillMode::None, false},
        {"CLN", "FaDeliveryChallanRegister", "FaDeliveryChallanProducts", nullptr, Side::Sale, false, 0, -1, BillMode::None, false},
    };
    // Documents per "unit" of activity; one unit yields about 30 account ledger lines.
    struct Mix {
        const char* type;
        double perUnit;
    };
    static const Mix mix[] = {
        {"PUR", 1.2}, {"CPU", 0.3}, {"SCN", 0.08}, {"SDN", 0.1}, {"PUO", 0.5}, {"GIN", 0.3}, {"INV", 3.0},
        {"CMO", 1.0}, {"CDN", 0.08}, {"CCN", 0.15}, {"SNT", 0.3}, {"SAO", 0.8}, {"CLN", 0.3}, {"ISU", 0.3},
        {"RET", 0.1}, {"PRE", 0.2}, {"EXC", 0.04}, {"SCR", 0.04}, {"BRE", 1.5}, {"CRE", 0.6}, {"BPA", 1.0},
        {"CPA", 0.4}, {"PTY", 0.5}, {"JOV", 0.2}, {"EXP", 0.3},
    };
    static const char* anchorTypes[] = {"INV", "CMO", "PUR", "SAO", "PUO", "GIN", "CLN", "ISU", "BRE", "CRE", "BPA", "CPA"};

    const CompanyPlan& plan = m_.plan;
    Openings();
    int days = plan.entriesTo - plan.entriesFrom + 1;
    // Spreads the planned ledger lines over the days at about 30 lines per unit. Example: 300000
    // lines over 365 days gives 27.4 units a day; INV at 3.0 expects 82.19, so 82 are written and
    // an 83rd with a draw under 1900 of 10000.
    double units = static_cast<double>(plan.ledgerLines) / 30.0 / days;
    for (int day = plan.entriesFrom; day <= plan.entriesTo; ++day) {
        for (const Mix& x : mix) {
            double expected = x.perUnit * units;
            int n = static_cast<int>(expected);
            if (rng_.Int(0, 9999) < static_cast<int>((expected - n) * 10000)) ++n;
            std::string type = x.type;
            // On the anchor day each anchor type gets at least one document, and its first is
            // forced.
            bool anchor = day == plan.anchorDay &&
                          std::any_of(std::begin(anchorTypes), std::end(anchorTypes), [&](const char* t) { return type == t; });
            if (anchor) n = std::max(n, 1);
            for (int i = 0; i < n; ++i) WriteDocument(type, day, anchor && i == 0, kinds, std::size(kinds));
        }
    }
    std::vector<std::string> types;
    for (const Mix& x : mix) types.push_back(x.type);
    // Runs after the daily loop so that only types still missing are filled in. WriteBalances
    // comes last because it reads the final bills, totals and stock lows.
    EveryTypeOnce(types, kinds, std::size(kinds));
    DueOnAnchorDay(kinds);
    WriteBalances();
    // After this, ledger_, itemLedger_ and osReg_ no longer point at live writers, and the
    // openings would be added again, so Write is for a single call per object.
    writers_.clear();
    return stats_;
}

}  // namespace orv::demo
