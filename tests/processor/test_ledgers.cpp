// Account and item ledgers, outstanding bills, order lines and stock by store on the demo
// companies. Every expected figure is worked out here from the stored lines themselves.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "ProcessorFixture.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/sqlite/JetFunctions.h"
#include "processor/clsClient.h"
#include "setup/clsSetup.h"

using namespace orv;
using namespace orv::ptest;
using demo::CompanyRole;

namespace {

using Texts = std::vector<std::string>;
using Record = std::vector<Variant>;

// A plain query's records on a company folder.
std::vector<Record> Read(const std::string& folder, const std::string& sql) {
    // Opens a new connection on the folder's Orvandel.mdb for every call and collects every record
    // the query returns, so each helper below sees the file as it stands at the moment of the
    // call.
    db::Connection c;
    c.Open(folder + "/Orvandel.mdb");
    db::Recordset rs;
    rs.Open(sql, c);
    std::vector<Record> out;
    // Reads forward until Eof, so a query that matches nothing gives an empty vector rather than
    // failing.
    for (; !rs.Eof(); rs.MoveNext()) {
        Record r;
        // Fields are copied in column order, so callers index each record by the position of the
        // column in their own SELECT list, r[0] being the first column named.
        for (int i = 0; i < rs.FieldCount(); ++i) r.push_back(rs.FieldValue(i));
        out.push_back(std::move(r));
    }
    return out;
}

// Every worked sum below goes through this one rounding at each step, so expected totals are
// rounded the same way at every stage where they are accumulated.
double Round(double v, int places) { return db::RoundHalfEven(v, places); }
// Expected numbers are formatted here, and RowText reformats the answer's numeric members through
// the same function, so both sides print a number with one text form.
std::string Num(double v) { return FormatDouble(v); }
std::string Iso(double day) { return FormatDateIso(day); }
std::string Text(const Variant& v) { return v.ToText(); }

// The demo's narrations that end in a line break, as the rows show them (the break dropped);
// every other one of its narrations is shown as stored. NarrationsAsTheRowsShowThem has the
// cases of the rule.
std::string Shown(const std::string& stored) {
    // Only these exact stored texts are rewritten; lookup is by whole string, so "Bill 7\r\n" or
    // any narration not listed is returned unchanged.
    static const std::map<std::string, std::string> kEndingInABreak{
        {"Discount allowed\r\n", "Discount allowed"},
        {"Discount allowed on bill\r\n", "Discount allowed on bill"},
        {"Provision for expenses\r\n", "Provision for expenses"},
    };
    const auto it = kEndingInABreak.find(stored);
    // Falls back to the stored text, so an empty or unmatched narration passes straight through.
    return it == kEndingInABreak.end() ? stored : it->second;
}

// One answer row as "member=value|...", numbers as values (so 12.50 and 12.5 agree).
std::string RowText(const JsonObject& row) {
    // Members are joined in the order the answer row holds them, so a row whose members come in
    // another order does not compare equal to the expected text.
    std::string s;
    for (int i = 0; i < row.Size(); ++i) {
        const std::string name = row.NameAt(i);
        std::string value = row.StringOf(name);
        double n = 0;
        // Only these five members are parsed and reprinted: "12.50" becomes Num(12.5). DocNo,
        // dates and codes stay as sent, so a document number "010" is not turned into "10". A
        // value that does not parse is kept as it came.
        if (name == "Amt" || name == "Qty" || name == "PndAmt" || name == "Rate" || name == "Per")
            if (ParseNumber(value, n)) value = Num(n);
        // The separator goes before every member but the first, giving "A=1|B=2" with no leading
        // or trailing bar.
        s += (i ? "|" : "") + name + "=" + value;
    }
    return s;
}

Texts RowTexts(const JsonObject& answer) {
    Texts out;
    // Failure answers carry no Data, and they give an empty list here rather than an error.
    if (!answer.HasMember("Data")) return out;
    JsonArray data = answer.ArrayOf("Data");
    for (int i = 0; i < data.Size(); ++i) out.push_back(RowText(data.ObjectAt(i)));
    return out;
}

// Request dates use the same ISO form the rows carry, so a date sent and a date shown agree as
// texts.
std::string Date(double day) { return Iso(day); }

// Expected rows with their sort key. Rows whose keys tie may come in any order among
// themselves; everything else must come exactly in key order.
using Keyed = std::vector<std::pair<std::string, std::string>>;

// Keys compare part by part, a part's end before any character: document "1" comes before
// "10" as the answers order their texts ("10|" would sort before "1|" byte by byte).
bool KeyLess(const std::string& a, const std::string& b) {
    // '|' ranks 0 and every other character ranks its unsigned byte value plus one, so the end of
    // a key part sorts before any character. Comparing "1|" with "10|", the second characters are
    // '|' (rank 0) and '0' (rank 49), so "1|" comes first; byte by byte '|' is 124 and '0' is 48,
    // which would reverse them.
    auto rank = [](char c) { return c == '|' ? 0 : static_cast<unsigned char>(c) + 1; };
    // lexicographical_compare also puts a key that is a prefix of another first, so "1|..." sorts
    // before "1|...|00002".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return rank(x) < rank(y); });
}

// Checks that the answer holds exactly the expected rows: any run of rows with equal keys may come
// in any order among themselves, but the runs must follow key order.
void ExpectRows(const Texts& actual, Keyed expected, const std::string& what) {
    // expected is taken by value, so sorting it never reorders the caller's vector; stable_sort
    // keeps equal keys in the order they were pushed.
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return KeyLess(a.first, b.first); });
    // Stops the test on a count mismatch before the loop indexes actual by the positions of
    // expected.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size();) {
        size_t j = i;
        Texts want, got;
        // The run covers every expected row sharing the key at i; the answer rows at the same
        // positions are gathered alongside it.
        for (; j < expected.size() && expected[j].first == expected[i].first; ++j) {
            want.push_back(expected[j].second);
            got.push_back(actual[j]);
        }
        // Sorting both sides turns the run into a multiset comparison, so two lines of one
        // document can come in either order.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        // The row reported is the first position of the run that differs.
        ASSERT_EQ(got, want) << what << " at row " << i;
        i = j;
    }
}

// A sort key part: a date as a fixed-width number, texts as they are.
std::string K(double day) {
    // A day serial is printed as an eight-digit zero-padded integer, so text order matches date
    // order: 38087 becomes "00038087" and sorts before "00038100". %.0f rounds away any time of
    // day.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08.0f", day);
    return buf;
}

}  // namespace

// Each test works out its expected rows from the company tables and compares them with what the
// processor answers for the same request.
class Ledgers : public ProcessorTest {
protected:
    // The demo company in the Current role, whose folder, startDate and lastDate most tests use.
    static const demo::DemoCompany& Current() { return Demo().Company(CompanyRole::Current); }

    // A request to a processor in test mode, with "today" fixed by the settings object's clock.
    static JsonObject AskAt(double today, bool testingMode, const Fields& fields) {
        // The settings object reads its date from a ManualClock set half a day into `today`, so
        // the processor's "today" is that day, whatever the computer's date is.
        clsSetup setup(Demo().programFolder, clsSetup::Build::Server, std::make_shared<ManualClock>(today + 0.5));
        // Defaults that every request carries; any member named in `fields` replaces its default
        // in place, and members the defaults lack are appended after them.
        Fields all{{"MobileNo", Demo().mobiles.at(0).mobileNo}, {"UserID", "ADMIN"}, {"Password", "admin123"},
                   {"FolderName", Folder()}};
        for (const auto& [name, value] : fields) {
            // name is captured through an init-capture, because a structured binding cannot be
            // captured by a lambda before C++20.
            auto it = std::find_if(all.begin(), all.end(), [&name = name](auto& p) { return p.first == name; });
            if (it != all.end()) it->second = value;
            else all.emplace_back(name, value);
        }
        JsonObject request;
        // Members go into the request in the order of `all`: defaults first, in their own order,
        // then the appended extras.
        for (const auto& [name, value] : all) request.AppendString(name, value);
        clsClient client;
        client.Setup = &setup;
        // The testing flag is set on the client directly; OutstandingInTestMode depends on it to
        // move the test company's "today".
        client.lTestingMode = testingMode;
        client.nPasswordShift = Demo().passwordShift;
        JsonObject answer;
        // GetData's answer text is parsed into the JsonObject that the tests read Status, Message,
        // header members and Data from.
        answer.Load(client.GetData(request));
        return answer;
    }

    // ---- account ledger, worked out from FaAccountLedger and FaAccountBalanceMaster ----
    struct Line {
        double date = 0;
        std::string year, branch, type, series, no, account, cheque, narration, classCode;
        int accountSno = 0, sno = 0;
        double amount = 0;
    };
    // `where` is appended to the SQL as it stands, so callers pass a complete condition such as "1
    // = 1".
    static std::vector<Line> Lines(const std::string& folder, const std::string& where) {
        std::vector<Line> out;
        for (const Record& r : Read(folder, "SELECT DocumentDate, DocumentYear, BranchCode, DocumentType, SeriesCode, "
                                            "DocumentNo, AccountCode, ChequeNo, Narration, DocumentClassCode, AccountSno, "
                                            "Sno, Amount FROM FaAccountLedger WHERE " + where))
            out.push_back({r[0].ToDate(), Text(r[1]), Text(r[2]), Text(r[3]), Text(r[4]), Text(r[5]), Text(r[6]),
                           Text(r[7]), Text(r[8]), Text(r[9]), r[10].ToLong(), r[11].ToLong(), r[12].ToDouble()});
        return out;
    }
    // Every line of a folder, read once (tests change only copies).
    static const std::vector<Line>& AllLines(const std::string& folder) {
        // The cache is keyed by folder and lives for the whole test run. The first call reads
        // every line, later calls reuse that vector, so a folder changed after its first read
        // would still show its old lines.
        static std::map<std::string, std::vector<Line>> read;
        auto it = read.find(folder);
        // emplace hands back the iterator to the newly stored vector, so both paths return the
        // cached copy.
        if (it == read.end()) it = read.emplace(folder, Lines(folder, "1 = 1")).first;
        return it->second;
    }
    // The document's identity and date always come from the account's own line, while cheque,
    // narration and amount are passed in separately, because cash and bank rows take them from the
    // other lines of the document. LocNm is always empty.
    static std::string LedgerRow(const Line& own, const std::string& cheque, const std::string& narration, double amount) {
        return "DocYr=" + own.year + "|BrnCd=" + own.branch + "|DocTy=" + own.type + "|SerCd=" + own.series +
               "|DocNo=" + own.no + "|DocDt=" + Iso(own.date) + "|LocNm=|ChqNo=" + cheque + "|Narr=" + narration +
               "|Amt=" + Num(amount);
    }
    // Opening and closing rows carry DocYr 0 and empty identity and date members, with only the
    // narration and amount filled in.
    static std::string BalanceRow(const char* narration, double amount) {
        return std::string("DocYr=0|BrnCd=|DocTy=|SerCd=|DocNo=|DocDt=|LocNm=|ChqNo=|Narr=") + narration +
               "|Amt=" + Num(amount);
    }

