// The Document and Voucher actions on the demo companies: each answer compared with a
// plain read of the tables it comes from.
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "ProcessorFixture.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/json/Json.h"
#include "processor/clsClient.h"
#include "processor/documents/DocumentTables.h"
#include "processor/documents/FieldValues.h"
#include "setup/TextHelpers.h"

using namespace orv;
using namespace orv::ptest;

namespace {

using Texts = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Splits one row of the fixture's Query text into its fields at each '|'. Fields keep their blanks
// and their empty places, so the result can be indexed by column position.
std::vector<std::string> Split(const std::string& row) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(row);
    while (std::getline(in, part, '|')) out.push_back(part);
    // std::getline gives no field after a final '|', so one is added here. "a|b|" becomes "a",
    // "b", "" and not two parts, which keeps every row at its full column count. An empty row
    // still gives no parts at all.
    if (!row.empty() && row.back() == '|') out.push_back("");
    return out;
}

// When ParseNumber refuses the text, a non-fatal failure naming that text is recorded and d is
// returned anyway. The calling comparison then still runs, and the test carries on past the bad
// value.
double Number(const std::string& text) {
    double d = 0;
    EXPECT_TRUE(ParseNumber(text, d)) << "not a number: " << text;
    return d;
}

// dd/mm/yyyy from the ISO text the fixture's Query gives for a date.
std::string DayFirst(const std::string& iso) {
    // Needs the "yyyy-mm-dd" prefix that Query gives for a date. "2024-03-05 00:00:00" becomes
    // "05/03/2024", and any time part is dropped.
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

// One document or voucher: its key as the fixture's Query gives it ("year|branch|type|series|no").
struct Key {
    // Every part is kept as text because each one is spliced straight into SQL, into labels and
    // into request fields.
    std::string year, branch, type, series, no;
    // A row with fewer than five parts leaves all five fields empty. The default Key is such a
    // key, and Pick returns it when no row was found.
    explicit Key(const std::string& row = "") {
        auto p = Split(row);
        if (p.size() < 5) return;
        year = p[0], branch = p[1], type = p[2], series = p[3], no = p[4];
    }
    // The parts are joined with no separator. Year 2024, branch 01, type INV, series A and number
    // 5 give "Document No. 202401INVA5", which is the label that the processor's error messages
    // carry.
    std::string Label() const { return "Document No. " + year + branch + type + series + no; }
    // The year goes in unquoted because it is compared as a number, and the other parts go in
    // quoted. The text ends in a blank so that callers can append "AND ..." or "ORDER BY"
    // directly. With alias "P" each column becomes "P.DocumentYear" and so on.
    std::string Where(const std::string& alias = "") const {
        const std::string a = alias.empty() ? "" : alias + ".";
        return a + "DocumentYear = " + year + " AND " + a + "BranchCode = '" + branch + "' AND " + a +
               "DocumentType = '" + type + "' AND " + a + "SeriesCode = '" + series + "' AND " + a +
               "DocumentNo = '" + no + "' ";
    }
    // Action comes first and DocumentYear second. DocumentYearMustBeAWholeYear erases the element
    // at index 1 to drop the year, so it depends on this order.
    Fields Request(const std::string& action) const {
        return {{"Action", action},        {"DocumentYear", year},   {"BranchCode", branch},
                {"DocumentType", type},    {"SeriesCode", series},   {"DocumentNo", no}};
    }
};

// The column order matches the order in which the Key constructor reads the parts of a row.
const char* kKeyColumns = "DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo";

// Query is made public so that the free function ExpectedCalculation can call DocumentTest::Query.
class DocumentTest : public ProcessorTest {
public:
    using ProcessorTest::Query;

protected:
    // The first document, by number, of the type in table for which condition holds.
    static Key Pick(const std::string& table, const std::string& type, const std::string& condition = "",
                    const std::string& folder = Folder()) {
        // The condition is pasted before "ORDER BY" with nothing between them, so it must begin
        // with "AND" and end with a blank, as in "AND Sno = 1 ". The row with the first DocumentNo
        // wins, so the same document is picked on every run.
        auto rows = Query(folder, std::string("SELECT TOP 1 ") + kKeyColumns + " FROM " + table +
                                      " WHERE DocumentType = '" + type + "' " + condition + "ORDER BY DocumentNo");
        // When no row is found, the failure is recorded and an empty Key is returned. The request
        // that follows then fails on its own terms and nothing indexes an empty vector.
        EXPECT_EQ(rows.size(), 1u) << "no " << type << " in " << table;
        return rows.empty() ? Key() : Key(rows[0]);
    }

    // The extra fields, such as FolderName, UserID or Password, are appended after the six key
    // fields and the action.
    static JsonObject AskFor(const std::string& action, const Key& key, const Fields& more = {}) {
        Fields request = key.Request(action);
        request.insert(request.end(), more.begin(), more.end());
        return Ask(request);
    }

    // Every element of the answer's "Document" array must hold exactly the two members FldNm and
    // FldVl. The pairs are returned in the answer's order so that ExpectInOrder can check that
    // order.
    static Pairs HeaderPairs(const JsonObject& answer) {
        Pairs out;
        JsonArray doc = answer.ArrayOf("Document");
        for (int i = 0; i < doc.Size(); ++i) {
            JsonObject p = doc.ObjectAt(i);
            EXPECT_EQ(p.Size(), 2);
            out.emplace_back(p.StringOf("FldNm"), p.StringOf("FldVl"));
        }
        return out;
    }

    // The first pair with the caption wins. "(none)" stands for a caption the header leaves out,
    // which keeps it apart from an empty value. ExpectInOrder requires every sent value to be
    // non-empty anyway.
    static std::string ValueOf(const Pairs& pairs, const std::string& caption) {
        for (const auto& [c, v] : pairs)
            if (c == caption) return v;
        return "(none)";
    }

    // A missing row yields "(no row)" in place of an index into an empty vector, so the comparison
    // that uses it fails with a readable value.
    static std::string One(const std::string& folder, const std::string& sql) {
        auto rows = Query(folder, sql);
        return rows.empty() ? std::string("(no row)") : rows[0];
    }

    static std::vector<std::string> Emitted(const JsonArray& array) {
        std::vector<std::string> out;
        for (int i = 0; i < array.Size(); ++i) out.push_back(array.ObjectAt(i).Emit());
        return out;
    }
};

// The captions of a header in the order the field list gives them; a header's pairs
// come in this order (a voucher's too).
const Texts kCaptionOrder{
    "Document", "Branch", "Series", "Document No.", "Date", "Account", "Party", "Ref.No.", "Ref.Date", "Cheque No.",
    "Cheque Dt.", "Bill No.", "Bill Date", "Crp & DueDt", "Descr.", "Quantity", "Order No.", "Order Date",
    "Quot. No.", "Quot. Date", "Dispatch From", "Ship To", "Agent", "Salesman", "Com.%", "Comm.Amount",
    "eInvoice AckNo.", "eInvoice AckDt", "eInvoice IRN", "Issue Store", "Receive Store", "Prod.Store", "Prod.Item",
    "Prod.Color", "Prod.Size", "Process", "Batch Qty", "Prod.Qty", "WO Year", "WO Branch", "WO Series", "WO Doc.No.",
    "Department", "Machine", "Employee", "Shift", "Prod.Start Dt.", "Prod.Start Tm.", "Prod.End Dt.", "Prod.End Tm.",
    "GST Tran.ID", "GST Tran.Ty", "BE No.", "BE Date", "Port Code", "Material Cost", "Labour Rate", "Labour Hours",
    "Labour Cost", "Factory Cost", "Admin Cost", "Other Cost", "Total Cost", "Unit Cost Rate", "Cost Amount",
    "Transport", "LR No.", "LR Date", "Vehicle No.", "GST SupplyType", "GST PlaceOfSupply", "eWayBill No.",
    "eWayBill Dt.", "eWayBill Valid",
    // user-defined fields of the demo's registers
    "Delivery Terms", "Payment Terms", "Inspection Dt.", "Customer PO No.", "Batch No."};

// Each caption is searched in kCaptionOrder from just after the previous caption's place. With
// pairs Document, Date, Branch: Document is found at 0 and the search moves to 1; Date is found at
// 4 and it moves to 5; Branch is not found from 5 onwards, so the check fails. Every value must
// also be non-empty.
void ExpectInOrder(const Pairs& pairs, const std::string& what) {
    size_t at = 0;
    for (const auto& [caption, value] : pairs) {
        EXPECT_FALSE(value.empty()) << what << " " << caption;
        size_t found = at;
        while (found < kCaptionOrder.size() && kCaptionOrder[found] != caption) ++found;
        // GST Tran.ID stands in the expense block before Quantity's neighbours too.
        EXPECT_LT(found, kCaptionOrder.size()) << what << ": " << caption << " out of order or unknown";
        // The position moves only when the caption was found, so one unknown caption fails once
        // and does not make every later caption fail as well.
        if (found < kCaptionOrder.size()) at = found + 1;
    }
}

// Pairs a document type code with the table of its header rows and the table of its lines. For EXC
// and SCR both are FaItemLedger.
struct DocumentType {
    const char* type;
    const char* registerTable;
    const char* productsTable;
};

// Several codes share one pair of tables and are told apart by their DocumentType column.
// EveryDocumentTypeMatchesItsTables and CalculationRowsFollowTheDefinitions walk this list.
const DocumentType kDocumentTypes[] = {
    {"INV", "FaSalesInvoiceRegister", "FaSalesInvoiceProducts"},
    {"CMO", "FaSalesInvoiceRegister", "FaSalesInvoiceProducts"},
    {"CDN", "FaSalesInvoiceRegister", "FaSalesInvoiceProducts"},
    {"CCN", "FaSalesInvoiceRegister", "FaSalesInvoiceProducts"},
    {"PUR", "FaPurchaseBillRegister", "FaPurchaseBillProducts"},
    {"CPU", "FaPurchaseBillRegister", "FaPurchaseBillProducts"},
    {"SCN", "FaPurchaseBillRegister", "FaPurchaseBillProducts"},
    {"SDN", "FaPurchaseBillRegister", "FaPurchaseBillProducts"},
    {"SNT", "FaSaleNoteRegister", "FaSaleNoteProducts"},
    {"SAO", "FaSalesOrderRegister", "FaSalesOrderProducts"},
    {"PUO", "FaPurchaseOrderRegister", "FaPurchaseOrderProducts"},
    {"GIN", "FaGoodsInwardRegister", "FaGoodsInwardProducts"},
    {"CLN", "FaDeliveryChallanRegister", "FaDeliveryChallanProducts"},
    {"ISU", "FaIssueRegister", "FaIssueProducts"},
    {"RET", "FaIssueRegister", "FaIssueProducts"},
    {"PRE", "FaProductionRegister", "FaProductionProducts"},
    {"EXC", "FaItemLedger", "FaItemLedger"},
    {"SCR", "FaItemLedger", "FaItemLedger"},
};

// The failure text of a document or voucher that is not there.
std::string NotFound(const Key& key) {
    // This is the answer's message when the register read finds no row for the key. The label
    // appears twice, CR LF separates the parts, and the text ends with the 3021 text of the
    // database layer.
    return "Error while getting " + key.Label() + "\r\nUnable to get " + key.Label() +
           " Document Data.\r\n3021-Either BOF or EOF is True, or the current record has been deleted.";
}

// This is a plain substring test over the text of doctypes::kCalculation. It is only given the
// full three-letter codes of kDocumentTypes and of the Case tables.
bool IsTrade(const std::string& type) {
    return std::string(doctypes::kCalculation).find(type) != std::string::npos;
}

}  // namespace

