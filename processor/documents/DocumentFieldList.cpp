// The header fields of a document type: built-in rows by type group, then the fields the
// package's users defined for the type's register (stdFieldDef).
#include <map>
#include <string_view>
#include <vector>

#include "platform/db/Database.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Split.h"
#include "processor/GroupCodes.h"
#include "processor/clsClient.h"
#include "processor/documents/DocumentBuilders.h"
#include "processor/documents/DocumentTables.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// A row of a built-in list; BuiltInFields and AppendRows copy only its name and caption into a
// HeaderField.
struct FieldRow {
    const char* name;
    const char* caption;
    const char* type;  // S text, D date, N number
};
using FieldRows = std::vector<FieldRow>;

// Every type's list starts with these ten rows; BuiltInFields shows the AccountName row with the
// caption "Account" for CMO and CPU.
const FieldRows kHead{
    {"DocumentDescription", "Document", "S"}, {"BranchName", "Branch", "S"},
    {"SeriesName", "Series", "S"},            {"DocumentNo", "Document No.", "S"},
    {"DocumentDate", "Date", "D"},            {"AccountName", "Party", "S"},  // "Account" for cash types
    {"RefNo", "Ref.No.", "S"},                {"RefDate", "Ref.Date", "D"},
    {"ChequeNo", "Cheque No.", "S"},          {"ChequeDate", "Cheque Dt.", "D"},
};

// Follows kHead only for type EXP.
const FieldRows kExpenseBlock{
    {"BillNo", "Bill No.", "S"},        {"BillDate", "Bill Date", "D"},  {"CrpDueDate", "Crp & DueDt", "S"},
    {"Description", "Descr.", "S"},     {"Quantity", "Quantity", "N"},   {"GSTTransactionID", "GST Tran.ID", "S"},
};

// Follows kHead for kTradeTypes; AppendRows drops the CrpDueDate row for CMO, CPU, CCN and SDN.
const FieldRows kTradeBlock{
    {"BillNo", "Bill No.", "S"},
    {"BillDate", "Bill Date", "D"},
    {"CrpDueDate", "Crp & DueDt", "S"},  // not for cash and return notes
    {"OrderNo", "Order No.", "S"},
    {"OrderDate", "Order Date", "D"},
    {"QuotationNo", "Quot. No.", "S"},
    {"QuotationDate", "Quot. Date", "D"},
    {"DispatchFromName", "Dispatch From", "S"},
    {"ConsigneeName", "Ship To", "S"},
    {"AgentName", "Agent", "S"},
    {"SalesmanName", "Salesman", "S"},
    {"CommPercentage", "Com.%", "N"},
    {"CommissionAmount", "Comm.Amount", "N"},
    {"GSTTransactionID", "eInvoice AckNo.", "S"},
    {"GSTTransactionDateTime", "eInvoice AckDt", "D"},
    {"GSTIRNNo", "eInvoice IRN", "S"},
};

// Follows kHead for PRE, ISU and RET. At 36 rows it is the longest block, which is why
// BuiltInFields reserves room by its size.
const FieldRows kProductionBlock{
    {"IssueStoreName", "Issue Store", "S"},      {"ReceiveStoreName", "Receive Store", "S"},
    {"ProductStoreName", "Prod.Store", "S"},     {"ProductName", "Prod.Item", "S"},
    {"ProductColorName", "Prod.Color", "S"},     {"ProductSizeName", "Prod.Size", "S"},
    {"ProcessName", "Process", "S"},             {"BatchQuantity", "Batch Qty", "N"},
    {"ProductQuantity", "Prod.Qty", "N"},        {"WODocumentYear", "WO Year", "N"},
    {"WOBranchName", "WO Branch", "S"},          {"WOSeriesName", "WO Series", "S"},
    {"WODocumentNo", "WO Doc.No.", "S"},         {"DepartmentName", "Department", "S"},
    {"MachineName", "Machine", "S"},             {"EmployeeName", "Employee", "S"},
    {"ShiftCode", "Shift", "S"},                 {"ProductionStartDate", "Prod.Start Dt.", "D"},
    {"ProductionStartTime", "Prod.Start Tm.", "D"}, {"ProductionEndDate", "Prod.End Dt.", "D"},
    {"ProductionEndTime", "Prod.End Tm.", "D"},  {"GSTTransactionID", "GST Tran.ID", "S"},
    {"GSTTransactionType", "GST Tran.Ty", "S"},  {"BENo", "BE No.", "S"},
    {"BEDate", "BE Date", "D"},                  {"PortCode", "Port Code", "S"},
    {"MaterialCost", "Material Cost", "N"},      {"LabourRate", "Labour Rate", "N"},
    {"LabourHours", "Labour Hours", "N"},        {"LabourCost", "Labour Cost", "N"},
    {"FactoryCost", "Factory Cost", "N"},        {"AdminCost", "Admin Cost", "N"},
    {"OtherCost", "Other Cost", "N"},            {"TotalCost", "Total Cost", "N"},
    {"CostRate", "Unit Cost Rate", "N"},         {"CostAmount", "Cost Amount", "N"},
};

// Ends every list, whichever block came before it or if none did.
const FieldRows kTail{
    {"TransporterName", "Transport", "S"},          {"LRNo", "LR No.", "S"},
    {"LRDate", "LR Date", "D"},                     {"VehicleNo", "Vehicle No.", "S"},
    {"GSTSupplyTypeName", "GST SupplyType", "S"},   {"GSTPOSStateName", "GST PlaceOfSupply", "S"},
    {"GSTeWAYBillNo", "eWayBill No.", "S"},         {"GSTeWayBillDate", "eWayBill Dt.", "D"},
    {"GSTeWayBillValidUpTo", "eWayBill Valid", "D"},
};