    // The document types a day's receipts ("RT") or payments ("PT") list.
    static const std::set<std::string>& DayTypes(const std::string& group) {
        // The document types whose lines a day's receipts or a day's payments list.
        static const std::set<std::string> receipts{"BRE", "CRE", "CMO"}, payments{"BPA", "CPA", "PTY", "CPU"};
        // Any group other than "RT" gets the payments set; only RT and PT are used for filtering.
        return group == "RT" ? receipts : payments;
    }

    // The whole expected ledger: opening row (when the account has balances), lines in the
    // written order, closing row. branches limits every part (empty for all).
    static Keyed ExpectedLedger(const std::string& folder, const std::string& account, const std::string& group,
                                double start, double last, double openFrom, const std::set<std::string>& branches = {}) {
        // An empty branch set lets every branch through; otherwise a line or balance counts only
        // when its branch is in the set.
        auto inBranch = [&](const std::string& b) { return branches.empty() || branches.count(b); };
        // For CH and BK each row is another line of one of the account's documents. For every
        // other group each row is one of the account's own lines.
        const bool ownLines = group != "CH" && group != "BK";
        // Receipts and payments of one day open at 0 and list the day's lines of their types.
        const bool ofTheDay = group == "RT" || group == "PT";
        const std::set<std::string>& dayTypes = DayTypes(group);
        double opening = 0;
        bool hasBalances = false;
        // Any balance-master row in an allowed branch means the ledger shows an opening row. SA,
        // PU and the day groups still get that row, but their master opening balance is left out.
        for (const Record& r : Read(folder, "SELECT BranchCode, OpeningBalance FROM FaAccountBalanceMaster WHERE "
                                            "AccountCode = '" + account + "'"))
            if (inBranch(Text(r[0]))) {
                hasBalances = true;
                // Example: CASH01 with masters of 100 in branch 01 and 50 in branch 02 opens at
                // 150 before any lines are added; for SALE01 that part stays 0.
                if (group != "SA" && group != "PU" && !ofTheDay) opening += r[1].ToDouble();
            }
        const std::vector<Line>& all = AllLines(folder);
        // Lines from openFrom up to the day before start are added to the opening. This applies to
        // every group but RT and PT, SA and PU included, so a period beginning on 17 June opens
        // with all lines from the company start to 16 June.
        for (const Line& l : all)
            if (!ofTheDay && l.account == account && inBranch(l.branch) && l.date >= openFrom && l.date < start)
                opening += l.amount;
        // Rounded once after the whole sum, not per line.
        opening = Round(opening, 2);

        // The group head of the account decides which side of a day comes first.
        const auto head = Read(folder, "SELECT G.AccountHead FROM FaAccountMaster AS M LEFT JOIN FaAccountGroupMaster AS G "
                                       "ON M.ParentGroupCode = G.AccountGroupCode WHERE M.AccountCode = '" + account + "'");
        // at(0) throws when the account has no master row. The group head then decides below which
        // side of a day is listed later.
        const int accountHead = head.at(0)[0].ToLong();
        // Names of every account, used to head the narration of the other lines in cash and bank
        // rows.
        std::map<std::string, std::string> names;
        for (const Record& r : Read(folder, "SELECT AccountCode, AccountName FROM FaAccountMaster"))
            names[Text(r[0])] = Text(r[1]);
        std::map<std::string, std::vector<const Line*>> byDocument;
        // Each document's lines are grouped under year|branch|type|series|no. The pointers stay
        // valid because the cached vector is never changed after it is read.
        for (const Line& l : all) byDocument[l.year + "|" + l.branch + "|" + l.type + "|" + l.series + "|" + l.no].push_back(&l);
        Keyed rows;
        for (const Line& own : all) {
            // Skipped lines: those of other accounts, zero amounts, lines outside the allowed
            // branches, and lines outside the period. For RT and PT the period is the single start
            // day and the day's types, and `last` is not used.
            if (own.account != account || own.date < start || own.date > (ofTheDay ? start : last) || own.amount == 0 ||
                !inBranch(own.branch) || (ofTheDay && !dayTypes.count(own.type)))
                continue;
            // On heads 2 and 4 a negative line is listed after the day's other lines; on heads 1
            // and 3 a positive one is. A JOV of class 07 always goes late: in HandWrittenBooks the
            // debtor's JOV of +50 follows its BRE of -200.
            const bool late = ((accountHead == 2 || accountHead == 4) && own.amount < 0) ||
                              ((accountHead == 1 || accountHead == 3) && own.amount > 0) ||
                              own.type + own.classCode == "JOV07";
            // The key is "1|" + date + side ("1" early, "2" late) + branch|type|series|no, and for
            // cash and bank also the other line's Sno as five digits, so those rows follow line
            // order. Own lines of one document share a key and may come in any order. The document
            // year is not part of the key.
            auto key = [&](int sno) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "%05d", sno);
                return "1|" + K(own.date) + (late ? "|2|" : "|1|") + own.branch + "|" + own.type + "|" + own.series +
                       "|" + own.no + "|" + (ownLines ? "" : buf);
            };
            // Own-line groups show the line itself, its cheque, its shown narration and its signed
            // amount.
            if (ownLines) {
                rows.push_back({key(0), LedgerRow(own, own.cheque, Shown(own.narration), own.amount)});
                continue;
            }
            // Cash and bank rows come from the document's other lines, read in table order.
            for (const Line* line : byDocument[own.year + "|" + own.branch + "|" + own.type + "|" + own.series + "|" + own.no]) {
                const Line& other = *line;
                // A line sharing the own line's AccountSno is the account's own entry and is
                // skipped, as are zero lines; every other line of the document gives one row.
                if (other.accountSno == own.accountSno || other.amount == 0) continue;
                const std::string& name = names[other.account];
                // Narration is the other account's name, then "\r\n" only when that line has a
                // narration, then the narration itself. This gives "Hand Debtor\r\nBill 12", or
                // just "Hand Discount" when the narration is empty. An account with no name shows
                // the narration alone.
                const std::string narration =
                    (name.empty() ? "" : name + (other.narration.empty() ? "" : "\r\n")) + Shown(other.narration);
                // The other line's amount is negated: the debtor's CRE line of -250 shows as +250
                // in the cash ledger.
                rows.push_back({key(other.sno), LedgerRow(own, other.cheque, narration, -other.amount)});
            }
        }
        // The rows are sorted here so that the running balance below is summed in the answer's
        // order; stable_sort keeps tied rows in read order.
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return KeyLess(a.first, b.first); });
        double balance = 0;
        if (hasBalances) {
            // The opening row goes in front under key "0", which sorts before every "1|" key.
            rows.insert(rows.begin(), {"0", BalanceRow("Opening Balance", opening)});
            balance = opening;
        }
        // The closing balance is the opening plus each row's Amt, rounded at each step.
        for (auto& [key, row] : rows) {
            if (key == "0") continue;
            double amount = 0;
            // Amt is the last member of every row, so the text after the final '=' is the amount:
            // "…|Amt=-30" gives -30.
            ParseNumber(row.substr(row.rfind('=') + 1), amount);
            balance = Round(balance + amount, 2);
        }
        // Key "2" sorts after every "1|" key. A closing row is added even when the account has no
        // balances, then equal to the sum of the lines.
        rows.push_back({"2", BalanceRow("Closing Balance", balance)});
        return rows;
    }

    // The account whose code starts with `prefix` with the most lines of a day's receipts
    // ("RT") or payments ("PT") on `day`.
    static std::string BusiestOnTheDay(const std::string& folder, const std::string& prefix, const std::string& group,
                                       double day) {
        // Picks which cash or bank account the day's tests ask for, since the demo's receipts and
        // payments land on different accounts from day to day.
        const std::set<std::string>& dayTypes = DayTypes(group);
        std::map<std::string, int> lines;
        for (const Line& l : AllLines(folder))
            if (l.date == day && l.amount != 0 && l.account.starts_with(prefix) && dayTypes.count(l.type)) ++lines[l.account];
        // Starts from prefix + "01", for example "CASH01". A code replaces it only with a strictly
        // larger count, so on a tie the default or the earlier code in map order stays.
        std::string best = prefix + "01";
        for (auto& [code, n] : lines)
            if (n > lines[best]) best = code;
        return best;
    }

    // The balance master's figure for the whole company file: opening and every month.
    static double BalanceMasterTotal(const std::string& folder, const std::string& account, int months) {
        // Builds "OpeningBalance + Month1Total + … + MonthNTotal"; SUM then adds that figure over
        // every balance-master row of the account, across all its branches.
        std::string sum = "OpeningBalance";
        for (int i = 1; i <= months; ++i) sum += " + Month" + std::to_string(i) + "Total";
        return Round(Read(folder, "SELECT SUM(" + sum + ") FROM FaAccountBalanceMaster WHERE AccountCode = '" + account +
                                      "'").at(0)[0].ToDouble(), 2);
    }

    // BranchCode defaults to empty, and `more` is appended after the defaults.
    static JsonObject Ledger(const std::string& account, const std::string& group, double start, double last,
                             const Fields& more = {}) {
        Fields request{{"Action", "AccountLedger"}, {"AccountCode", account}, {"GroupType", group},
                       {"StartDate", Date(start)}, {"LastDate", Date(last)}, {"BranchCode", ""}};
        request.insert(request.end(), more.begin(), more.end());
        return Ask(request);
    }
};

// The ledgers of a cash, a bank, a debtor and a sales account, over the whole company file
// and over a period that starts inside a month: opening row, lines in the written order
// and a closing row that agrees with the balance master.
TEST_F(Ledgers, AccountLedgerOfEveryKind) {
    const auto& c = Current();
    // Both dates fall inside a month, so the worked opening must take in the lines from the
    // company's start up to 16 June as well as the balance master.
    const double midStart = DateSerial(SplitDate(c.startDate).year, 6, 17);
    const double midLast = DateSerial(SplitDate(c.startDate).year, 9, 9);
    struct Case {
        const char* account;
        const char* group;
    } cases[] = {{"CASH01", "CH"}, {"BANK01", "BK"}, {"D0001", "SD"}, {"SALE01", "SA"}};
    for (const Case& k : cases) {
        // Each account is asked for the whole company file and for the mid-year period.
        for (auto [start, last] : {std::pair{c.startDate, c.lastDate}, std::pair{midStart, midLast}}) {
            JsonObject answer = Ledger(k.account, k.group, start, last);
            ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
            const Keyed expected = ExpectedLedger(c.folder, k.account, k.group, start, last, c.startDate);
            ExpectRows(RowTexts(answer), expected, std::string(k.account) + " from " + Iso(start));
            // More than five rows means the case has real lines beyond the opening and closing
            // rows, so empty data cannot pass the comparison.
            EXPECT_GT(expected.size(), 5u) << k.account;
        }
        // Over the whole file the closing balance is the balance master's.
        JsonObject whole = Ledger(k.account, k.group, c.startDate, c.lastDate);
        const Texts rows = RowTexts(whole);
        // This cross-checks the hand-worked closing against the balance master's twelve months,
        // which the processor and ExpectedLedger do not compute in the same way.
        EXPECT_EQ(rows.back(), BalanceRow("Closing Balance", BalanceMasterTotal(c.folder, k.account, 12))) << k.account;
    }
    // Receipts and payments of a cash and a bank account on today, whatever the last date.
    // The demo writes each kind of receipt and payment on today, but which bank or cash
    // account it falls on changes with the day: the busiest of each kind is asked.
    const double today = Demo().today;
    for (const char* kind : {"CASH", "BANK"})
        for (const char* group : {"RT", "PT"}) {
            // The account asked is the one with the most lines of that kind on today, so each case
            // lists real rows.
            const std::string account = BusiestOnTheDay(c.folder, kind, group, today);
            // LastDate is the company's last date, but the day groups list only the start day.
            JsonObject answer = Ledger(account, group, today, c.lastDate);
            ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
            const Keyed expected = ExpectedLedger(c.folder, account, group, today, c.lastDate, c.startDate);
            ExpectRows(RowTexts(answer), expected, std::string(account) + " " + group);
            // More than two rows means at least one line of the day beside the balance rows.
            EXPECT_GT(expected.size(), 2u) << account << " " << group;
        }
    // The header.
    JsonObject answer = Ledger("CASH01", "CH", midStart, midLast);
    // The header echoes the period, the account's name, the group and IsLoc as texts.
    EXPECT_EQ(answer.StringOf("StDt"), Iso(midStart));
    EXPECT_EQ(answer.StringOf("LtDt"), Iso(midLast));
    EXPECT_EQ(answer.StringOf("ActNm"), "Cash");
    EXPECT_EQ(answer.StringOf("GrpTy"), "CH");
    EXPECT_EQ(answer.StringOf("IsLoc"), "false");
}