// As these cases show, kind "D" gives the register table and the other kinds give the lines table.
// For SAO and PUO, "A" and "S" give the schedule table. Voucher types map every listed kind to
// FaAccountLedger, except EXP with "A", which maps to FaOSReg. A lower-case, partial,
// comma-joined, empty or unknown type gives "", while the kind is compared with its case: "d" for
// INV gives the products table.
TEST(DocumentTables, TableMap) {
    struct Case {
        const char* type;
        const char* kind;
        const char* table;
    } cases[] = {
        {"INV", "D", "FaSalesInvoiceRegister"},   {"CCN", "P", "FaSalesInvoiceProducts"},
        {"INV", "S", "FaSalesInvoiceProducts"},   {"SDN", "D", "FaPurchaseBillRegister"},
        {"SNT", "X", "FaSaleNoteProducts"},       {"SAO", "P", "FaSalesOrderProducts"},
        {"SAO", "A", "FaSalesOrderSchedule"},     {"PUO", "S", "FaPurchaseOrderSchedule"},
        {"GIN", "D", "FaGoodsInwardRegister"},    {"CLN", "P", "FaDeliveryChallanProducts"},
        {"RET", "D", "FaIssueRegister"},          {"PRE", "S", "FaProductionProducts"},
        {"SCR", "D", "FaItemLedger"},             {"EXC", "P", "FaItemLedger"},
        {"BRE", "P", "FaAccountLedger"},          {"EXP", "A", "FaOSReg"},
        {"JOV", "S", "FaAccountLedger"},          {"PTY", "D", "FaAccountLedger"},
        {"inv", "D", ""},                         {"INV", "d", "FaSalesInvoiceProducts"},
        {"BRE", "a", "FaAccountLedger"},          {"", "D", ""},
        {"IN", "D", ""},                          {"INV,CMO", "D", ""},
        {"XYZ", "P", ""},
    };
    // The type and kind go into the failure output, so one loop covers every pair.
    for (const Case& c : cases)
        EXPECT_EQ(GetDocumentTableName(c.type, c.kind), c.table) << c.type << "/" << c.kind;
}

// Zero numbers, zero dates, a Byte, Null and Empty all give "". A date with a fraction gains its
// time, and a date part of zero shows the time alone: 0.375 of a day is 9 hours, giving
// "09:00:00". Text loses the blanks at its ends and then one final CR LF, in that order. So "note
// \r\n" keeps its blank and becomes "note ", and "note\r\n\r\n" loses only one break.
TEST(DocumentTables, FieldValueToText) {
    struct Case {
        Variant value;
        const char* text;
    } cases[] = {
        {Variant(0.0), ""},
        {Variant(-1.5), "-1.5"},
        {Variant(static_cast<std::int16_t>(0)), ""},
        {Variant(static_cast<std::int16_t>(2024)), "2024"},
        {Variant(1234567.25), "1234567.25"},  // no grouping, a point
        {Variant(Currency::FromDouble(1500.5)), "1500.5"},
        {Variant(Currency::FromDouble(0)), ""},
        {Variant::Single(12.5f), "12.5"},
        {Variant::Byte(7), ""},
        {Variant::Date(0), ""},
        {Variant::Date(DateSerial(2024, 3, 5)), "05/03/2024"},
        {Variant::Date(DateSerial(2024, 12, 31) + TimeSerial(14, 5, 9)), "31/12/2024 14:05:09"},
        {Variant::Date(0.375), "09:00:00"},
        {Variant::Date(DateSerial(100, 1, 2)), "02/01/0100"},  // Jet's first year
        {Variant::Date(DateSerial(9999, 12, 31) + TimeSerial(23, 59, 59)), "31/12/9999 23:59:59"},
        {Variant("  INV-12  "), "INV-12"},
        {Variant("note\r\n"), "note"},
        {Variant("note\r\n\r\n"), "note\r\n"},
        {Variant("note \r\n"), "note "},
        {Variant("\tkept"), "\tkept"},
        {Variant("    "), ""},
        {Variant::Null(), ""},
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
    };
    for (const Case& c : cases) EXPECT_EQ(FieldValueToText(c.value), c.text) << c.value.ToText();
    // The match is on the whole value and ignores case, for letters beyond ASCII too ("GRÖßE"
    // matches "Größe"). No other folding happens: "GROESSE" fails, and a trailing blank makes the
    // value differ. An empty list holds nothing, while an empty value matches an empty entry.
    struct InArray {
        std::vector<std::string> values;
        std::string value;
        bool found;
    } inArray[] = {
        {{"DocumentNo", "DocumentDate"}, "documentdate", true},
        {{"DocumentNo", "DocumentDate"}, "Document", false},
        {{"DocumentNo", "DocumentDate"}, "DocumentDate ", false},
        {{"Größe", "Menge"}, "GRÖßE", true},
        {{"Größe", "Menge"}, "GROESSE", false},
        {{"Größe", "Menge"}, "menge", true},
        {{"ÉTAT", "Zeitraum€"}, "état", true},
        {{"ÉTAT", "Zeitraum€"}, "ZEITRAUM€", true},
        {{"Code_1", "Code$"}, "CODE$", true},
        {{"Code_1", "Code$"}, "Code@", false},
        {{}, "", false},
        {{""}, "", true},
    };
    // The value is printed on a failure, which names the case that broke.
    for (const InArray& c : inArray) EXPECT_EQ(IsValueInArray(c.values, c.value), c.found) << c.value;
}

