// The header of a document or voucher: its register record, joined to the name masters,
// sent as one caption/value pair for each field of the type's list that shows something.
#include <optional>
#include <unordered_set>

#include "platform/db/Database.h"
#include "platform/text/Cp1252.h"
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/documents/DocumentBuilders.h"
#include "processor/documents/DocumentTables.h"
#include "processor/documents/FieldValues.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// Wraps a master's column so that a register row whose code finds no master row through its LEFT
// JOIN gives '' instead of null. For example, NameOr("SeriesMaster", "SeriesName", "SeriesName")
// yields "IIF(IsNull(SeriesMaster.SeriesName) = False, SeriesMaster.SeriesName, '') AS
// SeriesName".
std::string NameOr(const std::string& master, const std::string& column, const std::string& as) {
    return "IIF(IsNull(" + master + "." + column + ") = False, " + master + "." + column + ", '') AS " + as;
}

// Ends in ", " so the next select item can follow at once; kSeriesName carries no separator, so
// each query adds its own ", " or " " after it.
const std::string kBranchName = NameOr("BranchMaster", "BranchName", "BranchName") + ", ";
const std::string kSeriesName = NameOr("SeriesMaster", "SeriesName", "SeriesName");

// Three joins end every header FROM. The branch and series joins each close one of the parentheses
// the FROM opens with, and the document type join closes none. So a FROM opens as many parentheses
// as it has joins ending in ")", and a new join needs one more "(" at its front.
const std::string kClosingJoins =
    "LEFT JOIN FaBranchMaster AS BranchMaster ON Register.BranchCode = BranchMaster.BranchCode) "
    "LEFT JOIN FaSeriesMaster AS SeriesMaster ON Register.DocumentType = SeriesMaster.DocumentType AND "
    "Register.SeriesCode = SeriesMaster.SeriesCode) "
    "LEFT JOIN stdDocumentTypeMaster AS DocumentTypeMaster ON Register.DocumentType = DocumentTypeMaster.DocumentType ";

// Turns the two-letter supply type code of the given table into words, e.g. 'OS' into
// 'Inter-State'; any other code falls through every IIF to ''. The table name lets the same text
// serve both Register and ExpenseBillRegister.
std::string SupplyTypeName(const std::string& table) {
    const std::string c = table + ".GSTSupplyType";
    return "IIF(" + c + " = 'IS', 'Intra-State', IIF(" + c + " = 'OS', 'Inter-State', IIF(" + c +
           " = 'ED', 'Export With Duty', IIF(" + c + " = 'EW', 'Export Without Duty', IIF(" + c +
           " = 'IM', 'Import', IIF(" + c + " = 'NA', 'GST Not Applicable', '')))))) AS GSTSupplyTypeName ";
}

// The production and issue columns, by their place in the production select list.
const std::string kProductName = NameOr("ProductMaster", "ItemName", "ProductName") + ", ";
// Each of these ends in ", " so they can be chained; none of them ends a select list, since every
// query puts another item after each.
const std::string kProductColorName = NameOr("ProductColorMaster", "ColorName", "ProductColorName") + ", ";
const std::string kProductSizeName = NameOr("ProductSizeMaster", "SizeName", "ProductSizeName") + ", ";
const std::string kProcessName = NameOr("ProcessMaster", "ProcessName", "ProcessName") + ", ";
const std::string kDepartmentName = NameOr("DepartmentMaster", "DepartmentName", "DepartmentName") + ", ";
// The words replace the stored code under the same name: the query names them with AS,
// so they are what a read by name finds.
const std::string kTransactionType =
    "IIF(Register.GSTTransactionType = 'RECJW', 'Received from Jobworker', "
    "IIF(Register.GSTTransactionType = 'ISUJW', 'Sent for JobWork', "
    "IIF(Register.GSTTransactionType = 'ISUST', 'Stock Transfer', "
    "IIF(Register.GSTTransactionType = 'ISUJW2', 'Sent To Another JobWorker', "
    "IIF(Register.GSTTransactionType = 'PREJW', 'Production at Jobworker', "
    "IIF(Register.GSTTransactionType = 'RECJW2', 'Received from Another Jobworker', '')))))) AS GSTTransactionType ";