// The hand-written books, each row written out as worked by hand from the lines. Within a day
// the debtor's own-side lines come first, then its receipts and the JOV of class 07; then
// branch, type, series and number (a text: "10" before "9"); a line of 0 is left out. For
// cash, the other lines of each of its documents, in their line order.
TEST_F(Ledgers, HandWrittenBooks) {
    // Every book is asked on the HandBooks folder for April 2004.
    auto rows = [](const char* account, const char* group) {
        return RowTexts(Ask({{"Action", "AccountLedger"}, {"FolderName", HandBooks()}, {"AccountCode", account},
                             {"GroupType", group}, {"StartDate", "2004-04-01"}, {"LastDate", "2004-04-30"}}));
    };
    // Balance rows carry empty identity members, so only the amount after "Amt=" differs between
    // them.
    const std::string opening = "DocYr=0|BrnCd=|DocTy=|SerCd=|DocNo=|DocDt=|LocNm=|ChqNo=|Narr=Opening Balance|Amt=";
    const std::string closing = "DocYr=0|BrnCd=|DocTy=|SerCd=|DocNo=|DocDt=|LocNm=|ChqNo=|Narr=Closing Balance|Amt=";
    // The closing is worked as 100 - 30 + 100 + 500 - 200 + 50 + 70 + 20 - 250 = 360. On 10 April
    // the two SAL lines come first, by branch 01 then 02, then BRE before JOV by type. On 11 April
    // DocNo "10" precedes "9" as a text.
    EXPECT_EQ(rows("HAND01", "SD"),
              (Texts{opening + "100",
                     "DocYr=2004|BrnCd=02|DocTy=BRE|SerCd=A|DocNo=4|DocDt=2004-04-09|LocNm=|ChqNo=|Narr=|Amt=-30",
                     "DocYr=2004|BrnCd=01|DocTy=SAL|SerCd=B|DocNo=1|DocDt=2004-04-10|LocNm=|ChqNo=|Narr=|Amt=100",
                     "DocYr=2004|BrnCd=02|DocTy=SAL|SerCd=A|DocNo=7|DocDt=2004-04-10|LocNm=|ChqNo=|Narr=|Amt=500",
                     "DocYr=2004|BrnCd=01|DocTy=BRE|SerCd=A|DocNo=3|DocDt=2004-04-10|LocNm=|ChqNo=|Narr=|Amt=-200",
                     "DocYr=2004|BrnCd=01|DocTy=JOV|SerCd=A|DocNo=1|DocDt=2004-04-10|LocNm=|ChqNo=|Narr=|Amt=50",
                     "DocYr=2004|BrnCd=01|DocTy=SAL|SerCd=A|DocNo=10|DocDt=2004-04-11|LocNm=|ChqNo=|Narr=|Amt=70",
                     "DocYr=2004|BrnCd=01|DocTy=SAL|SerCd=A|DocNo=9|DocDt=2004-04-11|LocNm=|ChqNo=|Narr=|Amt=20",
                     "DocYr=2004|BrnCd=01|DocTy=CRE|SerCd=A|DocNo=5|DocDt=2004-04-12|LocNm=|ChqNo=|Narr=Bill 12|Amt=-250",
                     closing + "360"}));
    // Each cash row is the other line of its document with its sign flipped: CPA 2 gives -40, and
    // CRE 5 gives +50 and +250 in Sno order, so the closing is 10 - 40 + 50 + 250 = 270.
    EXPECT_EQ(rows("HANDCASH", "CH"),
              (Texts{opening + "10",
                     "DocYr=2004|BrnCd=01|DocTy=CPA|SerCd=A|DocNo=2|DocDt=2004-04-10|LocNm=|ChqNo=|Narr=Hand Discount|Amt=-40",
                     "DocYr=2004|BrnCd=01|DocTy=CRE|SerCd=A|DocNo=5|DocDt=2004-04-12|LocNm=|ChqNo=|Narr=Hand Discount|Amt=50",
                     "DocYr=2004|BrnCd=01|DocTy=CRE|SerCd=A|DocNo=5|DocDt=2004-04-12|LocNm=|ChqNo=|"
                     "Narr=Hand Debtor\r\nBill 12|Amt=250",
                     closing + "270"}));
}

namespace {

// ---- outstanding, worked out from FaOSReg ----
struct OSEntry {
    // rDate is the date of the bill an adjusting entry refers to; it is stored on the adjusting
    // entry.
    double date = 0, billDate = 0, rDate = 0;
    std::string year, branch, type, series, no, billNo, rYear, rBranch, rType, rSeries, rNo;
    int creditPeriod = 0;
    double amount = 0, pending = 0;
    // Key names the entry's own document; RKey names the bill the entry adjusts, in the same form,
    // so an adjustment's RKey equals its bill's Key.
    std::string Key() const { return year + "|" + branch + "|" + type + "|" + series + "|" + no; }
    std::string RKey() const { return rYear + "|" + rBranch + "|" + rType + "|" + rSeries + "|" + rNo; }
    double Due() const {
        // PUR, EXP and SNT entries that have a bill date count their credit period from that date;
        // every other entry counts from its document date. A PUR billed on day d with 30 days of
        // credit is due on d + 30.
        const bool fromBill = (type == "PUR" || type == "EXP" || type == "SNT") && billDate != 0;
        return (fromBill ? billDate : date) + creditPeriod;
    }
};

// Reads every FaOSReg entry of the account, bills and credit entries alike.
std::vector<OSEntry> OSEntries(const std::string& folder, const std::string& account) {
    std::vector<OSEntry> out;
    for (const Record& r : Read(folder, "SELECT DocumentDate, BillDate, RDocumentDate, DocumentYear, BranchCode, "
                                        "DocumentType, SeriesCode, DocumentNo, BillNo, RDocumentYear, RBranchCode, "
                                        "RDocumentType, RSeriesCode, RDocumentNo, CreditPeriod, Amount, PendingAmount "
                                        "FROM FaOSReg WHERE AccountCode = '" + account + "'")) {
        // Columns are taken by index in the order of the SELECT list above.
        OSEntry e;
        e.date = r[0].ToDate();
        e.billDate = r[1].ToDate();
        e.rDate = r[2].ToDate();
        e.year = Text(r[3]), e.branch = Text(r[4]), e.type = Text(r[5]), e.series = Text(r[6]), e.no = Text(r[7]);
        e.billNo = Text(r[8]), e.rYear = Text(r[9]), e.rBranch = Text(r[10]), e.rType = Text(r[11]);
        e.rSeries = Text(r[12]), e.rNo = Text(r[13]);
        e.creditPeriod = r[14].ToLong();
        e.amount = r[15].ToDouble();
        e.pending = r[16].ToDouble();
        out.push_back(e);
    }
    return out;
}

// Only positive entries are bills. Credit entries show due day 0 and zero days overdue. A bill's
// Odue is today minus its due day cut to an int, so a bill not yet due shows a negative count.
std::string BillRow(const OSEntry& e, double today, double pending) {
    const bool bill = e.amount > 0;
    return "DocDt=" + Iso(e.date) + "|DocYr=" + e.year + "|BrnCd=" + e.branch + "|DocTy=" + e.type + "|SerCd=" +
           e.series + "|DocNo=" + e.no + "|LocNm=|BilNo=" + e.billNo + "|BilDt=" + Iso(e.billDate) +
           "|Crp=" + std::to_string(e.creditPeriod) + "|DueDt=" + Iso(bill ? e.Due() : 0) +
           "|Odue=" + std::to_string(bill ? static_cast<int>(today - e.Due()) : 0) + "|Amt=" + Num(e.amount) +
           "|PndAmt=" + Num(pending);
}

// The closing total row carries the net in PndAmt with Amt 0 and fixed placeholder dates.
std::string NetRow(double net) {
    return "DocDt=1899-12-30|DocYr=0|BrnCd=|DocTy=|SerCd=|DocNo=Total Amount|LocNm=|BilNo=|BilDt=1899-12-30|Crp=0|"
           "DueDt=1899-12-30|Odue=0|Amt=0|PndAmt=" + Num(net);
}

// The bills and credit entries of an account as they stood at the end of day `asAt`.
// branches limits the bills and the adjusting entries alike, each by its own branch.
Keyed ExpectedOutstanding(const std::vector<OSEntry>& entries, double asAt, double today,
                          const std::set<std::string>& branches = {}) {
    // Bills and adjusting entries are each filtered by their own branch.
    auto inBranch = [&](const OSEntry& e) { return branches.empty() || branches.count(e.branch); };
    // Sums the adjustments that were not yet made at `asAt`: those dated after it against bills
    // dated on or before it. Adding them back rebuilds each bill's pending as it stood that day.
    std::map<std::string, double> settledLater;
    for (const OSEntry& e : entries)
        if (inBranch(e) && e.amount < 0 && !e.rNo.empty() && e.rDate <= asAt && e.date > asAt)
            settledLater[e.RKey()] += e.amount;
    Keyed rows;
    double net = 0;
    for (const OSEntry& e : entries) {
        // Entries dated after asAt did not yet exist on that day, and zero entries are never
        // listed.
        if (!inBranch(e) || e.date > asAt || e.amount == 0) continue;
        // Keys with no later adjustment read 0, so their stored pending stands.
        const double pending = Round(e.pending - settledLater[e.Key()], 2);
        // A negative entry counts as an open credit when it refers to no bill, or to a bill dated
        // after asAt, which it could not yet have adjusted.
        const bool credit = e.amount < 0 && (e.rNo.empty() || e.rDate > asAt);
        // Settled bills and negative entries that had already adjusted a bill are left out.
        if (!(pending > 0 || credit)) continue;
        // Credits sort under "1|" ahead of bills under "2|", each by date then branch, type,
        // series and number; the net row "3" closes the list.
        rows.push_back({(credit ? "1|" : "2|") + K(e.date) + "|" + e.branch + "|" + e.type + "|" + e.series + "|" + e.no,
                        BillRow(e, today, pending)});
        // Credits add their full negative amount and bills their pending: bills of 500 and 200
        // with a credit of -150 give 550.
        net = Round(net + (e.amount < 0 ? e.amount : pending), 2);
    }
    rows.push_back({"3", NetRow(net)});
    return rows;
}

// The bills due on `day` that are still open.
Keyed ExpectedDues(const std::vector<OSEntry>& entries, double day, double today) {
    Keyed rows;
    double net = 0;
    for (const OSEntry& e : entries) {
        // Entries are picked by their due day, counted as Due() computes it. Only a stored pending
        // above zero counts; no adjustment is added back.
        if (e.amount == 0 || e.Due() != day || e.pending <= 0) continue;
        rows.push_back({"1|" + K(e.date) + "|" + e.branch + "|" + e.type + "|" + e.series + "|" + e.no,
                        BillRow(e, today, e.pending)});
        // The net sums as in ExpectedOutstanding: the amount of a negative entry and the pending
        // of a bill.
        net = Round(net + (e.amount < 0 ? e.amount : e.pending), 2);
    }
    rows.push_back({"3", NetRow(net)});
    return rows;
}

// The account with the most bills among those of a kind of group.
std::string BusiestParty(const std::string& folder, char prefix) {
    std::map<std::string, int> bills;
    // Counts the bills, positive entries only, of each account.
    for (const Record& r : Read(folder, "SELECT AccountCode FROM FaOSReg WHERE Amount > 0")) ++bills[Text(r[0])];
    std::string best;
    for (auto& [code, n] : bills)
        if (code[0] == prefix && (best.empty() || n > bills[best])) best = code;
    return best;
}

// The party of a kind of group whose list is longest on the day it is shortest of `days`:
// the party with most bills may have had none open on an earlier day.
std::string PartyOpenOnEveryDay(const std::string& folder, char prefix, const std::vector<double>& days, double today) {
    std::string best;
    size_t bestRows = 0;
    for (const Record& r : Read(folder, "SELECT DISTINCT AccountCode FROM FaOSReg WHERE Amount > 0")) {
        const std::string code = Text(r[0]);
        if (code[0] != prefix) continue;
        const auto entries = OSEntries(folder, code);
        // SIZE_MAX makes the first day's size the starting minimum.
        size_t rows = SIZE_MAX;
        for (double day : days) rows = std::min(rows, ExpectedOutstanding(entries, day, today).size());
        if (best.empty() || rows > bestRows) best = code, bestRows = rows;
    }
    return best;
}

}  // namespace