// This is a containment test over the whole list text, not a test entry by entry. "GSTAMOUNT,S" is
// found because it spans the comma, and an empty text is found even in an empty list. Case is
// folded but accents are not stripped, so "etat" misses "état". '[' and '{' differ by the same bit
// that separates 'A' from 'a', yet they do not match, so folding applies to letters only.
TEST(DocumentTables, OccursInComparesLettersWithoutCase) {
    struct Case {
        const char* text;
        const char* list;
        bool found;
    } cases[] = {
        {"GSTAmount", "GSTAmount,SGSTAmount", true},
        {"sgstamount", "GSTAmount,SGSTAmount", true},
        {"GSTAMOUNT,S", "GSTAmount,SGSTAmount", true},
        {"CessAmount", "GSTAmount,SGSTAmount", false},
        {"GSTAmount ", "GSTAmount,SGSTAmount", false},
        {"", "GSTAmount,SGSTAmount", true},
        {"", "", true},
        {"x", "", false},
        {"taxe état", "TAXE ÉTAT,GST", true},
        {"ÉTAT", "taxe état", true},
        {"etat", "taxe état", false},
        {"[", "{", false},
    };
    // Both the text and the list are printed on a failure.
    for (const Case& c : cases) EXPECT_EQ(OccursIn(c.text, c.list), c.found) << c.text << " in " << c.list;
}

// The Single is taken as its short decimal and rounded to three places, half to even, with
// trailing zeros dropped. 12.3455 becomes 12.346 because 5 is odd and rounds up to the even 6,
// while 12.3445 stays 12.344. 0.0625 becomes 0.062, and -1.0005 becomes -1.000, shown as "-1".
// 18.0 shows as "18".
TEST(DocumentTables, PercentageIsTheSinglesDecimalRoundedHalfToEven) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {12.3456f, "12.346"}, {12.3455f, "12.346"}, {12.3445f, "12.344"}, {0.0625f, "0.062"},
        {2.5f, "2.5"},        {18.0f, "18"},        {0.1f, "0.1"},        {-1.0005f, "-1"},
        {0.0f, "0"},          {33.333333f, "33.333"},
    };
    // The float is printed on a failure, which names the case that broke.
    for (const Case& c : cases) EXPECT_EQ(PercentageText(c.value), c.text) << c.value;
}

// Every document type: the header's key pairs, the product lines and the schedules as the
// tables hold them.
TEST_F(DocumentTest, EveryDocumentTypeMatchesItsTables) {
    const std::string f = Folder();
    for (const DocumentType& t : kDocumentTypes) {
        const std::string type = t.type;
        // The item ledger holds one row per line, so "Sno = 1" makes the pick and the date read
        // below use a single row of the document.
        const bool itemLedger = type == "EXC" || type == "SCR";
        const bool order = type == "SAO" || type == "PUO";
        // Orders are picked with DeliverySchedule set, so that their lines carry schedules to
        // compare.
        const Key key = Pick(t.registerTable, type,
                             itemLedger ? "AND Sno = 1 " : order ? "AND DeliverySchedule = True " : "");
        SCOPED_TRACE(key.Label());
        JsonObject answer = AskFor("Document", key);
        // ASSERT stops the whole loop at the first type that fails. Later checks would only repeat
        // that failure.
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        EXPECT_EQ(answer.StringOf("Message"), "Success");

        // Header.
        const Pairs pairs = HeaderPairs(answer);
        ExpectInOrder(pairs, type);
        // For the item ledger, "AND Sno = 1" keeps One to the document's first row. The other
        // registers hold one row per key.
        auto reg = Split(One(f, "SELECT DocumentDate FROM " + std::string(t.registerTable) + " WHERE " + key.Where() +
                                    (itemLedger ? "AND Sno = 1" : "")));
        EXPECT_EQ(ValueOf(pairs, "Date"), DayFirst(reg[0]));
        EXPECT_EQ(ValueOf(pairs, "Document No."), key.no);
        // The Document, Branch and Series captions show names from the master tables, looked up by
        // type, branch and series code.
        EXPECT_EQ(ValueOf(pairs, "Document"),
                  One(f, "SELECT DocumentDescription FROM stdDocumentTypeMaster WHERE DocumentType = '" + type + "'"));
        EXPECT_EQ(ValueOf(pairs, "Branch"),
                  One(f, "SELECT BranchName FROM FaBranchMaster WHERE BranchCode = '" + key.branch + "'"));
        EXPECT_EQ(ValueOf(pairs, "Series"), One(f, "SELECT SeriesName FROM FaSeriesMaster WHERE DocumentType = '" +
                                                        type + "' AND SeriesCode = '" + key.series + "'"));
        // CMO and CPU show their account under "Account", and the other trade types show it under
        // "Party". In each case the other caption must be absent, and non-trade types show no
        // Party at all.
        if (IsTrade(type)) {
            const std::string caption = type == "CMO" || type == "CPU" ? "Account" : "Party";
            EXPECT_EQ(ValueOf(pairs, caption),
                      One(f, "SELECT AccountName FROM FaAccountMaster WHERE AccountCode = (SELECT AccountCode FROM " +
                                 std::string(t.registerTable) + " WHERE " + key.Where() + ")"));
            EXPECT_EQ(ValueOf(pairs, caption == "Party" ? "Account" : "Party"), "(none)");
        } else {
            EXPECT_EQ(ValueOf(pairs, "Party"), "(none)");
        }

        // Product lines, in Sno order.
        std::string qty = "Quantity", rate = "Rate", amount = "Amount";
        // Issues and returns are valued by their cost columns.
        if (type == "ISU" || type == "RET") rate = "CostRate", amount = "CostAmount";
        // In production, consumed lines (ItemType 'C') are expected with negative quantity and
        // cost, while made lines keep their sign.
        if (type == "PRE")
            qty = "IIF(ItemType = 'C', -Quantity, Quantity)", rate = "CostRate",
            amount = "IIF(ItemType = 'C', -CostAmount, CostAmount)";
        // The item ledger stores signed figures, and the answer is compared with their absolute
        // values. The rate column stays "Rate".
        if (itemLedger) qty = "ABS(Quantity)", amount = "ABS(Amount)";
        // The LEFT JOIN keeps lines whose item has no master row, so the count matches the
        // answer's. P.ItemSno comes last, at index 6, for the schedule query below.
        auto lines = Query(f, "SELECT P.ItemCode, M.ItemName, M.Unit, " + qty + ", " + rate + ", " + amount +
                                  ", P.ItemSno FROM " + t.productsTable +
                                  " AS P LEFT JOIN FaItemMaster AS M ON P.ItemCode = M.ItemCode WHERE " +
                                  key.Where("P") + "ORDER BY P.Sno");
        ASSERT_FALSE(lines.empty());
        JsonArray products = answer.ArrayOf("Products");
        // The sizes are asserted before the lines are indexed one by one.
        ASSERT_EQ(products.Size(), static_cast<int>(lines.size()));
        // Only orders flagged with DeliverySchedule get schedules. For every other line the Schs
        // array must be empty.
        const bool scheduled =
            (type == "SAO" || type == "PUO") &&
            One(f, "SELECT DeliverySchedule FROM " + std::string(t.registerTable) + " WHERE " + key.Where()) == "True";
        for (size_t i = 0; i < lines.size(); ++i) {
            auto l = Split(lines[i]);
            JsonObject p = products.ObjectAt(static_cast<int>(i));
            EXPECT_EQ(p.StringOf("ItmCd"), l[0]);
            EXPECT_EQ(p.StringOf("ItmNm"), l[1]);
            EXPECT_EQ(p.StringOf("Unit"), l[2]);
            EXPECT_DOUBLE_EQ(Number(p.StringOf("Qty")), Number(l[3]));
            EXPECT_DOUBLE_EQ(Number(p.StringOf("Rate")), Number(l[4]));
            EXPECT_DOUBLE_EQ(Number(p.StringOf("Amt")), Number(l[5]));
            // The test expects the first two lines by Sno of the chosen production document to be
            // consumed ones.
            if (type == "PRE" && i < 2) {
                EXPECT_LT(Number(p.StringOf("Qty")), 0);  // consumed
            }
            JsonArray schs = p.ArrayOf("Schs");
            // Schedules belong to a line through both its ItemCode and its ItemSno. The same item
            // on two lines keeps separate lists, in DeliveryDate order.
            auto expected = scheduled ? Query(f, "SELECT DeliveryDate, Quantity FROM " +
                                                     GetDocumentTableName(type, "S") + " WHERE " + key.Where() +
                                                     "AND ItemCode = '" + l[0] + "' AND ItemSno = " + l[6] +
                                                     " ORDER BY DeliveryDate")
                                      : Texts{};
            ASSERT_EQ(schs.Size(), static_cast<int>(expected.size()));
            for (size_t j = 0; j < expected.size(); ++j) {
                auto s = Split(expected[j]);
                // DlyDt carries only the date, so it is compared with the first ten characters of
                // the ISO text, "yyyy-mm-dd".
                EXPECT_EQ(schs.ObjectAt(static_cast<int>(j)).StringOf("DlyDt"), s[0].substr(0, 10));
                EXPECT_DOUBLE_EQ(Number(schs.ObjectAt(static_cast<int>(j)).StringOf("Qty")), Number(s[1]));
            }
        }
        // Calculation rows only for the trade types; the others carry the empty member.
        JsonArray calculation = answer.ArrayOf("Calculation");
        // Non-trade types still carry the Calculation member, empty. Trade rows are checked in
        // CalculationRowsFollowTheDefinitions.
        if (!IsTrade(type)) {
            EXPECT_EQ(calculation.Size(), 0);
        }
    }
}