// The product, color, size and process joins each close one parenthesis, so a FROM that uses them
// opens four more.
const std::string kProductJoins =
    "LEFT JOIN FaItemMaster AS ProductMaster ON Register.ProductCode = ProductMaster.ItemCode) "
    "LEFT JOIN FaColorMaster AS ProductColorMaster ON Register.ProductColorCode = ProductColorMaster.ColorCode) "
    "LEFT JOIN FaSizeMaster AS ProductSizeMaster ON Register.ProductSizeCode = ProductSizeMaster.SizeCode) "
    "LEFT JOIN FaProcessMaster AS ProcessMaster ON Register.ProcessCode = ProcessMaster.ProcessCode) ";

// Keeps a header query's select list apart from its FROM source, so a type's extra column and its
// join can each go onto their own half. Every select list ends in a space, since HeaderQueryText
// appends "FROM " straight after it.
struct SelectFrom {
    std::string select, from;
};

// CrpDueDate joins the credit period and its due date with " - ". A credit period of 30 shows as
// 30, a dash, and the date 30 days after the document date.
SelectFrom TradeQuery(const std::string& type) {
    SelectFrom q;
    q.select = "SELECT Register.*, DocumentTypeMaster.DocumentDescription, AccountMaster.AccountName, " +
               NameOr("ConsigneeMaster", "AccountName", "ConsigneeName") + ", " +
               NameOr("SalesmanMaster", "SalesmanName", "SalesmanName") + ", " +
               NameOr("AgentMaster", "AgentName", "AgentName") + ", " + kBranchName + kSeriesName + ", " +
               "(Register.CreditPeriod & ' - ' & DateAdd('d', Register.CreditPeriod, Register.DocumentDate)) "
               "AS CrpDueDate, " +
               SupplyTypeName("Register");
    // Six opening parentheses: one for each of the four joins here and two for the joins of
    // kClosingJoins that end in ")". @pTableName is replaced by the register's table name in
    // HeaderQueryText.
    q.from = "((((((@pTableName AS Register "
             "LEFT JOIN FaAccountMaster AS AccountMaster ON Register.AccountCode = AccountMaster.AccountCode) "
             "LEFT JOIN FaAccountMaster AS ConsigneeMaster ON Register.ConsigneeCode = ConsigneeMaster.AccountCode) "
             "LEFT JOIN FaSalesmanMaster AS SalesmanMaster ON Register.SalesmanCode = SalesmanMaster.SalesmanCode) "
             "LEFT JOIN FaAgentMaster AS AgentMaster ON Register.AgentCode = AgentMaster.AgentCode) " +
             kClosingJoins;
    // Wrapping the whole FROM in parentheses before adding a join keeps it balanced. INV, CMO, CDN
    // and CCN are in both lists and are wrapped twice, dispatch-from first, while CLN gets only
    // this join.
    if (IsCodeIn(type, "INV,CMO,CDN,CCN,CLN")) {
        q.select += ", " + NameOr("DispatchFromMaster", "AccountName", "DispatchFromName") + " ";
        q.from = "(" + q.from + ") LEFT JOIN FaAccountMaster AS DispatchFromMaster ON "
                 "Register.DispatchFromCode = DispatchFromMaster.AccountCode ";
    }
    // Adds the place-of-supply state name. Among the trade types, GIN, SAO and PUO get neither
    // this join nor the dispatch-from join.
    if (IsCodeIn(type, "INV,CMO,CDN,CCN,PUR,CPU,SCN,SDN,SNT")) {
        q.select += ", " + NameOr("POSStateMaster", "StateName", "GSTPOSStateName") + " ";
        q.from = "(" + q.from + ") LEFT JOIN FaStateMaster AS POSStateMaster ON "
                 "Register.GSTPlaceOfSupply = POSStateMaster.StateCode ";
    }
    return q;
}