// A debtor and a creditor with bills open on each day asked, as at past days (adjustments
// made later added back) and as at today; credit entries come first, and the net row closes
// the list.
TEST_F(Ledgers, OutstandingAsAtADay) {
    const auto& c = Current();
    const double today = Demo().today;
    // Two past days and today, so both the add-back of later adjustments and the plain list are
    // checked.
    const std::vector<double> days{today - 45, today - 10, today};
    for (char kind : {'D', 'C'}) {
        const std::string party = PartyOpenOnEveryDay(c.folder, kind, days, today);
        const std::string group = kind == 'D' ? "SD" : "SC";
        const auto entries = OSEntries(c.folder, party);
        for (double asAt : days) {
            // Outstanding needs the fixed clock, because each bill's overdue days count from
            // today.
            JsonObject answer = AskAt(today, false, {{"Action", "Outstanding"}, {"AccountCode", party}, {"GroupType", group},
                                                     {"StartDate", Date(c.startDate)}, {"LastDate", Date(asAt)}});
            ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
            EXPECT_EQ(answer.StringOf("LtDt"), Iso(asAt));
            const Keyed expected = ExpectedOutstanding(entries, asAt, today);
            ExpectRows(RowTexts(answer), expected, party + " at " + Iso(asAt));
            // More than two rows means at least two entries beside the net row on every day asked.
            EXPECT_GT(expected.size(), 2u) << party << " at " << Iso(asAt);
        }
        // Without a last date the day is today.
        JsonObject blank = AskAt(today, false, {{"Action", "Outstanding"}, {"AccountCode", party}, {"GroupType", group},
                                                {"StartDate", Date(c.startDate)}, {"LastDate", "1899-12-30"}});
        EXPECT_EQ(blank.StringOf("LtDt"), Iso(today));
        ExpectRows(RowTexts(blank), ExpectedOutstanding(entries, today, today), party + " without a last date");
    }
}

// Today's receivable and payable: the open bills due today, whatever last date is asked.
TEST_F(Ledgers, OutstandingDueToday) {
    const auto& c = Current();
    const double today = Demo().today;
    int listed = 0;
    // Every party with a bill is a candidate; codes starting with 'D' are asked for today's
    // receivable, all others for today's payable.
    for (const Record& r : Read(c.folder, "SELECT DISTINCT AccountCode FROM FaOSReg WHERE Amount > 0")) {
        const std::string party = Text(r[0]);
        const std::string group = party[0] == 'D' ? "TR" : "TP";
        const Keyed expected = ExpectedDues(OSEntries(c.folder, party), today, today);
        // A list of one row holds only the net row. Parties without dues are asked only until a
        // party with dues has been listed.
        if (expected.size() == 1 && listed > 0) continue;  // one party without dues is enough
        JsonObject answer = AskAt(today, false, {{"Action", "Outstanding"}, {"AccountCode", party}, {"GroupType", group},
                                                 {"StartDate", Date(c.startDate)}, {"LastDate", Date(today - 30)}});
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        EXPECT_EQ(answer.StringOf("LtDt"), Iso(today));
        ExpectRows(RowTexts(answer), expected, party + " due today");
        // Counts the parties that had at least one due row.
        listed += expected.size() > 1;
    }
    EXPECT_GE(listed, 2);  // the demo makes a sale and a purchase due today
}

// In test mode the test company's "today" is 1 January 2005 when the period starts within
// its year; the days overdue still count to the computer's date.
TEST_F(Ledgers, OutstandingInTestMode) {
    // The test company, whose dates lie in 2004 and 2005.
    const auto& t = Demo().Company(CompanyRole::TestMode);
    const double today = Demo().today;
    const double jan1 = DateSerial(2005, 1, 1);
    std::string party;
    for (const Record& r : Read(t.folder, "SELECT DISTINCT AccountCode FROM FaOSReg WHERE Amount > 0"))
        if (Text(r[0])[0] == 'D' && ExpectedDues(OSEntries(t.folder, Text(r[0])), jan1, today).size() > 1) party = Text(r[0]);
    ASSERT_FALSE(party.empty());
    // LastDate is always 31 March 2005; only the start and the testing flag change between calls.
    auto ask = [&](double start, bool testing) {
        return AskAt(today, testing, {{"Action", "Outstanding"}, {"FolderName", t.folder}, {"AccountCode", party},
                                      {"GroupType", "TR"}, {"StartDate", Date(start)}, {"LastDate", "2005-03-31"}});
    };
    JsonObject answer = ask(DateSerial(2004, 12, 1), true);
    ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
    // In test mode the last date shown is 1 January 2005 although 31 March was asked.
    EXPECT_EQ(answer.StringOf("LtDt"), "2005-01-01");
    // Dues are those of 1 January, while Odue is still counted from the clock's today.
    ExpectRows(RowTexts(answer), ExpectedDues(OSEntries(t.folder, party), jan1, today), "test mode");
    // A period starting after 1 January ends before it starts.
    EXPECT_EQ(ask(DateSerial(2005, 2, 1), true).StringOf("Message"),
              "Error while getting Outstanding/Todays Receivable/Payable.\r\nStart Date is After Last Date.");
    // Outside test mode today is after the test company's last date.
    EXPECT_EQ(ask(DateSerial(2004, 12, 1), false).StringOf("Message"),
              "Error while getting Outstanding/Todays Receivable/Payable.\r\nLast Date is After Company Last Date.");
}