namespace {

// A register row and its calculation definitions read by name.
struct RegisterRow {
    // The values keep their Variant types (Currency, Single, Date) in place of Query's texts. at()
    // throws std::out_of_range on a column name the row lacks, so a wrong name stops the test.
    std::map<std::string, Variant> values;
    Variant operator[](const std::string& column) const { return values.at(column); }
};

// Reads the first row that the key selects, straight through the database layer, and stores every
// field by its column name.
RegisterRow ReadRegister(const std::string& folder, const std::string& table, const Key& key) {
    db::Connection c;
    c.Open(folder + "/Orvandel.mdb");
    db::Recordset rs;
    rs.Open("SELECT * FROM " + table + " WHERE " + key.Where(), c);
    RegisterRow row;
    for (int i = 0; i < rs.FieldCount(); ++i) row.values[rs.FieldName(i)] = rs.FieldValue(i);
    return row;
}

// Each member corresponds to one of a Calculation row's Descr, Perc, Amt and Bold members.
struct CalcRow {
    std::string descr;
    double perc, amt;
    bool bold;
};

// The calculation rows worked out from the definitions, the register row and the GST lines.
std::vector<CalcRow> ExpectedCalculation(const std::string& folder, const DocumentType& t, const Key& key) {
    const std::string type = t.type;
    // The type chooses whose calculation definitions apply. The sales types, SAO and CLN use INV;
    // the purchase types, PUO and GIN use PUR; the rest use SNT. The search is a substring test
    // over comma lists, given full codes.
    const std::string setup = std::string("INV,CMO,CDN,CCN,SAO,CLN").find(type) != std::string::npos   ? "INV"
                              : std::string("PUR,CPU,SCN,SDN,PUO,GIN").find(type) != std::string::npos ? "PUR"
                                                                                                       : "SNT";
    const RegisterRow reg = ReadRegister(folder, t.registerTable, key);
    // Returns the description and rate of a GST code. A code that is not in the master gives ""
    // and "0", so the row still counts.
    auto master = [&](const std::string& code) {
        auto rows = DocumentTest::Query(folder, "SELECT GSTDescription, GSTPercentage FROM FaGSTMaster WHERE GSTCode = '" + code + "'");
        return rows.empty() ? std::vector<std::string>{"", "0"} : Split(rows[0]);
    };
    std::vector<CalcRow> out;
    // A zero amount drops its row unless keepZero is set. The GST rows set it, so they show even
    // at zero.
    auto add = [&](const std::string& d, double p, double a, bool bold, bool keepZero) {
        if (a != 0 || keepZero) out.push_back({d, p, a, bold});
    };
    // The definitions come in Sno order, and the expected rows follow that order.
    auto defs = DocumentTest::Query(folder, "SELECT Description, NickName, AmountNo, ItemWiseGST FROM FaCalculationDef "
                                             "WHERE SetupDocumentType = '" + setup + "' AND ApplicableWhenGST = True ORDER BY Sno");
    for (const std::string& d : defs) {
        auto f = Split(d);
        const std::string descr = f[0], nick = f[1];
        const int amountNo = std::stoi(f[2]);
        const bool itemWise = f[3] == "True";
        // These three definitions make no row.
        if (nick == "ExciseAmount" || nick == "CessAmount" || nick == "TaxAmount") continue;
        // A definition with an amount number reads its own columns: AmountNo 2 reads Percentage2
        // and Amount2. Such rows are the only ones not in bold.
        if (amountNo != 0) {
            add(descr, reg["Percentage" + f[2]].ToDouble(), reg["Amount" + f[2]].ToDouble(), false, false);
        } else if (nick == "NetAmount" || nick == "GrossAmount") {
            add(descr, 0, reg[nick].ToDouble(), true, false);
        } else if (nick == "DiscountAmount") {
            add(descr, reg["DiscPercentage"].ToDouble(), reg["DiscountAmount"].ToDouble(), true, false);
        } else if ((nick == "GSTAmount" || nick == "SGSTAmount") && !itemWise) {
            auto m = master(reg[nick == "GSTAmount" ? "GSTCode" : "SGSTCode"].ToText());
            add(m[0], Number(m[1]), reg[nick].ToDouble(), true, true);
        } else if (nick == "GSTAmount" || nick == "SGSTAmount") {
            const bool central = nick == "GSTAmount";
            // For invoices, bills and notes, the rows follow FaGSTRegister in Sno order. Each code
            // goes to the central row set when its category is CGST or IGST, and to the state set
            // otherwise. A code with no master row is skipped.
            if (IsTrade(type) && std::string("GIN,CLN,SAO,PUO").find(type) == std::string::npos) {
                for (const std::string& g : DocumentTest::Query(folder, "SELECT GSTCode, GSTAmount FROM FaGSTRegister WHERE " +
                                                                             key.Where() + "ORDER BY Sno")) {
                    auto gf = Split(g);
                    auto cat = DocumentTest::Query(folder, "SELECT GSTCategory FROM FaGSTMaster WHERE GSTCode = '" + gf[0] + "'");
                    if (cat.empty()) continue;
                    const bool isCentral = cat[0] == "CGST" || cat[0] == "IGST";
                    if (isCentral != central) continue;
                    auto m = master(gf[0]);
                    add(m[0], Number(m[1]), Number(gf[1]), true, true);
                }
            } else {
                // For the other types, the lines' amounts are summed for each code. Lines with an
                // empty code are left out.
                std::map<std::string, double> sums;
                for (const std::string& l : DocumentTest::Query(folder, std::string("SELECT ") + (central ? "GSTCode, GSTAmount" : "SGSTCode, SGSTAmount") +
                                                                             " FROM " + t.productsTable + " WHERE " + key.Where())) {
                    auto lf = Split(l);
                    if (!lf[0].empty()) sums[lf[0]] += Number(lf[1]);
                }
                std::vector<CalcRow> rates;
                for (const auto& [code, sum] : sums) {
                    auto m = master(code);
                    // Each sum is rounded to two decimals, for example 10.126 × 100 = 1012.6,
                    // which rounds to 1013, giving 10.13.
                    rates.push_back({m[0], Number(m[1]), std::round(sum * 100) / 100, true});
                }
                // stable_sort orders the rows by rate and keeps equal rates in the map's code
                // order, so the expectation is fully determined.
                std::stable_sort(rates.begin(), rates.end(), [](const CalcRow& a, const CalcRow& b) { return a.perc < b.perc; });
                out.insert(out.end(), rates.begin(), rates.end());
            }
        } else if (nick == "GSTCessAmount" || nick == "SGSTCessAmount") {
            const std::string p = nick == "GSTCessAmount" ? "GSTCessPercentage" : "SGSTCessPercentage";
            add(descr, reg[p].ToDouble(), reg[nick].ToDouble(), true, false);
        }
    }
    return out;
}

}  // namespace

TEST_F(DocumentTest, CalculationRowsFollowTheDefinitions) {
    const std::string f = Folder();
    for (const DocumentType& t : kDocumentTypes) {
        // Only trade types carry calculation rows.
        if (!IsTrade(t.type)) continue;
        // A document with GST lines where the type has them, so that the rows by rate show.
        const Key key = Pick(t.registerTable, t.type, "AND GSTAmount <> 0 ");
        SCOPED_TRACE(key.Label());
        JsonObject answer = AskFor("Document", key);
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        const std::vector<CalcRow> expected = ExpectedCalculation(f, t, key);
        JsonArray rows = answer.ArrayOf("Calculation");
        ASSERT_EQ(rows.Size(), static_cast<int>(expected.size())) << answer.Emit();
        bool byRate = false;
        for (size_t i = 0; i < expected.size(); ++i) {
            JsonObject r = rows.ObjectAt(static_cast<int>(i));
            EXPECT_EQ(r.StringOf("Descr"), expected[i].descr);
            // 0.0005 is half of the third decimal place that PercentageText keeps. The amounts
            // must be all but exact.
            EXPECT_NEAR(Number(r.StringOf("Perc")), expected[i].perc, 0.0005);
            EXPECT_NEAR(Number(r.StringOf("Amt")), expected[i].amt, 1e-9);
            EXPECT_EQ(r.BoolOf("Bold"), expected[i].bold);
            byRate = byRate || r.StringOf("Descr").find('%') != std::string::npos;
        }
        EXPECT_TRUE(byRate) << "no GST row";
    }
}