// Tested only after EXP, and the three blocks exclude one another, so a type gets at most one of
// them.
constexpr const char* kTradeTypes = "INV,CMO,CDN,CCN,PUR,CPU,SCN,SDN,SNT,GIN,CLN,SAO,PUO";
// The types whose registers may carry user-defined fields.
constexpr const char* kUserFieldTypes = "INV,CMO,CDN,CCN,PUR,CPU,SCN,SDN,SNT,SAO,PUO,GIN,CLN,ISU,RET,PRE";

// skip is compared by name, so any row with that column name is dropped and the rest keep their
// order. The ascii flag is whatever cp1252::SameInBoth reports for the name.
void AppendRows(HeaderFields& fields, const FieldRows& rows, const char* skip = nullptr) {
    for (const FieldRow& r : rows)
        if (!skip || std::string_view(r.name) != skip) fields.push_back({r.name, r.caption, cp1252::SameInBoth(r.name)});
}

// Worked example: CMO gives kHead's 10 rows (AccountName captioned "Account"), kTradeBlock's 16
// less CrpDueDate, then kTail's 9: 34 fields. A type in no block, such as a voucher type, gets 10
// + 9 = 19.
HeaderFields BuiltInFields(const std::string& documentType) {
    HeaderFields fields;
    // 10 + 36 + 9 = 55 entries; the trade list needs 35, so no list outgrows this room.
    fields.reserve(kHead.size() + kProductionBlock.size() + kTail.size());  // the longest list
    for (const FieldRow& r : kHead) {
        // Only the caption changes; the column read is still AccountName.
        const bool cashAccount = std::string_view(r.name) == "AccountName" && IsCodeIn(documentType, "CMO,CPU");
        fields.push_back({r.name, cashAccount ? "Account" : r.caption, cp1252::SameInBoth(r.name)});
    }
    if (documentType == "EXP") AppendRows(fields, kExpenseBlock);
    else if (IsCodeIn(documentType, kTradeTypes))
        AppendRows(fields, kTradeBlock, IsCodeIn(documentType, "CMO,CPU,CCN,SDN") ? "CrpDueDate" : nullptr);
    else if (IsCodeIn(documentType, "PRE,ISU,RET")) AppendRows(fields, kProductionBlock);
    AppendRows(fields, kTail);
    return fields;
}

// The lists of the types of both actions, made once: they depend on the type alone.
const std::map<std::string, HeaderFields>& KnownBuiltInFields() {
    // Built on the first call, as a function-local static, from each comma-separated code of
    // kDocuments and kVouchers. A code listed in both is built once, because emplace keeps the
    // first entry.
    static const std::map<std::string, HeaderFields> made = [] {
        std::map<std::string, HeaderFields> lists;
        for (const char* types : {doctypes::kDocuments, doctypes::kVouchers})
            for (const std::string& type : SplitAt(types, ",")) lists.emplace(type, BuiltInFields(type));
        return lists;
    }();
    return made;
}

// The fields the users defined for the register of a type, in their order.
std::string UserFieldQueryText(const std::string& type) {
    // The register's table name comes from GetDocumentTableName with "D" and is quoted with
    // FixSQLQuote. ORDER BY FieldNo keeps the users' order.
    return "SELECT FieldName, FieldDescription, FieldType FROM stdFieldDef WHERE TableName = '" +
           FixSQLQuote(GetDocumentTableName(type, "D")) + "' ORDER BY FieldNo ";
}

}  // namespace

// A type in the made lists gets a pointer into them and no copy. Any other type has its list built
// again on each call. User-defined fields are added only for kUserFieldTypes.
DocumentFields DocumentBuilders::BuildDocumentFieldList(const std::string& documentType) {
    DocumentFields fields;
    Log(" Appending Document Fields to xArray");
    const auto& known = KnownBuiltInFields();
    // The pointer stays valid after fields is returned, because the map is a static that nothing
    // changes once it is made.
    if (const auto it = known.find(documentType); it != known.end()) fields.known = &it->second;
    else fields.own = BuiltInFields(documentType);
    if (IsCodeIn(documentType, kUserFieldTypes)) AppendUserDefinedFields(fields, documentType);
    return fields;
}

void DocumentBuilders::AppendUserDefinedFields(DocumentFields& fields, const std::string& documentType) {
    // Closes rsData when this returns and also when an error leaves it, so the next reader of the
    // shared recordset finds it closed.
    RecordsClosed closed{*this};
    Log(" Appending Document Fields to xArray");
    static const TypeTexts kFieldQuery(kUserFieldTypes, UserFieldQueryText);
    std::string made;  // the text of a type outside the list
    db::Recordset& rs = Records();
    Open(rs, kFieldQuery(documentType, made));
    // Read by place: 0 is FieldName and 1 is FieldDescription, as the query selects them.
    enum { name, description };  // the columns by their places
    // Each stdFieldDef row adds one pair, Nulls included, kept as Variants until the header is
    // written.
    for (; !rs.Eof(); rs.MoveNext()) fields.defined.emplace_back(rs.FieldValue(name), rs.FieldValue(description));
}

}  // namespace orv