namespace {

// ---- orders, worked out from the order tables ----
struct OrderLine {
    // Joins each product line with its register, which gives the date, account and reference, and
    // with the item master, which gives the name and conversion factor.
    std::string year, branch, type, series, no, item, itemName, rateOn, store, account, ref;
    int sno = 0, itemSno = 0;
    // per starts at 1 and is read from the table.
    double date = 0, rate = 0, per = 1, quantity = 0, quantity1 = 0, pending = 0, pending1 = 0, amount = 0, factor = 0;
    bool cancelled = false;
    // Same document key form as OSEntry, used both to find the register and to match schedules.
    std::string Key() const { return year + "|" + branch + "|" + type + "|" + series + "|" + no; }
};
struct ScheduleEntry {
    // key has the OrderLine::Key form; with item and itemSno it names one order line.
    std::string key, item;
    int itemSno = 0;
    double delivery = 0, pending = 0, pending1 = 0;
};

// Reads sales or purchase order lines with the fields the order rows need.
std::vector<OrderLine> ReadOrderLines(const std::string& folder, bool sales) {
    const std::string p = sales ? "FaSalesOrderProducts" : "FaPurchaseOrderProducts";
    const std::string r = sales ? "FaSalesOrderRegister" : "FaPurchaseOrderRegister";
    std::map<std::string, std::tuple<double, std::string, std::string>> registers;
    // The reference comes from OrderNo for sales and RefNo for purchases.
    for (const Record& x : Read(folder, "SELECT DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo, "
                                        "DocumentDate, AccountCode, " + std::string(sales ? "OrderNo" : "RefNo") +
                                        " FROM " + r))
        registers[Text(x[0]) + "|" + Text(x[1]) + "|" + Text(x[2]) + "|" + Text(x[3]) + "|" + Text(x[4])] = {
            x[5].ToDate(), Text(x[6]), Text(x[7])};
    std::map<std::string, std::pair<std::string, double>> items;
    for (const Record& x : Read(folder, "SELECT ItemCode, ItemName, ConversionFactor FROM FaItemMaster"))
        items[Text(x[0])] = {Text(x[1]), x[2].ToDouble()};
    std::vector<OrderLine> out;
    for (const Record& x : Read(folder, "SELECT DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo, Sno, "
                                        "ItemSno, ItemCode, Rate, Per, RateOn, Quantity, Quantity1, PendingQuantity, "
                                        "PendingQuantity1, Amount, Cancelled, StoreCode FROM " + p)) {
        OrderLine l;
        l.year = Text(x[0]), l.branch = Text(x[1]), l.type = Text(x[2]), l.series = Text(x[3]), l.no = Text(x[4]);
        l.sno = x[5].ToLong(), l.itemSno = x[6].ToLong(), l.item = Text(x[7]);
        l.rate = x[8].ToDouble(), l.per = x[9].ToDouble(), l.rateOn = Text(x[10]);
        l.quantity = x[11].ToDouble(), l.quantity1 = x[12].ToDouble(), l.pending = x[13].ToDouble();
        l.pending1 = x[14].ToDouble(), l.amount = x[15].ToDouble(), l.cancelled = x[16].ToBool(), l.store = Text(x[17]);
        // at throws std::out_of_range when a product line has no register row or its item has no
        // master row, which stops the test.
        std::tie(l.date, l.account, l.ref) = registers.at(l.Key());
        std::tie(l.itemName, l.factor) = items.at(l.item);
        out.push_back(l);
    }
    return out;
}

// The order tables of a folder, read once (tests change only copies).
const std::vector<OrderLine>& OrderLines(const std::string& folder, bool sales) {
    // Cached per folder and side, like AllLines, so a folder's orders are read once.
    static std::map<std::pair<std::string, bool>, std::vector<OrderLine>> read;
    auto it = read.find({folder, sales});
    if (it == read.end()) it = read.emplace(std::pair{folder, sales}, ReadOrderLines(folder, sales)).first;
    return it->second;
}

// Schedule rows hold the delivery dates and pending quantities that the WD and WR views list.
std::vector<ScheduleEntry> ReadSchedules(const std::string& folder, bool sales) {
    std::vector<ScheduleEntry> out;
    for (const Record& x : Read(folder, std::string("SELECT DocumentYear, BranchCode, DocumentType, SeriesCode, "
                                                    "DocumentNo, ItemCode, ItemSno, DeliveryDate, PendingQuantity, "
                                                    "PendingQuantity1 FROM ") +
                                            (sales ? "FaSalesOrderSchedule" : "FaPurchaseOrderSchedule")))
        out.push_back({Text(x[0]) + "|" + Text(x[1]) + "|" + Text(x[2]) + "|" + Text(x[3]) + "|" + Text(x[4]), Text(x[5]),
                       x[6].ToLong(), x[7].ToDate(), x[8].ToDouble(), x[9].ToDouble()});
    return out;
}

// Cached per folder and side.
const std::vector<ScheduleEntry>& Schedules(const std::string& folder, bool sales) {
    static std::map<std::pair<std::string, bool>, std::vector<ScheduleEntry>> read;
    auto it = read.find({folder, sales});
    if (it == read.end()) it = read.emplace(std::pair{folder, sales}, ReadSchedules(folder, sales)).first;
    return it->second;
}

// A pending quantity's amount: on the main unit, or on the second unit with the main
// quantity converted.
double PendingAmount(const OrderLine& l, double q, double q1) {
    // On the main unit: q × rate / per, rounded to 2 places.
    if (l.rateOn == "M") return Round(q * l.rate / l.per, 2);
    // On the second unit, the main quantity is converted by the item's factor and added to the
    // second quantity, rounded to 3 places, then priced. For q = 2, factor 12, q1 = 3, rate 5, per
    // 1: (3 + 24) × 5 = 135.
    return Round(Round(q1 + Round(q * l.factor, 3), 3) * l.rate / l.per, 2);
}

// Qty, Rate, Per and Amt are reprinted by RowText on the answer side, so Num's text is what they
// are compared against.
std::string OrderRow(const OrderLine& l, double delivery, double q, double amount) {
    return "DocYr=" + l.year + "|BrnCd=" + l.branch + "|DocTy=" + l.type + "|SerCd=" + l.series + "|DocNo=" + l.no +
           "|DocDt=" + Iso(l.date) + "|LocNm=|RefNo=" + l.ref + "|ItmCd=" + l.item + "|ItmNm=" + l.itemName +
           "|DlyDt=" + Iso(delivery) + "|Qty=" + Num(q) + "|Rate=" + Num(l.rate) + "|Per=" + Num(l.per) +
           "|Amt=" + Num(amount);
}

// The rows of one view for one party, with the total row.
Keyed ExpectedOrders(const std::string& folder, const std::string& view, const std::string& party, double start,
                     double last, const std::set<std::string>& stores = {}, const std::set<std::string>& branches = {}) {
    // OR, WD and OP are sales views; OI, WR and PP are purchase views.
    const bool sales = view == "OR" || view == "WD" || view == "OP";
    const auto& lines = OrderLines(folder, sales);
    Keyed rows;
    double quantity = 0, amount = 0;
    // A line with neither quantity nor amount is skipped. Keys sort by delivery date, document and
    // the line's Sno as five digits. Totals are rounded at each step, quantity to 3 places and
    // amount to 2.
    auto add = [&](const OrderLine& l, double delivery, double q, double a) {
        if (q == 0 && a == 0) return;
        char sno[8];
        std::snprintf(sno, sizeof sno, "%05d", l.sno);
        rows.push_back({"1|" + K(delivery) + "|" + l.branch + "|" + l.type + "|" + l.series + "|" + l.no + "|" + sno,
                        OrderRow(l, delivery, q, a)});
        quantity = Round(quantity + q, 3);
        amount = Round(amount + a, 2);
    };
    // A line counts only for the party, when not cancelled, and in the allowed stores and
    // branches, where an empty set allows all.
    auto take = [&](const OrderLine& l) {
        return l.account == party && !l.cancelled && (stores.empty() || stores.count(l.store)) &&
               (branches.empty() || branches.count(l.branch));
    };
    // Schedule views join each schedule row to its order line by document, item and ItemSno. Rows
    // without a line are dropped. Deliveries up to `last` are listed with no lower bound, so
    // overdue ones are included.
    if (view == "WD" || view == "WR") {
        std::map<std::string, const OrderLine*> byLine;
        // When two lines share a document, item and ItemSno, the one read last is joined.
        for (const OrderLine& l : lines) byLine[l.Key() + "|" + l.item + "|" + std::to_string(l.itemSno)] = &l;
        for (const ScheduleEntry& s : Schedules(folder, sales)) {
            auto it = byLine.find(s.key + "|" + s.item + "|" + std::to_string(s.itemSno));
            if (it != byLine.end() && take(*it->second) && s.delivery <= last && s.pending > 0)
                add(*it->second, s.delivery, s.pending, PendingAmount(*it->second, s.pending, s.pending1));
        }
    } else {
        for (const OrderLine& l : lines) {
            if (!take(l)) continue;
            // Pending views list orders dated up to `last` that still have a pending quantity,
            // priced by PendingAmount.
            if (view == "OP" || view == "PP") {
                if (l.date <= last && l.pending > 0) add(l, l.date, l.pending, PendingAmount(l, l.pending, l.pending1));
            } else if (l.date == start) {
                add(l, l.date, l.quantity, l.amount);
            }
        }
    }
    // Key "2" puts the total row after every line; it sums Qty and Amt, with Rate 0 and Per 1.
    rows.push_back({"2", "DocYr=0|BrnCd=|DocTy=|SerCd=|DocNo=Total|DocDt=1899-12-30|LocNm=|RefNo=|ItmCd=|ItmNm=|"
                         "DlyDt=1899-12-30|Qty=" + Num(quantity) + "|Rate=0|Per=1|Amt=" + Num(amount)});
    return rows;
}

// The party with the most lines that a view lists.
std::string BusiestOrderParty(const std::string& folder, const std::string& view, double start, double last) {
    std::map<std::string, size_t> counts;
    std::set<std::string> parties;
    // Parties are every account with an order line on the view's side, cancelled ones included.
    for (const OrderLine& l : OrderLines(folder, view == "OR" || view == "WD" || view == "OP")) parties.insert(l.account);
    std::string best;
    for (const std::string& p : parties) {
        // The count includes the total row, so a party with no lines scores 1; ties keep the first
        // party in set order.
        counts[p] = ExpectedOrders(folder, view, p, start, last).size();
        if (best.empty() || counts[p] > counts[best]) best = p;
    }
    return best;
}

}  // namespace

// Every view of the order action for its busiest party: orders of a day with their stored
// amounts, pending orders and scheduled deliveries with amounts worked out on the main or
// the second unit, and the total row.
TEST_F(Ledgers, OrderViews) {
    const auto& c = Current();
    const double today = Demo().today;
    bool secondUnit = false;
    for (const char* view : {"OR", "WD", "OP", "OI", "WR", "PP"}) {
        // The period is today to a week later, which the schedule views use for deliveries.
        const double last = today + 7;
        const std::string party = BusiestOrderParty(c.folder, view, today, last);
        const Keyed expected = ExpectedOrders(c.folder, view, party, today, last);
        JsonObject answer = Ask({{"Action", "Order"}, {"AccountCode", party}, {"GroupType", view},
                                 {"StartDate", Date(today)}, {"LastDate", Date(last)}});
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        ExpectRows(RowTexts(answer), expected, std::string(view) + " of " + party);
        // More than one row means at least one line beside the total.
        EXPECT_GT(expected.size(), 1u) << view;
        // Looks at sales lines only, whichever view is asked; at least one party asked must have a
        // line not rated on the main unit, so the second-unit pricing is tested.
        for (const OrderLine& l : OrderLines(c.folder, true)) secondUnit |= l.account == party && l.rateOn != "M";
    }
    EXPECT_TRUE(secondUnit);
}