// Every voucher type: lines as the ledger holds them, balancing to zero, with the bill
// adjustments of FaOSReg.
TEST_F(DocumentTest, EveryVoucherTypeMatchesTheLedger) {
    const std::string f = Folder();
    for (const char* type : {"BRE", "BPA", "CRE", "CPA", "PTY", "EXP", "JOV"}) {
        const std::string t = type;
        // PTY and EXP are not checked for bill adjustments.
        const bool adjustable = t != "PTY" && t != "EXP";
        // The adjustable types are picked through a negative FaOSReg row, so some line carries
        // adjustments. PTY and EXP are picked through "Sno = 2", which makes sure the voucher has
        // a second line.
        const Key key = adjustable ? Pick("FaOSReg", t, "AND Amount < 0 ") : Pick("FaAccountLedger", t, "AND Sno = 2 ");
        SCOPED_TRACE(key.Label());
        JsonObject answer = AskFor("Voucher", key);
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        // A voucher answer has no Calculation member at all, while a document's answer carries one
        // even when it is empty.
        EXPECT_FALSE(answer.HasMember("Calculation"));

        // The header's date and cheque come from the ledger's first line.
        auto line1 = Split(One(f, "SELECT DocumentDate, ChequeNo, ChequeDate FROM FaAccountLedger WHERE " + key.Where() +
                                      "AND Sno = 1"));
        const Pairs pairs = HeaderPairs(answer);
        ExpectInOrder(pairs, t);
        EXPECT_EQ(ValueOf(pairs, "Document No."), key.no);
        EXPECT_EQ(ValueOf(pairs, "Date"), DayFirst(line1[0]));
        // An empty cheque number leaves its caption out, as ExpectInOrder requires of every empty
        // value.
        EXPECT_EQ(ValueOf(pairs, "Cheque No."), line1[1].empty() ? "(none)" : line1[1]);
        EXPECT_EQ(ValueOf(pairs, "Branch"), "(none)");  // not a column of the voucher header
        if (t == "EXP") {
            // The expense header comes from the bill row of the first account line.
            auto bill = Split(One(f, "SELECT BillNo, BillDate, CreditPeriod, Description, GSTSupplyType FROM "
                                     "FaExpenseBillRegister WHERE " + key.Where() + "AND AccountSno = 1"));
            EXPECT_EQ(ValueOf(pairs, "Bill No."), bill[0]);
            EXPECT_EQ(ValueOf(pairs, "Bill Date"), DayFirst(bill[1]));
            // The expected text is the credit period, " - ", and the voucher date plus that many
            // days. With a date of 2024-03-05 and a period of 30, the due date is the serial of
            // 2024-04-04, formatted by FormatDateIso.
            EXPECT_EQ(ValueOf(pairs, "Crp & DueDt"),
                      bill[2] + " - " + FormatDateIso(DateSerial(std::stoi(line1[0].substr(0, 4)), std::stoi(line1[0].substr(5, 2)),
                                                                 std::stoi(line1[0].substr(8, 2))) + std::stoi(bill[2])));
            EXPECT_EQ(ValueOf(pairs, "Descr."), bill[3]);
            // "IS" reads as Intra-State, and any other code reads as Inter-State.
            EXPECT_EQ(ValueOf(pairs, "GST SupplyType"), bill[4] == "IS" ? "Intra-State" : "Inter-State");
        }

        // The LEFT JOIN keeps lines whose account is missing from the master. AccountSno, at index
        // 4, ties a line to its FaOSReg rows.
        auto lines = Query(f, "SELECT L.AccountCode, M.AccountName, L.Amount, L.Narration, L.AccountSno FROM "
                              "FaAccountLedger AS L LEFT JOIN FaAccountMaster AS M ON L.AccountCode = M.AccountCode "
                              "WHERE " + key.Where("L") + "ORDER BY L.Sno");
        JsonArray accounts = answer.ArrayOf("Accounts");
        ASSERT_EQ(accounts.Size(), static_cast<int>(lines.size()));
        // A voucher needs at least two lines for the zero balance to test anything.
        ASSERT_GE(lines.size(), 2u);
        double total = 0;
        int adjusted = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            auto l = Split(lines[i]);
            JsonObject a = accounts.ObjectAt(static_cast<int>(i));
            EXPECT_EQ(a.StringOf("ActCd"), l[0]);
            EXPECT_EQ(a.StringOf("ActNm"), l[1]);
            EXPECT_DOUBLE_EQ(Number(a.StringOf("Amt")), Number(l[2]));
            std::string narr = l[3];
            // One final CR LF of the stored narration is dropped, as FieldValueToText drops it.
            if (narr.size() >= 2 && narr.compare(narr.size() - 2, 2, "\r\n") == 0) narr.resize(narr.size() - 2);
            EXPECT_EQ(a.StringOf("Narr"), narr);
            // The total is taken from the answer's own amounts, so the balance check tests what
            // was sent.
            total += Number(a.StringOf("Amt"));
            const std::string line = "AND AccountCode = '" + l[0] + "' AND AccountSno = " + l[4] + " ";
            // A line carries adjustments only when its voucher type is adjustable and one of its
            // FaOSReg rows is negative. It then carries all of that line's rows in Sno order, not
            // just the negative ones.
            const bool hasNegative = !Query(f, "SELECT Sno FROM FaOSReg WHERE " + key.Where() + line + "AND Amount < 0").empty();
            auto regs = adjustable && hasNegative
                            ? Query(f, "SELECT RBranchCode, RDocumentType, RSeriesCode, RDocumentNo, BillNo, AdjustedAmount, "
                                       "AdjustmentAmount FROM FaOSReg WHERE " + key.Where() + line + "ORDER BY Sno")
                            : Texts{};
            JsonArray adjs = a.ArrayOf("Adjs");
            ASSERT_EQ(adjs.Size(), static_cast<int>(regs.size()));
            for (size_t j = 0; j < regs.size(); ++j) {
                auto r = Split(regs[j]);
                JsonObject o = adjs.ObjectAt(static_cast<int>(j));
                EXPECT_EQ(o.StringOf("BrnCd"), r[0]);
                // A blank reference type reads "On" and a blank reference number reads "Account",
                // together "On Account".
                EXPECT_EQ(o.StringOf("DocTy"), r[1].empty() ? "On" : r[1]);
                EXPECT_EQ(o.StringOf("SerCd"), r[2]);
                EXPECT_EQ(o.StringOf("DocNo"), r[3].empty() ? "Account" : r[3]);
                EXPECT_EQ(o.StringOf("BilNo"), r[4]);
                EXPECT_DOUBLE_EQ(Number(o.StringOf("AdAmt")), Number(r[5]));
                EXPECT_DOUBLE_EQ(Number(o.StringOf("AtAmt")), Number(r[6]));
                ++adjusted;
            }
        }
        EXPECT_NEAR(total, 0, 0.001);
        if (adjustable) {
            // The pick through a negative FaOSReg row promises at least one adjusted line.
            EXPECT_GT(adjusted, 0);
        }
    }
}

TEST_F(DocumentTest, OptionRightsOfUsersWhoAreNotSupervisors) {
    const Fields clerk{{"UserID", "CLERK"}, {"Password", "clerk123"}};
    const Fields sales{{"UserID", "SALES"}, {"Password", "sales123"}};
    // The invoice belongs to options 101 and 190: holding either one is enough.
    const std::string onlyRegister = CopyOf();
    // In this copy SALES loses option 101 and gains 190. In the next copy SALES loses 101 and gets
    // nothing back.
    Change(onlyRegister, {"DELETE FROM stdUserOption WHERE UserID = 'SALES' AND OptionNumber = 101",
                          "INSERT INTO stdUserOption (UserID, OptionNumber) VALUES ('SALES', 190)"});
    const std::string neither = CopyOf();
    Change(neither, {"DELETE FROM stdUserOption WHERE UserID = 'SALES' AND OptionNumber = 101"});
    struct Case {
        const char* action;
        const char* type;
        const char* table;
        Fields user;
        std::string folder;
        bool granted;
    } cases[] = {
        {"Document", "PUR", "FaPurchaseBillRegister", clerk, Folder(), false},
        {"Document", "ISU", "FaIssueRegister", clerk, Folder(), true},
        {"Voucher", "BRE", "FaAccountLedger", clerk, Folder(), true},
        {"Document", "INV", "FaSalesInvoiceRegister", sales, Folder(), true},
        {"Voucher", "BRE", "FaAccountLedger", sales, Folder(), false},
        {"Document", "INV", "FaSalesInvoiceRegister", sales, onlyRegister, true},
        {"Document", "INV", "FaSalesInvoiceRegister", sales, neither, false},
        {"Document", "CMO", "FaSalesInvoiceRegister", sales, neither, true},
    };
    for (const Case& c : cases) {
        // The clerk sees branches 01 and 02 only; the check is on the option, not the branch.
        const Key key = Pick(c.table, c.type, "AND BranchCode = '01' ");
        Fields more = c.user;
        more.emplace_back("FolderName", c.folder);
        JsonObject answer = AskFor(c.action, key, more);
        SCOPED_TRACE(std::string(c.type) + " for " + c.user[0].second);
        if (c.granted) {
            EXPECT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
            EXPECT_GT(answer.ArrayOf("Document").Size(), 0);
        } else {
            // A refused request answers with only Action, MobileNo, Status and Message. The
            // message ends in CR LF, and MobileNo is the demo's first mobile.
            EXPECT_EQ(answer.Emit(), "{\"Action\":\"" + std::string(c.action) + "\",\"MobileNo\":\"" +
                                         Demo().mobiles.at(0).mobileNo + "\",\"Status\":0,\"Message\":\"Error while getting " +
                                         key.Label() + "\\r\\nUser doesn't have right to access this option.\\r\\n\"}");
        }
    }
}