// The WO branch and series masters are second aliases of the branch and series tables, joined on
// the register's WO codes rather than its own. The list ends with kTransactionType, whose trailing
// space comes before FROM.
SelectFrom ProductionQuery() {
    SelectFrom q;
    q.select = "SELECT Register.*, DocumentTypeMaster.DocumentDescription, " + kBranchName + kSeriesName + ", " +
               NameOr("ProductStoreMaster", "StoreName", "ProductStoreName") + ", " + kProductName +
               kProductColorName + kProductSizeName + kProcessName +
               NameOr("WOBranchMaster", "BranchName", "WOBranchName") + ", " +
               NameOr("WOSeriesMaster", "SeriesName", "WOSeriesName") + ", " + kDepartmentName +
               NameOr("MachineMaster", "MachineName", "MachineName") + ", " +
               NameOr("EmployeeMaster", "EmployeeName", "EmployeeName") + ", " + kTransactionType;
    // Twelve opening parentheses: one for the store join, four for kProductJoins, five for the
    // department, machine, employee, WO branch and WO series joins, and two for kClosingJoins.
    q.from = "((((((((((((@pTableName AS Register "
             "LEFT JOIN FaStoreMaster AS ProductStoreMaster ON Register.ProductStoreCode = ProductStoreMaster.StoreCode) " +
             kProductJoins +
             "LEFT JOIN FaDepartmentMaster AS DepartmentMaster ON Register.DepartmentCode = DepartmentMaster.DepartmentCode) "
             "LEFT JOIN FaMachineMaster AS MachineMaster ON Register.MachineCode = MachineMaster.MachineCode) "
             "LEFT JOIN PaEmployeeMaster AS EmployeeMaster ON Register.EmployeeCode = EmployeeMaster.EmployeeCode) "
             "LEFT JOIN FaBranchMaster AS WOBranchMaster ON Register.WOBranchCode = WOBranchMaster.BranchCode) "
             "LEFT JOIN FaSeriesMaster AS WOSeriesMaster ON Register.WODocumentType = WOSeriesMaster.DocumentType AND "
             "Register.WOSeriesCode = WOSeriesMaster.SeriesCode ) " +
             kClosingJoins;
    return q;
}

// The store master is joined twice, once for the issuing store and once for the receiving one.
// Each has its own alias, so both names come back.
SelectFrom IssueQuery() {
    SelectFrom q;
    q.select = "SELECT Register.*, DocumentTypeMaster.DocumentDescription, " + kBranchName + kSeriesName + ", " +
               NameOr("IssueStoreMaster", "StoreName", "IssueStoreName") + ", " +
               NameOr("ReceiveStoreMaster", "StoreName", "ReceiveStoreName") + ", " + kProductName +
               kProductColorName + kProductSizeName + kProcessName + kDepartmentName + kTransactionType;
    // Nine opening parentheses: the two store joins, the four product joins, the department join
    // and the two of kClosingJoins.
    q.from = "(((((((((@pTableName AS Register "
             "LEFT JOIN FaStoreMaster AS IssueStoreMaster ON Register.IssueStoreCode = IssueStoreMaster.StoreCode) "
             "LEFT JOIN FaStoreMaster AS ReceiveStoreMaster ON Register.ReceiveStoreCode = ReceiveStoreMaster.StoreCode) " +
             kProductJoins +
             "LEFT JOIN FaDepartmentMaster AS DepartmentMaster ON Register.DepartmentCode = DepartmentMaster.DepartmentCode ) " +
             kClosingJoins;
    return q;
}

// Only the branch and series names are added, so the FROM opens just the two parentheses that
// kClosingJoins closes.
SelectFrom ItemLedgerQuery() {
    return {"SELECT Register.*, DocumentTypeMaster.DocumentDescription, " + kBranchName + kSeriesName + " ",
            "((@pTableName AS Register " + kClosingJoins};
}

// Picks the query by type group. A type in none of the lists gets an empty select and source, so
// its text is "FROM " with nothing around it.
SelectFrom HeaderQuery(const std::string& type) {
    if (IsCodeIn(type, "INV,CMO,CDN,CCN,PUR,CPU,SCN,SDN,SNT,GIN,CLN,SAO,PUO")) return TradeQuery(type);
    if (type == "PRE") return ProductionQuery();
    if (IsCodeIn(type, "ISU,RET")) return IssueQuery();
    if (IsCodeIn(type, "EXC,SCR")) return ItemLedgerQuery();
    return {};
}