namespace {

// ---- item ledger and stock, worked out from FaItemLedger and FaStockMaster ----
struct StockLine {
    // Quantity is signed: positive lines are receipts and negative ones issues.
    double date = 0, quantity = 0, rate = 0, per = 1, amount = 0;
    std::string year, branch, type, series, no, store, narration;
};

// Reads every FaItemLedger line of the item with the members the item rows show.
std::vector<StockLine> StockLines(const std::string& folder, const std::string& item) {
    std::vector<StockLine> out;
    for (const Record& r : Read(folder, "SELECT DocumentDate, Quantity, EntryRate, EntryPer, EntryAmount, Amount, "
                                        "DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo, StoreCode, "
                                        "Narration FROM FaItemLedger WHERE ItemCode = '" + item + "'")) {
        StockLine l;
        l.date = r[0].ToDate(), l.quantity = r[1].ToDouble(), l.rate = r[2].ToDouble(), l.per = r[3].ToDouble();
        l.year = Text(r[6]), l.branch = Text(r[7]), l.type = Text(r[8]), l.series = Text(r[9]), l.no = Text(r[10]);
        l.store = Text(r[11]), l.narration = Text(r[12]);
        // For these document types the shown amount is the entry amount; for all others it is
        // Amount.
        static const std::set<std::string> entryTypes{"INV", "CMO", "CDN", "CCN", "PUR", "CPU", "SCN", "SDN", "SNT"};
        // fabs makes the shown amount non-negative whatever the sign of the line.
        l.amount = std::fabs(entryTypes.count(l.type) ? r[4].ToDouble() : r[5].ToDouble());
        out.push_back(l);
    }
    return out;
}

// Opening quantity per store.
std::map<std::string, double> Openings(const std::string& folder, const std::string& item) {
    std::map<std::string, double> out;
    // One figure per store; if a store had two master rows, the later one read would win.
    for (const Record& r : Read(folder, "SELECT StoreCode, OpeningQuantity FROM FaStockMaster WHERE ItemCode = '" + item + "'"))
        out[Text(r[0])] = r[1].ToDouble();
    return out;
}

// Item balance rows carry fixed DocDt text, an empty store, Rate 0, Per 1 and Amt 0; only the
// quantity varies.
std::string ItemBalanceRow(const char* narration, double quantity) {
    return std::string("DocYr=0|BrnCd=|DocTy=|SerCd=|DocNo=|DocDt=1899-12-30|StoCd=|Narr=") + narration +
           "|Qty=" + Num(quantity) + "|Rate=0|Per=1|Amt=0";
}

Keyed ExpectedItemLedger(const std::string& folder, const std::string& item, const std::string& group, double start,
                         double last, const std::set<std::string>& stores = {}) {
    auto inStore = [&](const std::string& s) { return stores.empty() || stores.count(s); };
    const auto lines = StockLines(folder, item);
    double opening = 0;
    bool hasStock = false;
    // Any stock-master row in the allowed stores gives an opening row, but only ST adds the
    // opening quantities; RQ and IQ open at zero.
    for (auto& [store, q] : Openings(folder, item))
        if (inStore(store)) hasStock = true, opening += group == "ST" ? q : 0;
    // ST also adds every line before the start, so a period beginning on 12 July opens with all
    // earlier movements.
    if (group == "ST")
        for (const StockLine& l : lines)
            if (inStore(l.store) && l.date < start) opening += l.quantity;
    Keyed rows;
    double running = 0;
    if (hasStock) {
        rows.push_back({"0", ItemBalanceRow("Opening Balance", Round(opening, 3))});
        running = Round(opening, 3);
    }
    for (const StockLine& l : lines) {
        // Lines outside the period or the allowed stores are skipped, and so are zero quantities.
        if (!inStore(l.store) || l.date < start || l.date > last || l.quantity == 0) continue;
        // RQ keeps only receipts and IQ only issues.
        if ((group == "RQ" && l.quantity < 0) || (group == "IQ" && l.quantity > 0)) continue;
        // RQ and IQ show quantities without sign, so IQ's closing is the total issued as a
        // positive figure.
        const double q = group == "ST" ? l.quantity : std::fabs(l.quantity);
        // On a day receipts ("|1|") sort before issues ("|2|"), then by branch, type, series and
        // number; lines of one document tie.
        rows.push_back({"1|" + K(l.date) + (l.quantity > 0 ? "|1|" : "|2|") + l.branch + "|" + l.type + "|" + l.series +
                            "|" + l.no,
                        "DocYr=" + l.year + "|BrnCd=" + l.branch + "|DocTy=" + l.type + "|SerCd=" + l.series +
                            "|DocNo=" + l.no + "|DocDt=" + Iso(l.date) + "|StoCd=" + l.store + "|Narr=" +
                            Shown(l.narration) + "|Qty=" + Num(q) + "|Rate=" + Num(l.rate) + "|Per=" + Num(l.per) +
                            "|Amt=" + Num(l.amount)});
        // The closing is the opening plus every listed quantity, rounded to 3 places at each step.
        running = Round(running + q, 3);
    }
    rows.push_back({"2", ItemBalanceRow("Closing Balance", running)});
    return rows;
}

// The stock of each store at the end of a day, the store master's names beside.
Keyed ExpectedStoreStock(const std::string& folder, const std::string& item, double asAt,
                         const std::set<std::string>& stores = {}) {
    // The stock as at a day counts the opening and every line up to that day, whatever start the
    // request gives. A store that appears only in the ledger starts at zero.
    std::map<std::string, double> stock = Openings(folder, item);
    for (const StockLine& l : StockLines(folder, item))
        if (l.date <= asAt) stock[l.store] += l.quantity;
    std::map<std::string, std::string> names;
    for (const Record& r : Read(folder, "SELECT StoreCode, StoreName FROM FaStoreMaster")) names[Text(r[0])] = Text(r[1]);
    Keyed rows;
    for (auto& [store, q] : stock) {
        if (!stores.empty() && !stores.count(store)) continue;
        const double quantity = Round(q, 3);
        // Stores whose rounded stock is zero are not listed.
        if (quantity == 0) continue;
        const bool named = names.count(store);
        // Named stores sort by name under "1|". A store missing from the store master sorts first
        // under "0|" and shows as "Main Store".
        rows.push_back({named ? "1|" + names[store] : "0|", "StoCd=" + store + "|StoNm=" + (named ? names[store] : "Main Store") +
                                                               "|Qty=" + Num(quantity)});
    }
    return rows;
}

std::string BusiestItem(const std::string& folder) {
    std::map<std::string, int> lines;
    // Counts every ledger line of each item, zero quantities included; on a tie the first item
    // code in map order is kept.
    for (const Record& r : Read(folder, "SELECT ItemCode FROM FaItemLedger")) ++lines[Text(r[0])];
    std::string best;
    for (auto& [item, n] : lines)
        if (best.empty() || n > lines[best]) best = item;
    return best;
}

}  // namespace

// The item ledger of the busiest item: all its lines (ST), its receipts (RQ) and its issues
// made positive (IQ), over the whole file and from inside a month; over the whole file the
// closing stock is the stock master's.
TEST_F(Ledgers, ItemLedgerOfTheBusiestItem) {
    const auto& c = Current();
    const std::string item = BusiestItem(c.folder);
    // Both dates fall inside a month, so ST's opening must take in every line before 12 July.
    const double midStart = DateSerial(SplitDate(c.startDate).year, 7, 12);
    const double midLast = DateSerial(SplitDate(c.startDate).year, 10, 20);
    for (const char* group : {"ST", "RQ", "IQ"})
        for (auto [start, last] : {std::pair{c.startDate, c.lastDate}, std::pair{midStart, midLast}}) {
            JsonObject answer = Ask({{"Action", "ItemLedger"}, {"ItemCode", item}, {"GroupType", group}, {"StoreCode", ""},
                                     {"StartDate", Date(start)}, {"LastDate", Date(last)}});
            ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
            const Keyed expected = ExpectedItemLedger(c.folder, item, group, start, last);
            ExpectRows(RowTexts(answer), expected, std::string(group) + " from " + Iso(start));
            // More than five rows means each group lists real lines of the item in both periods.
            EXPECT_GT(expected.size(), 5u) << group;
        }
    // Builds OpeningQuantity plus the twelve month totals; SUM then adds them over every store's
    // master row.
    std::string months = "OpeningQuantity";
    for (int i = 1; i <= 12; ++i) months += " + Month" + std::to_string(i) + "TotalQuantity";
    const double master = Round(Read(c.folder, "SELECT SUM(" + months + ") FROM FaStockMaster WHERE ItemCode = '" + item + "'")
                                    .at(0)[0].ToDouble(), 3);
    JsonObject whole = Ask({{"Action", "ItemLedger"}, {"ItemCode", item}, {"GroupType", "ST"}, {"StoreCode", ""},
                            {"StartDate", Date(c.startDate)}, {"LastDate", Date(c.lastDate)}});
    // The whole-file closing must equal the stock master's total, which the ledger lines do not
    // produce directly.
    EXPECT_EQ(RowTexts(whole).back(), ItemBalanceRow("Closing Balance", master));
    EXPECT_EQ(whole.StringOf("ItmCd"), item);
    EXPECT_EQ(whole.StringOf("GrpTy"), "ST");
    // The header must carry the item's unit.
    EXPECT_FALSE(whole.StringOf("Unit").empty());
}

// Stock by store as at a day: the opening and every line up to that day, however the
// period starts (also inside the last day's month, where the lines from the 1st count too).
TEST_F(Ledgers, ItemStoreSummaryStock) {
    const auto& c = Current();
    const std::string item = BusiestItem(c.folder);
    const double today = Demo().today;
    // t is the date 20 days before today, whose month gives the periods below.
    const DateParts t = SplitDate(today - 20);
    // The day before the 1st of the month after t's month, that is the last day of t's month.
    const double monthEnd = DateSerial(t.year, t.month + 1, 1) - 1;
    struct Case {
        double start, last;
    } cases[] = {
        {c.startDate, today},                          // inside a month, from the company's start
        {c.startDate, monthEnd},                       // a whole month
        {DateSerial(t.year, t.month, 15), DateSerial(t.year, t.month, 25)},  // within one month, from the 15th
        {c.startDate, c.startDate},                    // the first day
    };
    for (const Case& k : cases) {
        JsonObject answer = Ask({{"Action", "ItemStoreSummary"}, {"ItemCode", item}, {"GroupType", "ST"}, {"StoreCode", ""},
                                 {"StartDate", Date(k.start)}, {"LastDate", Date(k.last)}});
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        // The expected stock depends only on the last date; the cases differ only in how the
        // period starts.
        const Keyed expected = ExpectedStoreStock(c.folder, item, k.last);
        ExpectRows(RowTexts(answer), expected, "as at " + Iso(k.last) + " from " + Iso(k.start));
        // At least two stores must hold stock, so more than one row is compared.
        EXPECT_GE(expected.size(), 2u);
    }
}

// What each store received and issued on one day.
TEST_F(Ledgers, ItemStoreSummaryOfADay) {
    const auto& c = Current();
    const std::string item = BusiestItem(c.folder);
    // The day with the most lines of the item.
    std::map<double, int> perDay;
    for (const StockLine& l : StockLines(c.folder, item)) ++perDay[l.date];
    double day = 0;
    for (auto& [d, n] : perDay)
        if (day == 0 || n > perDay[day]) day = d;
    for (const char* group : {"RQ", "IQ"}) {
        std::map<std::string, double> sums;
        for (const StockLine& l : StockLines(c.folder, item))
            if (l.date == day && (group[0] == 'R' ? l.quantity > 0 : l.quantity < 0)) sums[l.store] += std::fabs(l.quantity);
        std::map<std::string, std::string> names;
        for (const Record& r : Read(c.folder, "SELECT StoreCode, StoreName FROM FaStoreMaster")) names[Text(r[0])] = Text(r[1]);
        Keyed expected;
        // Rows are keyed by store name with no total row, and a store missing from the master
        // shows an empty name.
        for (auto& [store, q] : sums) expected.push_back({names[store], "StoCd=" + store + "|StoNm=" + names[store] + "|Qty=" + Num(Round(q, 3))});
        JsonObject answer = Ask({{"Action", "ItemStoreSummary"}, {"ItemCode", item}, {"GroupType", group}, {"StoreCode", ""},
                                 {"StartDate", Date(day)}, {"LastDate", Date(c.lastDate)}});
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        ExpectRows(RowTexts(answer), expected, std::string(group) + " on " + Iso(day));
    }
}