// The document type is trimmed and upper-cased once and must be one whole code of the
// action's list; anything else is a type outside the lists.
TEST_F(DocumentTest, TypesOutsideTheListsGiveEmptyArrays) {
    const Key invoice = Pick("FaSalesInvoiceRegister", "INV");
    const Key expense = Pick("FaAccountLedger", "EXP", "AND Sno = 1 ");
    // Each of these types is refused as a whole code. "IN" and "NV" are parts of INV, "INV,CMO" is
    // a piece of a list, "I NV" has an inner blank, and BRE is a voucher code. They give Status 1
    // with empty arrays, not an error.
    for (const char* type : {"", "X", "IN", "NV", "INV,CMO", "I NV", "BRE", "XYZ"}) {
        Key key = invoice;
        key.type = type;
        EXPECT_EQ(AskFor("Document", key).Emit(),
                  "{\"Action\":\"Document\",\"MobileNo\":\"" + Demo().mobiles.at(0).mobileNo +
                      "\",\"Status\":1,\"Message\":\"Success\",\"Document\":[],\"Products\":[],\"Calculation\":[]}")
            << "'" << type << "'";
    }
    // INV is a document code, so the Voucher action treats it as outside its list.
    for (const char* type : {"", "EX", "PTY,EXP", "INV"}) {
        Key key = expense;
        key.type = type;
        EXPECT_EQ(AskFor("Voucher", key).Emit(), "{\"Action\":\"Voucher\",\"MobileNo\":\"" +
                                                     Demo().mobiles.at(0).mobileNo +
                                                     "\",\"Status\":1,\"Message\":\"Success\",\"Document\":[],\"Accounts\":[]}")
            << "'" << type << "'";
    }
    // A code in another letter case or with blanks is the code itself: every builder runs.
    Key lower = invoice;
    lower.type = " inv ";
    // " inv " is trimmed and upper-cased, so the whole answer must equal INV's.
    EXPECT_EQ(AskFor("Document", lower).Emit(), AskFor("Document", invoice).Emit());
    Key exp = expense;
    exp.type = "exp";
    const std::string whole = AskFor("Voucher", expense).Emit();
    EXPECT_EQ(AskFor("Voucher", exp).Emit(), whole);
    // The Bill No. caption shows that the expense header builder ran for the lower-case "exp".
    EXPECT_NE(whole.find("\"FldNm\":\"Bill No.\""), std::string::npos);
    // The action's name is matched without regard to case.
    Fields upper = expense.Request("VOUCHER");
    JsonObject shouted = Ask(upper);
    // The action is echoed as it was sent, while the lines match those of the plain-case answer.
    EXPECT_EQ(shouted.StringOf("Action"), "VOUCHER");
    JsonObject plain;
    plain.Load(whole);
    EXPECT_EQ(shouted.ArrayOf("Accounts").Emit(), plain.ArrayOf("Accounts").Emit());
    // An empty type has no option: a user who is not a supervisor is refused.
    Key none = invoice;
    none.type = "";
    // Under the default user in the first loop, an empty type gave empty arrays. A user who is not
    // a supervisor is refused before any builder runs.
    JsonObject refused = AskFor("Document", none, {{"UserID", "SALES"}, {"Password", "sales123"}});
    EXPECT_EQ(refused.StringOf("Message"),
              "Error while getting " + none.Label() + "\r\nUser doesn't have right to access this option.\r\n");
}

TEST_F(DocumentTest, DocumentYearMustBeAWholeYear) {
    const Key invoice = Pick("FaSalesInvoiceRegister", "INV");
    // Each of these fails the whole-number rule from 1 to 9999: text, fractions, years above the
    // range, zero, negatives, empty text and exponent form.
    for (const char* year : {"abc", "2024.5", "40000", "70000", "0", "-1", "", "1e9"}) {
        Key key = invoice;
        key.year = year;
        JsonObject answer = AskFor("Document", key);
        EXPECT_EQ(answer.IntOf("Status"), 0);
        EXPECT_EQ(answer.StringOf("Message"), "Error while getting " + key.Label() +
                                                  "\r\nDocument Year must be a whole number from 1 to 9999.\r\n")
            << year;
    }
    // A year the request leaves out.
    Fields request = invoice.Request("Voucher");
    // Index 1 is DocumentYear because of the field order of Key::Request.
    request.erase(request.begin() + 1);
    JsonObject missing = Ask(request);
    // With no year, the label has no year part, and the type part is INV from the invoice key.
    EXPECT_EQ(missing.StringOf("Message"), "Error while getting Document No. " + invoice.branch + "INV" + invoice.series +
                                               invoice.no + "\r\nDocument Year must be a whole number from 1 to 9999.\r\n");
    // The year as a JSON number is read as well.
    JsonObject numeric;
    // The request is built field by field so that DocumentYear can go in as a JSON integer while
    // the rest stay strings.
    for (const auto& [name, value] : Fields{{"Action", "Document"}, {"MobileNo", "1"}, {"UserID", "ADMIN"},
                                            {"Password", "admin123"}, {"FolderName", Folder()}})
        numeric.AppendString(name, value);
    numeric.AppendInt("DocumentYear", std::stoi(invoice.year));
    for (const auto& [name, value] : Fields{{"BranchCode", invoice.branch}, {"DocumentType", "INV"},
                                            {"SeriesCode", invoice.series}, {"DocumentNo", invoice.no}})
        numeric.AppendString(name, value);
    clsClient client;
    // The client is built here, so its nPasswordShift is set from Demo() before the request is
    // sent.
    client.nPasswordShift = Demo().passwordShift;
    JsonObject answer;
    answer.Load(client.GetData(numeric));
    EXPECT_EQ(answer.StringOf("Message"), "Success");
}

TEST_F(DocumentTest, MissingDocumentAndMissingDatabase) {
    Key key = Pick("FaSalesInvoiceRegister", "INV");
    // 999999 is a number the demo's invoices are expected not to use, so the register read finds
    // no row.
    key.no = "999999";
    JsonObject answer = AskFor("Document", key);
    EXPECT_EQ(answer.IntOf("Status"), 0);
    EXPECT_EQ(answer.StringOf("Message"), NotFound(key));
    Key voucher = Pick("FaAccountLedger", "BRE", "AND Sno = 1 ");
    voucher.no = "999999";
    EXPECT_EQ(AskFor("Voucher", voucher).StringOf("Message"), NotFound(voucher));
    const std::string message = AskFor("Document", key, {{"FolderName", Folder() + "/nowhere"}}).StringOf("Message");
    // rfind with position 0 tests a prefix. The database error's own text after "Error " is left
    // unchecked.
    EXPECT_EQ(message.rfind("Error while getting " + key.Label() + "\r\n\r\nError ", 0), 0u) << message;
}

// For production and issues the header shows the words of the GST transaction type, not
// the stored code that Register.* also carries under that name.
TEST_F(DocumentTest, TransactionTypeShowsItsWords) {
    // A copy of the demo folder is made so the changes below leave the shared folder untouched.
    const std::string folder = CopyOf();
    const Key issue = Pick("FaIssueRegister", "ISU", "", folder);
    const Key production = Pick("FaProductionRegister", "PRE", "", folder);
    // The stored codes are changed so that the expected words can only come from translating the
    // code.
    Change(folder, {"UPDATE FaIssueRegister SET GSTTransactionType = 'RECJW' WHERE " + issue.Where(),
                    "UPDATE FaProductionRegister SET GSTTransactionType = 'PREJW' WHERE " + production.Where()});
    EXPECT_EQ(ValueOf(HeaderPairs(AskFor("Document", issue, {{"FolderName", folder}})), "GST Tran.Ty"),
              "Received from Jobworker");
    const Pairs made = HeaderPairs(AskFor("Document", production, {{"FolderName", folder}}));
    EXPECT_EQ(ValueOf(made, "GST Tran.Ty"), "Production at Jobworker");
    // The start time shows as a time alone, like a Date whose day part is zero.
    EXPECT_EQ(ValueOf(made, "Prod.Start Tm."), "09:00:00");
    EXPECT_EQ(ValueOf(made, "Batch No."),
              One(folder, "SELECT BatchNo FROM FaProductionRegister WHERE " + production.Where()));
}