// The header query up to its condition, the register's name put in.
std::string HeaderQueryText(const std::string& type) {
    const SelectFrom q = HeaderQuery(type);
    return ReplaceParameters(q.select + "FROM " + q.from, {"pTableName", GetDocumentTableName(type, "D")});
}

// The voucher header query up to its condition; an expense voucher's with its bill's columns.
std::string VoucherQueryText(bool expense) {
    // The plain voucher columns come from the ledger alone. DocumentDescription comes through the
    // document type join and is null when the type has no master row.
    std::string sql =
        "SELECT Ledger.DocumentYear, Ledger.BranchCode, Ledger.DocumentType, Ledger.SeriesCode, "
        "Ledger.DocumentNo,  Ledger.DocumentDate, Ledger.ChequeNo, Ledger.ChequeDate, "
        "DocumentTypeMaster.DocumentDescription ";
    std::string source = "FaAccountLedger AS Ledger LEFT JOIN stdDocumentTypeMaster AS DocumentTypeMaster ON "
                         "Ledger.DocumentType = DocumentTypeMaster.DocumentType ";
    // An expense voucher's bill is matched on the whole ledger key plus AccountSno, so the bill
    // row belongs to the same ledger line, not just the same voucher. Its due date is counted from
    // the ledger's document date, not the bill's.
    if (expense) {
        sql += ", ExpenseBillRegister.BillNo, ExpenseBillRegister.BillDate, ExpenseBillRegister.Description, "
               "ExpenseBillRegister.Quantity, (ExpenseBillRegister.CreditPeriod & ' - ' & "
               "DateAdd('d', ExpenseBillRegister.CreditPeriod, Ledger.DocumentDate)) AS CrpDueDate, " +
               SupplyTypeName("ExpenseBillRegister") +
               ", ExpenseBillRegister.GSTeWayBillNo, ExpenseBillRegister.GSTTransactionID, " +
               NameOr("POSStateMaster", "StateName", "GSTPOSStateName") + " ";
        // The two opening parentheses close after the ledger's own join and after the bill join;
        // the state join closes none.
        source = "((" + source +
                 ") LEFT JOIN FaExpenseBillRegister AS ExpenseBillRegister ON "
                 "Ledger.DocumentYear = ExpenseBillRegister.DocumentYear AND "
                 "Ledger.BranchCode = ExpenseBillRegister.BranchCode AND "
                 "Ledger.DocumentType = ExpenseBillRegister.DocumentType AND "
                 "Ledger.SeriesCode = ExpenseBillRegister.SeriesCode AND "
                 "Ledger.DocumentNo = ExpenseBillRegister.DocumentNo AND "
                 "Ledger.AccountSno = ExpenseBillRegister.AccountSno) "
                 "LEFT JOIN FaStateMaster AS POSStateMaster ON "
                 "ExpenseBillRegister.GSTPlaceOfSupply = POSStateMaster.StateCode ";
    }
    return sql + "FROM " + source;
}

}  // namespace