// CLERK sees branches 01 and 02 and stores S01 and S02 only; a supervisor may ask for one.
TEST_F(Ledgers, BranchAndStoreRights) {
    const auto& c = Current();
    // CLERK's credentials are appended after each request's members.
    const Fields clerk{{"UserID", "CLERK"}, {"Password", "clerk123"}};
    const std::set<std::string> clerkBranches{"01", "02"}, clerkStores{"S01", "S02"};
    auto as = [](Fields request, const Fields& user) {
        request.insert(request.end(), user.begin(), user.end());
        return request;
    };
    const double today = Demo().today;
    // Account ledger.
    Fields ledger{{"Action", "AccountLedger"}, {"AccountCode", "CASH01"}, {"GroupType", "CH"},
                  {"StartDate", Date(c.startDate + 40)}, {"LastDate", Date(today)}};
    // CLERK sees only his branches, opening balances included.
    ExpectRows(RowTexts(Ask(as(ledger, clerk))),
               ExpectedLedger(c.folder, "CASH01", "CH", c.startDate + 40, today, c.startDate, clerkBranches), "CLERK");
    // The default user may ask for one branch and gets only branch 03.
    ExpectRows(RowTexts(Ask(as(ledger, {{"BranchCode", "03"}}))),
               ExpectedLedger(c.folder, "CASH01", "CH", c.startDate + 40, today, c.startDate, {"03"}), "branch 03");
    // The expected ledger is worked out for the branch set {"none"}, so no branch 01 to 03 counts:
    // CLERK asking for 03 must get what a branch outside his rights gives.
    ExpectRows(RowTexts(Ask(as(ledger, {{"BranchCode", "03"}, {"UserID", "CLERK"}, {"Password", "clerk123"}}))),
               ExpectedLedger(c.folder, "CASH01", "CH", c.startDate + 40, today, c.startDate, {"none"}), "CLERK at 03");
    // Outstanding.
    const std::string party = BusiestParty(c.folder, 'D');
    Fields outstanding{{"Action", "Outstanding"}, {"AccountCode", party}, {"GroupType", "SD"},
                       {"StartDate", Date(c.startDate)}, {"LastDate", Date(today - 20)}};
    // Outstanding needs the fixed clock for the overdue days; bills and adjustments are both
    // limited to CLERK's branches.
    JsonObject os = AskAt(today, false, as(outstanding, clerk));
    ExpectRows(RowTexts(os), ExpectedOutstanding(OSEntries(c.folder, party), today - 20, today, clerkBranches), "CLERK's bills");
    // Orders.
    const std::string orderParty = BusiestOrderParty(c.folder, "OP", today, today);
    ExpectRows(RowTexts(Ask(as({{"Action", "Order"}, {"AccountCode", orderParty}, {"GroupType", "OP"},
                                {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}}, clerk))),
               ExpectedOrders(c.folder, "OP", orderParty, c.startDate, today, clerkStores, clerkBranches), "CLERK's orders");
    // The default user asking for S02 gets that store's lines from every branch.
    ExpectRows(RowTexts(Ask({{"Action", "Order"}, {"AccountCode", orderParty}, {"GroupType", "OP"}, {"StoreCode", "S02"},
                             {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}})),
               ExpectedOrders(c.folder, "OP", orderParty, c.startDate, today, {"S02"}), "orders of S02");
    // Item ledger and stock.
    const std::string item = BusiestItem(c.folder);
    Fields itemLedger{{"Action", "ItemLedger"}, {"ItemCode", item}, {"GroupType", "ST"}, {"StoreCode", ""},
                      {"StartDate", Date(c.startDate + 40)}, {"LastDate", Date(today)}};
    ExpectRows(RowTexts(Ask(as(itemLedger, clerk))),
               ExpectedItemLedger(c.folder, item, "ST", c.startDate + 40, today, clerkStores), "CLERK's item ledger");
    // S04 lies outside CLERK's stores, so this checks that the default user can ask for it.
    ExpectRows(RowTexts(Ask(as(itemLedger, {{"StoreCode", "S04"}}))),
               ExpectedItemLedger(c.folder, item, "ST", c.startDate + 40, today, {"S04"}), "item ledger of S04");
    Fields stock{{"Action", "ItemStoreSummary"}, {"ItemCode", item}, {"GroupType", "ST"}, {"StoreCode", ""},
                 {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}};
    // Store stock for CLERK lists only S01 and S02.
    ExpectRows(RowTexts(Ask(as(stock, clerk))), ExpectedStoreStock(c.folder, item, today, clerkStores), "CLERK's stock");
}

// The group code is trimmed and upper-cased once and must be one whole code: a lower-case
// code means what its capitals mean, anything else lists nothing.
TEST_F(Ledgers, GroupCodesByTheOneRule) {
    const auto& c = Current();
    // The two-year company supplies a period spanning two financial years, which SA must refuse.
    const auto& two = Demo().Company(CompanyRole::TwoYear);
    const double today = Demo().today;
    auto rows = [&](Fields request) { return RowTexts(Ask(request)); };
    // "sa" is held to one financial year like "SA".
    for (const char* code : {"SA", "sa", " sa "})
        EXPECT_EQ(Ask({{"Action", "AccountLedger"}, {"FolderName", two.folder}, {"AccountCode", "SALE01"}, {"GroupType", code},
                       {"StartDate", Date(two.startDate)}, {"LastDate", Date(two.lastDate)}})
                      .StringOf("Message"),
                  "Error while getting Account Ledger.\r\nStart & Last date must be from same financial year.")
            << code;
    // "rt" lists receipts, "rq" receipts, "iq" issues made positive, "wd" the schedule.
    auto ledger = [&](const char* account, const char* code) {
        return rows({{"Action", "AccountLedger"}, {"AccountCode", account}, {"GroupType", code},
                     {"StartDate", Date(today)}, {"LastDate", Date(today)}});
    };
    // The lower-case "rt" must list exactly what "RT" lists and differ from the payments.
    EXPECT_EQ(ledger("CASH01", "rt"), ledger("CASH01", "RT"));
    EXPECT_NE(ledger("CASH01", "rt"), ledger("CASH01", "PT"));
    // More than two rows means the comparison above involves real receipt lines.
    EXPECT_GT(ledger("CASH01", "RT").size(), 2u);
    const std::string item = BusiestItem(c.folder);
    auto items = [&](const char* action, const char* code) {
        return rows({{"Action", action}, {"ItemCode", item}, {"GroupType", code}, {"StoreCode", ""},
                     {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}});
    };
    // Lower-case item groups must give the same rows as their capitals, in both item actions.
    EXPECT_EQ(items("ItemLedger", "rq"), items("ItemLedger", "RQ"));
    EXPECT_EQ(items("ItemStoreSummary", "iq"), items("ItemStoreSummary", "IQ"));
    EXPECT_EQ(items("ItemStoreSummary", "st"), items("ItemStoreSummary", "ST"));
    const std::string party = BusiestOrderParty(c.folder, "WD", today, today + 7);
    auto orders = [&](const char* code) {
        return rows({{"Action", "Order"}, {"AccountCode", party}, {"GroupType", code}, {"StartDate", Date(today)},
                     {"LastDate", Date(today + 7)}});
    };
    // The lower-case schedule view must list exactly what "WD" lists.
    EXPECT_EQ(orders("wd"), orders("WD"));
    // Codes that are no whole code list nothing, with a full header.
    struct Case {
        const char* action;
        const char* member;
        const char* code;
        const char* value;
    } cases[] = {
        {"AccountLedger", "AccountCode", "", "CASH01"},  {"AccountLedger", "AccountCode", "A,P", "SALE01"},
        {"AccountLedger", "AccountCode", "TR", "CASH01"}, {"Outstanding", "AccountCode", "", "D0001"},
        {"Outstanding", "AccountCode", "T", "D0001"},    {"Order", "AccountCode", "", "D0001"},
        {"Order", "AccountCode", "O", "D0001"},          {"ItemLedger", "ItemCode", "", "I0001"},
        {"ItemLedger", "ItemCode", "Q,I", "I0001"},      {"ItemStoreSummary", "ItemCode", "", "I0001"},
        {"ItemStoreSummary", "ItemCode", "SA", "I0001"},
    };
    for (const Case& k : cases) {
        // Every case covers the company's whole period, so an empty list cannot come from the
        // dates.
        JsonObject answer = Ask({{"Action", k.action}, {k.member, k.value}, {"GroupType", k.code},
                                 {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}});
        EXPECT_EQ(answer.IntOf("Status"), 1) << k.action << " " << k.code << ": " << answer.StringOf("Message");
        // GrpTy echoes the code as sent, "A,P" included.
        EXPECT_EQ(answer.StringOf("GrpTy"), k.code);
        // Data must be present even though it lists nothing.
        EXPECT_TRUE(answer.HasMember("Data"));
        EXPECT_TRUE(Rows(answer).empty()) << k.action << " " << k.code;
    }
}

// A narration as the ledger rows show it, account and item lines alike: without the blanks
// around it (other white space stays), and one line break at its end dropped.
TEST_F(Ledgers, NarrationsAsTheRowsShowThem) {
    const auto& c = Current();
    const double today = Demo().today;
    // A fresh copy, since the narrations are rewritten for every case.
    const std::string folder = CopyOf();
    // TOP 1 picks any debtor with a non-zero line, so its ledger has at least one line row.
    const std::string party = Text(Read(folder, "SELECT TOP 1 AccountCode FROM FaAccountLedger WHERE "
                                                "AccountCode LIKE 'D%' AND Amount <> 0").at(0)[0]);
    const std::string item = Text(Read(folder, "SELECT TOP 1 ItemCode FROM FaItemLedger WHERE Quantity <> 0").at(0)[0]);
    // The cases cover the rule: blanks at both ends are trimmed, then one "\r\n" at the end is
    // dropped. Tabs, a bare "\n" and inner breaks stay, and a second trailing "\r\n" stays.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"Paid in full", "Paid in full"},
        {"  Paid in full  ", "Paid in full"},
        {"Bill 7\r\n", "Bill 7"},
        {"  Bill 7\r\n  ", "Bill 7"},
        {"Bill 7\r\n\r\n", "Bill 7\r\n"},
        {"Line 1\r\nLine 2", "Line 1\r\nLine 2"},
        {"\tTabbed\t", "\tTabbed\t"},
        {"Bill 7\n", "Bill 7\n"},
        {" \r\n ", ""},
        {"", ""},
    };
    for (const auto& k : cases) {
        // Each case overwrites every narration of the party and the item. The text goes into the
        // SQL literal as it stands, and no case holds a quote.
        Change(folder, {"UPDATE FaAccountLedger SET Narration = '" + std::string(k.stored) + "' WHERE AccountCode = '" + party + "'",
                        "UPDATE FaItemLedger SET Narration = '" + std::string(k.stored) + "' WHERE ItemCode = '" + item + "'"});
        for (const Fields& request :
             {Fields{{"Action", "AccountLedger"}, {"AccountCode", party}, {"GroupType", "SD"}},
              Fields{{"Action", "ItemLedger"}, {"ItemCode", item}, {"GroupType", "ST"}, {"StoreCode", ""}}}) {
            Fields ask = request;
            // The folder and the period are appended after the action's own members.
            ask.insert(ask.end(), {{"FolderName", folder}, {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}});
            const JsonObject answer = AskAt(today, false, ask);
            ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
            const JsonArray data = answer.ArrayOf("Data");
            int lines = 0;
            for (int i = 0; i < data.Size(); ++i) {
                const JsonObject row = data.ObjectAt(i);
                // Opening and closing rows carry no DocNo and no stored narration, so they are
                // skipped.
                if (row.StringOf("DocNo").empty()) continue;  // the opening and closing rows
                ++lines;
                EXPECT_EQ(row.StringOf("Narr"), k.shown) << request[0].second << " of " << k.stored;
            }
            // At least one line row must have been checked for each action.
            EXPECT_GT(lines, 0) << request[0].second;
        }
    }
}