// User-defined fields of stdFieldDef follow the built-in ones; a field without caption
// fails the documents of its register, as the package's list is then unreadable.
TEST_F(DocumentTest, UserDefinedFields) {
    const std::string f = Folder();
    const Key invoice = Pick("FaSalesInvoiceRegister", "INV");
    const Pairs pairs = HeaderPairs(AskFor("Document", invoice));
    ASSERT_GE(pairs.size(), 2u);
    // The user fields come after the built-in ones. In the invoice, Delivery Terms is second to
    // last and Payment Terms is last.
    EXPECT_EQ(pairs[pairs.size() - 2], (std::pair<std::string, std::string>{
                                           "Delivery Terms", One(f, "SELECT DeliveryTerms FROM FaSalesInvoiceRegister WHERE " + invoice.Where())}));
    EXPECT_EQ(pairs.back().first, "Payment Terms");
    const Key order = Pick("FaSalesOrderRegister", "SAO");
    EXPECT_EQ(ValueOf(HeaderPairs(AskFor("Document", order)), "Customer PO No."),
              One(f, "SELECT CustomerPONo FROM FaSalesOrderRegister WHERE " + order.Where()));

    const std::string folder = CopyOf();
    // The new field has a Null caption. Every Sale Note then fails with error 94 of its Document
    // Data.
    Change(folder, {"INSERT INTO stdFieldDef (TableName, FieldNo, FieldName, FieldDescription, FieldType) "
                    "VALUES ('FaSaleNoteRegister', 1, 'Narration', NULL, 'S')"});
    const Key note = Pick("FaSaleNoteRegister", "SNT", "", folder);
    EXPECT_EQ(AskFor("Document", note, {{"FolderName", folder}}).StringOf("Message"),
              "Error while getting " + note.Label() + "\r\nUnable to get " + note.Label() +
                  " Document Data.\r\n94-Invalid use of Null");
}

// A header's values as its register row holds them: a text without the blanks at its ends and
// one final line break (other letters, tabs and inner breaks kept), nothing for Null, "" or
// zero; numbers and dates by their own rules.
TEST_F(DocumentTest, HeaderValuesAsTheRowHoldsThem) {
    const std::string folder = CopyOf();
    const Key invoice = Pick("FaSalesInvoiceRegister", "INV", "", folder);
    struct Case {
        const char *column, *value, *caption, *shown;
    } cases[] = {
        {"RefNo", "'  R-1 ' & Chr(13) & Chr(10)", "Ref.No.", "R-1 "},
        {"BillNo", "''", "Bill No.", "(none)"},
        {"OrderNo", "NULL", "Order No.", "(none)"},
        {"QuotationNo", "'Größe ✓ é'", "Quot. No.", "Größe ✓ é"},
        {"LRNo", "Chr(9) & 'a' & Chr(13) & Chr(10) & 'b' & Chr(13) & Chr(10) & Chr(13) & Chr(10)", "LR No.",
         "\ta\r\nb\r\n"},
        {"VehicleNo", "'   '", "Vehicle No.", "(none)"},
        {"GSTIRNNo", "'0'", "eInvoice IRN", "0"},
        {"CommissionAmount", "123456789.1234", "Comm.Amount", "123456789.1234"},
        {"CommPercentage", "0", "Com.%", "(none)"},
        {"OrderDate", "46000.75", "Order Date", "09/12/2025 18:00:00"},
        {"GSTeWayBillDate", "NULL", "eWayBill Dt.", "(none)"},
        {"DeliveryTerms", "'  Ünïcödé terms  '", "Delivery Terms", "Ünïcödé terms"},
        {"PaymentTerms", "NULL", "Payment Terms", "(none)"},
    };
    std::string set;
    // All the cases go into one UPDATE, as "RefNo = ..., BillNo = ''". Each value is an Access SQL
    // expression, and Chr(13) & Chr(10) makes a CR LF.
    for (const Case& c : cases) set += std::string(set.empty() ? "" : ", ") + c.column + " = " + c.value;
    Change(folder, {"UPDATE FaSalesInvoiceRegister SET " + set + " WHERE " + invoice.Where()});
    const Pairs pairs = HeaderPairs(AskFor("Document", invoice, {{"FolderName", folder}}));
    // '0' as text shows "0" while a numeric zero shows nothing. 46000.75 shows 09/12/2025
    // 18:00:00, because 0.75 of a day is 18 hours.
    for (const Case& c : cases) EXPECT_EQ(ValueOf(pairs, c.caption), c.shown) << c.column;
}

// A Currency amount of the register, anywhere in the type's range, is shown with its digits:
// whole amounts exactly, others with no digit more than the stored REAL holds.
TEST_F(DocumentTest, AmountsAcrossTheCurrencyRange) {
    const std::string folder = CopyOf();
    const Key invoice = Pick("FaSalesInvoiceRegister", "INV", "", folder);
    const struct {
        const char *stored, *shown;
    } cases[] = {
        {"123456789012345", "123456789012345"},
        {"919999999999999", "919999999999999"},
        {"14411518807587", "14411518807587"},
        {"14411518807587.1234", "14411518807587.123"},
        {"920000000000000", "920000000000000"},
        {"922337203685477.5807", "922337203685477.5807"},
        {"-922337203685477.5808", "-922337203685477.5808"},
    };
    // The same row's CommissionAmount is overwritten for each case. The extremes are the Currency
    // type's limits of ±922337203685477.5807/5808.
    for (const auto& c : cases) {
        Change(folder, {"UPDATE FaSalesInvoiceRegister SET CommissionAmount = " + std::string(c.stored) + " WHERE " +
                        invoice.Where()});
        const JsonObject answer = AskFor("Document", invoice, {{"FolderName", folder}});
        ASSERT_EQ(answer.IntOf("Status"), 1) << c.stored << ": " << answer.StringOf("Message");
        EXPECT_EQ(ValueOf(HeaderPairs(answer), "Comm.Amount"), c.shown) << c.stored;
    }
}

// "@p" placeholders are filled before a request value enters the query: a document number
// that spells one is only a number.
TEST_F(DocumentTest, PlaceholdersInRequestValuesAreText) {
    const std::string folder = CopyOf();
    const Key invoice = Pick("FaSalesInvoiceRegister", "INV", "", folder);
    // Both the register and its lines get the new number, so the lines query finds them too.
    for (const char* table : {"FaSalesInvoiceRegister", "FaSalesInvoiceProducts"})
        Change(folder, {"UPDATE " + std::string(table) + " SET DocumentNo = 'FaSalesInvoiceRegister' WHERE " + invoice.Where()});
    Key spelled = invoice;
    spelled.no = "FaSalesInvoiceRegister";
    // A number that spells a table name is matched as plain text.
    EXPECT_EQ(AskFor("Document", spelled, {{"FolderName", folder}}).IntOf("Status"), 1);
    Key placeholder = invoice;
    placeholder.no = "@pTableName";
    // An unfilled placeholder is taken literally and finds no document.
    EXPECT_EQ(AskFor("Document", placeholder, {{"FolderName", folder}}).StringOf("Message"), NotFound(placeholder));
    Key quoted = invoice;
    quoted.no = "1' OR ''='";
    // A quote in the number stays inside the compared value, so no row matches.
    EXPECT_EQ(AskFor("Document", quoted).StringOf("Message"), NotFound(quoted));
}

// Columns that ordinary data leaves empty read as "" when they hold Null; an amount must
// be there.
TEST_F(DocumentTest, VoucherNullsReadAsEmptyText) {
    const std::string folder = CopyOf();
    // The receipt is picked through a negative FaOSReg row so that some line carries adjustments.
    const Key receipt = Pick("FaOSReg", "BRE", "AND Amount < 0 ", folder);
    Change(folder, {"UPDATE FaAccountLedger SET Narration = NULL WHERE " + receipt.Where(),
                    "UPDATE FaOSReg SET BillNo = NULL, RDocumentType = NULL, RDocumentNo = NULL WHERE " + receipt.Where()});
    JsonObject answer = AskFor("Voucher", receipt, {{"FolderName", folder}});
    ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
    JsonArray accounts = answer.ArrayOf("Accounts");
    int adjustments = 0;
    for (int i = 0; i < accounts.Size(); ++i) {
        EXPECT_EQ(accounts.ObjectAt(i).StringOf("Narr"), "");
        JsonArray adjs = accounts.ObjectAt(i).ArrayOf("Adjs");
        for (int j = 0; j < adjs.Size(); ++j, ++adjustments) {
            EXPECT_EQ(adjs.ObjectAt(j).StringOf("BilNo"), "");
            EXPECT_EQ(adjs.ObjectAt(j).StringOf("DocTy"), "On");
            EXPECT_EQ(adjs.ObjectAt(j).StringOf("DocNo"), "Account");
        }
    }
    EXPECT_GT(adjustments, 0);
    Change(folder, {"UPDATE FaAccountLedger SET Amount = NULL WHERE " + receipt.Where() + "AND Sno = 2"});
    EXPECT_EQ(AskFor("Voucher", receipt, {{"FolderName", folder}}).StringOf("Message"),
              "Error while getting " + receipt.Label() + "\r\nUnable to get " + receipt.Label() +
                  " Accounts Data.\r\n94-Invalid use of Null");
}