// For each field of the type's lists, writes a FldNm/FldVl object to data when the current record
// has a column of that name and its text is not empty. It reads only the record that Open left
// current.
void DocumentBuilders::AddHeaderPairs(const DocumentFields& fields, JsonArray& data) {
    const db::Recordset& rs = Records();
    Log({" Getting Record Fields of Document Detail for ", key_.Label});
    // IsValueInArray(columns, name) for every field: whether UCase(name) is the UCase of a
    // column. Between plain ASCII names that is the column a read by name finds; otherwise it
    // is looked up among the columns' upper cases, made once.
    const bool plainColumns = rs.PlainFieldNames();
    // Stays unset while every field takes the plain path, so GetFieldNames is called only when
    // some field needs the case-insensitive lookup.
    std::optional<std::unordered_set<std::string>> upperColumns;
    auto upperHas = [&](const std::string& fieldName) {
        if (!upperColumns) {
            upperColumns.emplace();
            for (const std::string& column : GetFieldNames(rs)) upperColumns->insert(cp1252::UCase(column));
        }
        return upperColumns->count(cp1252::UCase(fieldName)) > 0;
    };
    Log({" Getting Fields data of Document Detail for ", key_.Label, " to JSON "});
    // Each pair written as text, as the rows of the lists are: the same text as an object's emitted.
    static const JsonName kFldNm("FldNm"), kFldVl("FldVl");
    JsonObjectWriter pair;
    std::string room;  // a value's text where it is not a stored text's part
    // The plain path finds the column's index; a negative index means the record has no such
    // column, and the field is skipped. The other path checks the upper-cased set first and then
    // reads by name, keeping the text in room so the view stays valid until the pair is written.
    auto add = [&](const std::string& fieldName, std::string_view caption, bool asciiName) {
        std::string_view text;
        if (plainColumns && asciiName) {
            const int column = rs.FindField(fieldName);
            if (column < 0) return;
            text = FieldValueText(rs.FieldView(column), room);
        } else {
            if (!upperHas(fieldName)) return;
            text = room = FieldValueToText(rs.Field(fieldName));
        }
        // An empty value writes no pair, so a name that came back as '' (no master row) is left
        // out of the header.
        if (text.empty()) return;
        pair.AppendString(kFldNm, caption);
        pair.AppendString(kFldVl, text);
        data.AddWrittenObject(pair);
    };
    const HeaderFields& builtIn = fields.BuiltIn();
    // Built-in fields come first, then the defined ones, and the pairs keep that order. A name in
    // both lists is sent twice.
    for (const HeaderField& field : builtIn) add(field.name, field.caption, field.ascii);
    for (const auto& [name, caption] : fields.defined) {
        const std::string fieldName = name.ToString();
        // A defined name takes the plain path only when SameInBoth holds for it; otherwise its
        // lookup goes through the upper-cased set.
        add(fieldName, caption.ToString(), cp1252::SameInBoth(fieldName));
    }
    PassRest(Records());  // a type kept twice in stdDocumentTypeMaster gives two rows
}

// Builds the type's field list, queries its header row by the request key and writes the pairs. It
// returns what Trapped gives for that body.
bool DocumentBuilders::AddDocumentHeaderRows(JsonArray& data) {
    return Trapped([&] {
        const DocumentFields fields = BuildDocumentFieldList(key_.DocumentType);
        Log({" Getting Table Name for ", key_.Label});
        Log({" Generating SQL Query to Get Document Detail of ", key_.Label});
        // The table name goes in before any request value enters the text.
        static const TypeTexts kHeaderQuery(doctypes::kDocuments, HeaderQueryText);
        std::string made;  // the text of a type outside the list
        // For EXC and SCR only the register row with Sno = 1 is kept, so the header comes from
        // that row alone; other types add nothing beyond the key.
        const std::string sql = KeyQuery(kHeaderQuery(key_.DocumentType, made), "Register",
                                         IsCodeIn(key_.DocumentType, "EXC,SCR") ? "AND Register.Sno = 1 " : "");
        Log({" Getting Records of Document Detail for ", key_.Label});
        // Open must come first, since AddHeaderPairs reads Records() as Open leaves it.
        Open(Records(), sql);
        AddHeaderPairs(fields, data);
    });
}

// Works like the document header but reads from the account ledger. The type's field list is
// matched against the ledger's columns and, for EXP, also against its bill's.
bool DocumentBuilders::AddVoucherHeaderRows(JsonArray& data) {
    return Trapped([&] {
        const DocumentFields fields = BuildDocumentFieldList(key_.DocumentType);
        Log({" Getting Table Name for ", key_.Label});
        Log({" Generating SQL Query to Get Document Detail of ", key_.Label});
        // The text up to the condition is the same for every voucher of a kind: made once.
        static const std::string kVoucherQuery = VoucherQueryText(false), kExpenseQuery = VoucherQueryText(true);
        // EXP is the only type given the bill columns. Ledger.Sno = 1 keeps the first ledger line,
        // so its key fields and cheque details make up the header.
        const std::string sql =
            KeyQuery(key_.DocumentType == "EXP" ? kExpenseQuery : kVoucherQuery, "Ledger", "AND Ledger.Sno = 1 ");
        Log({" Getting Records of Document Detail for ", key_.Label});
        Open(Records(), sql);
        AddHeaderPairs(fields, data);
    });
}

}  // namespace orv