// Columns that ordinary data leaves empty read as "" when they hold no value; a Null
// opening amount gives no opening row; a request text that looks like a placeholder stays
// what it is.
TEST_F(Ledgers, EmptyColumnsAndPlaceholderTexts) {
    const auto& c = Current();
    const double today = Demo().today;
    const std::string folder = CopyOf();
    const std::string party = BusiestParty(c.folder, 'D');
    const std::string orderParty = BusiestOrderParty(c.folder, "OP", today, today);
    const std::string item = BusiestItem(c.folder);
    // Sets these columns to Null on the copy: cheque numbers, narrations, bill numbers, order
    // numbers and BANK01's first month.
    Change(folder, {"UPDATE FaAccountLedger SET ChequeNo = Null, Narration = Null WHERE AccountCode = '" + party + "'",
                    "UPDATE FaOSReg SET BillNo = Null WHERE AccountCode = '" + party + "'",
                    "UPDATE FaSalesOrderRegister SET OrderNo = Null WHERE AccountCode = '" + orderParty + "'",
                    "UPDATE FaItemLedger SET Narration = Null WHERE ItemCode = '" + item + "'",
                    "UPDATE FaAccountBalanceMaster SET Month1Total = Null WHERE AccountCode = 'BANK01'"});
    auto ask = [&](Fields request) {
        request.emplace_back("FolderName", folder);
        JsonObject answer = AskAt(today, false, request);
        EXPECT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        return answer;
    };
    JsonObject ledger = ask({{"Action", "AccountLedger"}, {"AccountCode", party}, {"GroupType", "SD"},
                             {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}});
    // The expected ledger reads the same copy, so it sees the Null columns as Text gives them.
    ExpectRows(RowTexts(ledger), ExpectedLedger(folder, party, "SD", c.startDate, today, c.startDate), "ledger without narrations");
    JsonObject bills = ask({{"Action", "Outstanding"}, {"AccountCode", party}, {"GroupType", "SD"},
                            {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}});
    ExpectRows(RowTexts(bills), ExpectedOutstanding(OSEntries(folder, party), today, today), "bills without numbers");
    JsonObject orders = ask({{"Action", "Order"}, {"AccountCode", orderParty}, {"GroupType", "OP"},
                             {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}});
    ExpectRows(RowTexts(orders), ExpectedOrders(folder, "OP", orderParty, c.startDate, today), "orders without numbers");
    JsonObject items = ask({{"Action", "ItemLedger"}, {"ItemCode", item}, {"GroupType", "ST"}, {"StoreCode", ""},
                            {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}});
    ExpectRows(RowTexts(items), ExpectedItemLedger(folder, item, "ST", c.startDate, today), "item lines without narrations");

    // BANK01's opening from the third month has no value: no opening row, the lines and their sum.
    const double third = DateSerial(SplitDate(c.startDate).year, SplitDate(c.startDate).month + 2, 1);
    // With openFrom at the start, no earlier lines are added to the worked opening; its opening
    // row is then removed, because the answer shows none.
    Keyed expected = ExpectedLedger(folder, "BANK01", "BK", third, today, third);
    expected.erase(expected.begin());
    double sum = 0;
    for (auto& [key, row] : expected)
        if (key != "2") sum = Round(sum + std::stod(row.substr(row.rfind('=') + 1)), 2);
    expected.back().second = BalanceRow("Closing Balance", sum);
    ExpectRows(RowTexts(ask({{"Action", "AccountLedger"}, {"AccountCode", "BANK01"}, {"GroupType", "BK"},
                             {"StartDate", Date(third)}, {"LastDate", Date(today)}})),
               expected, "no opening amount");

    // Party codes that hold the query's placeholder names.
    const std::string odd = CopyOf();
    Change(odd, {"INSERT INTO FaAccountMaster (AccountCode, AccountName) VALUES ('D@pTodaysDate@pDueDate', 'Odd Debtor')",
                 "UPDATE FaOSReg SET AccountCode = 'D@pTodaysDate@pDueDate' WHERE AccountCode = '" + party + "'",
                 "INSERT INTO FaAccountMaster (AccountCode, AccountName) VALUES ('P@pQuantity@pRefNo', 'Odd Buyer')",
                 "UPDATE FaSalesOrderRegister SET AccountCode = 'P@pQuantity@pRefNo' WHERE AccountCode = '" + orderParty + "'"});
    JsonObject oddBills = AskAt(today, false, {{"Action", "Outstanding"}, {"FolderName", odd},
                                               {"AccountCode", "D@pTodaysDate@pDueDate"}, {"GroupType", "SD"},
                                               {"StartDate", Date(c.startDate)}, {"LastDate", Date(today - 10)}});
    ASSERT_EQ(oddBills.IntOf("Status"), 1) << oddBills.StringOf("Message");
    // Expected rows come from the unchanged folder under the original party, since the odd code
    // took over all of that party's bills.
    ExpectRows(RowTexts(oddBills), ExpectedOutstanding(OSEntries(c.folder, party), today - 10, today), "placeholder party");
    JsonObject oddOrders = Ask({{"Action", "Order"}, {"FolderName", odd}, {"AccountCode", "P@pQuantity@pRefNo"},
                                {"GroupType", "OP"}, {"StartDate", Date(c.startDate)}, {"LastDate", Date(today)}});
    ASSERT_EQ(oddOrders.IntOf("Status"), 1) << oddOrders.StringOf("Message");
    // The odd buyer's orders must match those of the original order party in the unchanged folder.
    ExpectRows(RowTexts(oddOrders), ExpectedOrders(c.folder, "OP", orderParty, c.startDate, today), "placeholder orders");
}

// Failures: the step that failed under the action's headline.
TEST_F(Ledgers, Failures) {
    const auto& c = Current();
    const std::string start = Date(c.startDate), last = Date(c.lastDate);
    const std::string folder = CopyOf();
    // Nulls D0001's DocumentYear on a copy, so reading that ledger fails in the data step.
    Change(folder, {"UPDATE FaAccountLedger SET DocumentYear = Null WHERE AccountCode = 'D0001'"});
    struct Case {
        Fields request;
        // A message ending in "..." is matched as a prefix, because its remainder varies.
        std::string message;  // the text, or its start when it ends in "..."
    } cases[] = {
        {{{"Action", "AccountLedger"}, {"AccountCode", "NONE"}, {"GroupType", "CH"}, {"StartDate", start}, {"LastDate", last}},
         "Error while getting Account Ledger.\r\nUnable to Get Account Info.\r\n..."},
        {{{"Action", "AccountLedger"}, {"AccountCode", "CASH01"}, {"GroupType", "CH"}, {"StartDate", Date(c.startDate - 1)},
          {"LastDate", last}},
         "Error while getting Account Ledger.\r\nStart Date is before Company Start Date."},
        {{{"Action", "AccountLedger"}, {"AccountCode", "CASH01"}, {"GroupType", "CH"}, {"StartDate", start},
          {"LastDate", Date(c.lastDate + 1)}},
         "Error while getting Account Ledger.\r\nLast Date is After Company Last Date."},
        {{{"Action", "AccountLedger"}, {"AccountCode", "CASH01"}, {"GroupType", "CH"}, {"StartDate", ""}, {"LastDate", last}},
         "Error while getting Account Ledger.\r\n\r\nError 13-..."},
        {{{"Action", "AccountLedger"}, {"AccountCode", "D0001"}, {"GroupType", "SD"}, {"StartDate", start},
          {"LastDate", last}, {"FolderName", folder}},
         "Error while getting Account Ledger.\r\nUnable to get Account Ledger Data.\r\n94-..."},
        {{{"Action", "AccountLedger"}, {"AccountCode", "CASH01"}, {"GroupType", "CH"}, {"StartDate", start},
          {"LastDate", last}, {"FolderName", c.folder + "/missing"}},
         "Error while getting Account Ledger.\r\n\r\nError ..."},
        {{{"Action", "AccountLedger"}, {"AccountCode", "CASH01"}, {"GroupType", "CH"}, {"StartDate", start},
          {"LastDate", last}, {"Password", "wrong"}},
         "Error while getting Account Ledger.\r\nUser doesn't exist or Locked.\r\n"},
        {{{"Action", "Outstanding"}, {"AccountCode", "NONE"}, {"GroupType", "SD"}, {"StartDate", start}, {"LastDate", last}},
         "Error while getting Outstanding/Todays Receivable/Payable.\r\nUnable to Get Account Info.\r\n..."},
        {{{"Action", "Order"}, {"AccountCode", "D0001"}, {"GroupType", "WD"}, {"StartDate", last}, {"LastDate", start}},
         "Error while getting Weekly SO Delivery\r\nStart Date is After Last Date."},
        {{{"Action", "Order"}, {"AccountCode", "NONE"}, {"GroupType", "OI"}, {"StartDate", start}, {"LastDate", last}},
         "Error while getting Order Issued\r\nUnable to Get Account Info.\r\n..."},
        {{{"Action", "ItemLedger"}, {"ItemCode", "NONE"}, {"GroupType", "ST"}, {"StartDate", start}, {"LastDate", last}},
         "Error while getting Item Ledger\r\nUnable to Get Item Info.\r\n..."},
        {{{"Action", "ItemLedger"}, {"ItemCode", "I0001"}, {"GroupType", "RQ"}, {"StartDate", "31/31/2020"}, {"LastDate", last}},
         "Error while getting \r\n\r\nError 13-..."},
        {{{"Action", "ItemStoreSummary"}, {"ItemCode", "NONE"}, {"GroupType", "ST"}, {"StartDate", start}, {"LastDate", last}},
         "Error while getting Stock Balance Item Store Summary\r\nUnable to Get Item Info.\r\n..."},
        {{{"Action", "ItemStoreSummary"}, {"ItemCode", "I0001"}, {"GroupType", "ST"}, {"StartDate", last}, {"LastDate", start}},
         "Error while getting Stock Balance Item Store Summary\r\nStart Date is After Last Date."},
        {{{"Action", "ItemStoreSummary"}, {"ItemCode", "I0001"}, {"GroupType", "IQ"}, {"StartDate", start},
          {"LastDate", Date(c.lastDate + 1)}},
         "Error while getting Todays Issue Item Store Summary\r\nLast Date is After Company Last Date."},
    };
    for (const Case& k : cases) {
        JsonObject answer = Ask(k.request);
        // Every failure answers Status 0 with exactly four members.
        EXPECT_EQ(answer.IntOf("Status"), 0);
        EXPECT_EQ(answer.Size(), 4);
        const std::string message = answer.StringOf("Message");
        // The three dots are cut off before the prefix check.
        if (k.message.ends_with("..."))
            EXPECT_TRUE(message.starts_with(k.message.substr(0, k.message.size() - 3))) << message;
        else
            EXPECT_EQ(message, k.message);
    }
}