// A bill adjustment's texts as its row holds them: the references trimmed (blank ones named
// by what they stand for), the others as they are, bytes beyond ASCII kept; a branch without
// value fails the lines.
TEST_F(DocumentTest, AdjustmentTextsAsTheRowHoldsThem) {
    const std::string folder = CopyOf();
    const Key receipt = Pick("FaOSReg", "BRE", "AND Amount < 0 ", folder);
    const struct {
        const char* set;
        const char* member;
        const char* shown;
    } cases[] = {
        {"RDocumentType = '   '", "DocTy", "On"},
        {"RDocumentType = ' B\xC3\xA9 '", "DocTy", "B\xC3\xA9"},
        {"RDocumentNo = ' 12 '", "DocNo", "12"},
        {"RDocumentNo = ''", "DocNo", "Account"},
        {"BillNo = ' B 7 '", "BilNo", " B 7 "},
        {"RSeriesCode = ''", "SerCd", ""},
        {"RBranchCode = '\xC3\xBC '", "BrnCd", "\xC3\xBC "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // The cases change the same rows one after another, so each case keeps the changes of the
        // cases before it.
        Change(folder, {std::string("UPDATE FaOSReg SET ") + c.set + " WHERE " + receipt.Where()});
        JsonObject answer = AskFor("Voucher", receipt, {{"FolderName", folder}});
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        JsonArray accounts = answer.ArrayOf("Accounts");
        int adjustments = 0;
        for (int i = 0; i < accounts.Size(); ++i) {
            JsonArray adjs = accounts.ObjectAt(i).ArrayOf("Adjs");
            for (int j = 0; j < adjs.Size(); ++j, ++adjustments) EXPECT_EQ(adjs.ObjectAt(j).StringOf(c.member), c.shown);
        }
        EXPECT_GT(adjustments, 0);
    }
    // A Null branch fails the Accounts read with error 94.
    Change(folder, {"UPDATE FaOSReg SET RBranchCode = NULL WHERE " + receipt.Where()});
    EXPECT_EQ(AskFor("Voucher", receipt, {{"FolderName", folder}}).StringOf("Message"),
              "Error while getting " + receipt.Label() + "\r\nUnable to get " + receipt.Label() +
                  " Accounts Data.\r\n94-Invalid use of Null");
}

// An expense voucher whose first line has no bill row keeps the dash of its credit period
// and due date, and shows no bill.
TEST_F(DocumentTest, ExpenseVoucherWithoutItsBill) {
    const std::string folder = CopyOf();
    const Key expense = Pick("FaAccountLedger", "EXP", "AND Sno = 1 ", folder);
    // With the bill row gone, the dash stays with nothing on either side of it, and the bill
    // captions drop out.
    Change(folder, {"DELETE FROM FaExpenseBillRegister WHERE " + expense.Where()});
    const Pairs pairs = HeaderPairs(AskFor("Voucher", expense, {{"FolderName", folder}}));
    EXPECT_EQ(ValueOf(pairs, "Crp & DueDt"), "-");
    EXPECT_EQ(ValueOf(pairs, "Bill No."), "(none)");
    EXPECT_EQ(ValueOf(pairs, "GST SupplyType"), "(none)");
    EXPECT_EQ(ValueOf(pairs, "Document No."), expense.no);
}

// A percentage is sent as its decimal rounded half to even, never the float's binary tail.
TEST_F(DocumentTest, CalculationPercentageIsADecimal) {
    const std::string folder = CopyOf();
    const Key invoice = Pick("FaSalesInvoiceRegister", "INV", "", folder);
    Change(folder, {"UPDATE FaSalesInvoiceRegister SET Percentage2 = 12.3455, Amount2 = 10.5 WHERE " + invoice.Where()});
    // Raw gives the answer's text, so the check can see that Perc is a bare JSON number, 12.346,
    // not quoted. The row is the one whose definition has amount number 2.
    const std::string text = Raw({{"Action", "Document"}, {"DocumentYear", invoice.year}, {"BranchCode", invoice.branch},
                                  {"DocumentType", "INV"}, {"SeriesCode", invoice.series}, {"DocumentNo", invoice.no},
                                  {"FolderName", folder}});
    EXPECT_NE(text.find("{\"Descr\":\"Packing & Forwarding\",\"Perc\":12.346,\"Amt\":10.5,\"Bold\":false}"),
              std::string::npos)
        << text;
}

// A line's schedules and bill adjustments are found by the line's own code as its row holds
// it: a quote, bytes beyond ASCII and a code longer than a short text all reach the list.
TEST_F(DocumentTest, ListsFoundByTheLineCodeAsTheRowHoldsIt) {
    // The codes are a quote, bytes beyond ASCII with a quote and a check mark, and a code of forty
    // characters.
    const char* codes[] = {"A'B", "\xC3\x9C'1 \xE2\x9C\x93", "LONG-CODE-OF-FORTY-CHARACTERS-0123456789"};
    // The action, the tables of the lines and of their lists with the line's code and number
    // columns, the answer's members, and which rows of a list table make a line listed.
    const struct {
        const char *action, *linesTable, *listTable, *codeColumn, *snoColumn;
        const char *lines, *codeMember, *listMember, *listCondition;
    } kinds[] = {
        {"Document", "FaSalesOrderProducts", "FaSalesOrderSchedule", "ItemCode", "ItemSno", "Products", "ItmCd", "Schs",
         ""},
        {"Voucher", "FaAccountLedger", "FaOSReg", "AccountCode", "AccountSno", "Accounts", "ActCd", "Adjs",
         "AND Amount < 0 "},
    };
    for (const auto& k : kinds) {
        for (const char* code : codes) {
            SCOPED_TRACE(std::string(k.action) + " " + code);
            const std::string folder = CopyOf();
            // The document is picked from the list table, so it is sure to have a listed line.
            const Key key = Pick(k.listTable, std::string(k.action) == "Voucher" ? "BRE" : "SAO", k.listCondition, folder);
            // Takes the code and line number of one listed line, so only that line's rows are
            // renamed.
            const std::string line = One(folder, std::string("SELECT TOP 1 ") + k.codeColumn + ", " + k.snoColumn +
                                                     " FROM " + k.listTable + " WHERE " + key.Where() + k.listCondition);
            const auto parts = Split(line);
            ASSERT_EQ(parts.size(), 2u) << line;
            // FixSQLQuote is applied to both the new and the old code before they go between
            // quotes in SQL.
            const std::string quoted = FixSQLQuote(code);
            const std::string same = std::string("AND ") + k.codeColumn + " = '" + FixSQLQuote(parts[0]) + "' AND " +
                                     k.snoColumn + " = " + parts[1];
            // The lines table and the list table are renamed together, so the line and its list
            // stay linked by the new code.
            for (const char* table : {k.linesTable, k.listTable})
                Change(folder, {std::string("UPDATE ") + table + " SET " + k.codeColumn + " = '" + quoted + "' WHERE " +
                                key.Where() + same});
            // Counts every list row carrying the new code. For vouchers that includes rows that
            // are not negative, as EveryVoucherTypeMatchesTheLedger expects.
            const size_t listed = Query(folder, std::string("SELECT Sno FROM ") + k.listTable + " WHERE " + key.Where() +
                                                    "AND " + k.codeColumn + " = '" + quoted + "'")
                                      .size();
            ASSERT_GT(listed, 0u);
            JsonObject answer = AskFor(k.action, key, {{"FolderName", folder}});
            ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
            JsonArray lines = answer.ArrayOf(k.lines);
            int found = 0;
            for (int i = 0; i < lines.Size(); ++i) {
                JsonObject l = lines.ObjectAt(i);
                // The answer's code must equal the code byte for byte before that line's list is
                // counted.
                if (l.StringOf(k.codeMember) != code) continue;
                ++found;
                EXPECT_EQ(l.ArrayOf(k.listMember).Size(), static_cast<int>(listed));
            }
            // Exactly one line of the answer must carry the new code.
            EXPECT_EQ(found, 1);
        }
    }
}
