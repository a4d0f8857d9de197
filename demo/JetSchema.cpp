/*
 * Describes the company, log and folder-location tables as compact column strings, parses them
 * into TableDef values, and turns those into SQLite statements. A column list names each column
 * with a letter code for its JetType. CreateTableSql maps each type to a declared type name and
 * adds the text collation, while CreateIndexSql names each index after its table and position.
 * CompanyTables is sized by a month count, which sets how many monthly total columns the balance
 * and stock masters get. Indexes are separate statements from the tables, so they can be run after
 * the rows are written.
 */
#include "JetSchema.h"

#include <stdexcept>

#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/text/Split.h"
#include "platform/text/Trim.h"

namespace orv::demo {

// Returns the name SQLite keeps as the column's declared type. SQLite derives affinity from
// substrings of that name, so INTEGER gets integer affinity, TEXT and MEMO TEXT get text, DOUBLE
// gets real, and names such as LONG, BYTE or DATETIME get numeric affinity.
const char* JetTypeName(JetType type) {
    switch (type) {
    case JetType::Text: return "TEXT";
    // Text affinity keeps a memo of digits ("007") as text; the Jet name comes first.
    case JetType::Memo: return "MEMO TEXT";
    case JetType::Byte: return "BYTE";
    case JetType::Integer: return "INTEGER";
    case JetType::Long: return "LONG";
    case JetType::Single: return "SINGLE";
    case JetType::Double: return "DOUBLE";
    case JetType::Currency: return "CURRENCY";
    case JetType::DateTime: return "DATETIME";
    case JetType::YesNo: return "YESNO";
    case JetType::Counter: return "COUNTER";
    }
    // Reached only for a value outside the listed enumerators.
    return "TEXT";
}

// Text and Memo are the only types that get the text collation in CreateTableSql.
bool IsTextType(JetType type) { return type == JetType::Text || type == JetType::Memo; }

// Linear search by exact name: the first match wins, and -1 means there is no such column.
int TableDef::ColumnIndex(const std::string& column) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i);
    return -1;
}

namespace {

// Column lists are written "Name:Type, ..." with the letters below, so that the tables
// read like the package's own table designs.
JetType TypeOf(const std::string& code) {
    // Codes compare as whole strings with exact case, so "D" is Double and "DT" is DateTime; any
    // code not listed here, "N" included, yields Counter.
    if (code == "T") return JetType::Text;
    if (code == "M") return JetType::Memo;
    if (code == "B") return JetType::Byte;
    if (code == "I") return JetType::Integer;
    if (code == "L") return JetType::Long;
    if (code == "S") return JetType::Single;
    if (code == "D") return JetType::Double;
    if (code == "C") return JetType::Currency;
    if (code == "DT") return JetType::DateTime;
    if (code == "Y") return JetType::YesNo;
    return JetType::Counter;  // "N"
}

// Parses "Name:Type, ..." into columns in list order. Each part is trimmed, empty parts are
// skipped, and the text after the first colon is the type code. Example: "ItemCode:T, Rate:D"
// gives ItemCode as Text and Rate as Double.
std::vector<ColumnDef> Columns(const std::string& list) {
    std::vector<ColumnDef> out;
    for (const std::string& part : SplitAt(list, ",")) {
        const std::string item = Trim(part);
        if (item.empty()) continue;
        size_t colon = item.find(':');
        out.push_back({item.substr(0, colon), TypeOf(item.substr(colon + 1))});
    }
    return out;
}

// Splits an index column list the same way, keeping only trimmed, non-empty names.
std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> out;
    for (const std::string& part : SplitAt(list, ","))
        if (std::string item = Trim(part); !item.empty()) out.push_back(std::move(item));
    return out;
}

// Builds one table definition from a column string; the indexes default to none.
TableDef Table(std::string name, const std::string& columns, std::vector<IndexDef> indexes = {}) {
    return TableDef{std::move(name), Columns(columns), std::move(indexes)};
}

// Unique and Index differ only in the unique flag, which CreateIndexSql turns into CREATE UNIQUE
// INDEX.
IndexDef Unique(const std::string& cols) { return IndexDef{Names(cols), true}; }
IndexDef Index(const std::string& cols) { return IndexDef{Names(cols), false}; }

// The five columns that identify a document; they lead every document table, so all the rows of
// one document share this key.
const std::string kKey = "DocumentYear:I, BranchCode:T, DocumentType:T, SeriesCode:T, DocumentNo:T";
// The same names without types, for index lists; it has to stay in step with kKey.
const std::string kKeyCols = "DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo";

// Appends count columns numbered from 1, each after a comma and space so the result can follow an
// existing list. Numbered("Month", "Total", 3, "C") gives ", Month1Total:C, Month2Total:C,
// Month3Total:C"; a count of 0 or less gives an empty string.
std::string Numbered(const std::string& prefix, const std::string& suffix, int count, const std::string& type) {
    std::string out;
    for (int i = 1; i <= count; ++i) out += ", " + prefix + std::to_string(i) + suffix + ":" + type;
    return out;
}

// The header columns that every trade register carries (the document field list, the
// calculation rows and the names joined to the codes read them).
std::string TradeRegisterColumns() {
    // Starts from the key and ends with Amount1 to Amount20, GrossAmount and Percentage1 to
    // Percentage20, so every register family has the same 20 amount slots and 20 percentage slots.
    return kKey +
           ", DocumentDate:DT, AccountCode:T, ConsigneeCode:T, DispatchFromCode:T, SalesmanCode:T, AgentCode:T"
           ", CreditPeriod:I, RefNo:T, RefDate:DT, ChequeNo:T, ChequeDate:DT, BillNo:T, BillDate:DT"
           ", OrderNo:T, OrderDate:DT, QuotationNo:T, QuotationDate:DT, CommPercentage:D, CommissionAmount:C"
           ", GSTSupplyType:T, GSTPlaceOfSupply:T, GSTTransactionID:T, GSTTransactionDateTime:DT, GSTIRNNo:T"
           ", TransporterName:T, LRNo:T, LRDate:DT, VehicleNo:T, GSTeWAYBillNo:T, GSTeWayBillDate:DT"
           ", GSTeWayBillValidUpTo:DT, Narration:M, NetAmount:C, DiscPercentage:D, DiscountAmount:C"
           ", GSTCode:T, GSTAmount:C, SGSTCode:T, SGSTAmount:C, GSTCessPercentage:D, GSTCessAmount:C"
           ", SGSTCessPercentage:D, SGSTCessAmount:C" +
           Numbered("Amount", "", 20, "C") + ", GrossAmount:C" + Numbered("Percentage", "", 20, "D");
}

std::string TradeProductColumns() {
    // Product rows repeat the document key and add Sno, so one document can hold many lines.
    return kKey +
           ", Sno:I, ItemSno:I, ItemCode:T, StoreCode:T, Quantity:D, Quantity1:D, Rate:D, Per:D, RateOn:T"
           ", Amount:C, DiscPercentage:D, GSTCode:T, GSTAmount:C, SGSTCode:T, SGSTAmount:C";
}

std::vector<IndexDef> RegisterIndexes() {
    // The key index is unique, so a register holds one row per document; the other two index the
    // date, and the account followed by the date.
    return {Unique(kKeyCols), Index("DocumentDate"), Index("AccountCode, DocumentDate")};
}

std::vector<IndexDef> ProductIndexes() {
    // Product keys are not unique: the key-plus-Sno index allows many rows per document, and
    // ItemCode is indexed on its own.
    return {Index(kKeyCols + ", Sno"), Index("ItemCode")};
}

// Begins with a comma because it is appended after other columns; the names match the transport
// columns of TradeRegisterColumns.
std::string TransportColumns() {
    return ", TransporterName:T, LRNo:T, LRDate:DT, VehicleNo:T, GSTeWAYBillNo:T, GSTeWayBillDate:DT"
           ", GSTeWayBillValidUpTo:DT";
}

}  // namespace

// Builds every company table in a fixed order, with months setting the count of monthly total
// columns. With months = 12, FaAccountBalanceMaster gets Month1Total to Month12Total after
// OpeningBalance, and FaStockMaster gets Month1TotalQuantity to Month12TotalQuantity.
std::vector<TableDef> CompanyTables(int months) {
    std::vector<TableDef> t;
    t.push_back(Table("Company",
                      "CompanyName:T, Address1:T, Address2:T, StateCode:T, GSTNo:T, StartDate:DT, LastDate:DT"
                      ", BranchRequired:Y, SeriesRequired:Y, SEZUnit:Y"));
    // UserID is unique, so each user appears once; the granted options sit in stdUserOption,
    // unique per user and option number.
    t.push_back(Table("stdUsers",
                      "UserID:T, UserName:T, Password:T, Locked:Y, IsSupervisor:Y, BranchCodes:T, StoreCodes:T",
                      {Unique("UserID")}));
    t.push_back(Table("stdUserOption", "UserID:T, OptionNumber:L", {Unique("UserID, OptionNumber")}));
    t.push_back(Table("stdDocumentTypeMaster", "DocumentType:T, DocumentDescription:T, OptionCode:L",
                      {Index("DocumentType"), Index("OptionCode")}));
    t.push_back(Table("stdFieldDef", "TableName:T, FieldNo:I, FieldName:T, FieldDescription:T, FieldType:T",
                      {Index("TableName, FieldNo")}));

    // Branch and store codes are unique, and their names are indexed separately.
    t.push_back(Table("FaBranchMaster", "BranchCode:T, BranchName:T, StateCode:T, SEZUnit:Y, Address1:T",
                      {Unique("BranchCode"), Index("BranchName")}));
    t.push_back(Table("FaStoreMaster", "StoreCode:T, StoreName:T", {Unique("StoreCode"), Index("StoreName")}));
    t.push_back(Table("FaStateMaster", "StateCode:T, StateName:T", {Unique("StateCode")}));
    t.push_back(Table("FaAccountGroupMaster",
                      "AccountGroupCode:T, AccountGroupName:T, GroupType:T, NonAccountingGroup:Y, AccountHead:B",
                      {Unique("AccountGroupCode"), Index("GroupType")}));
    t.push_back(Table("FaAccountMaster", "AccountCode:T, AccountName:T, ParentGroupCode:T",
                      {Unique("AccountCode"), Index("AccountName"), Index("ParentGroupCode")}));
    // Addresses are indexed by account and AddressSno without a unique index, so one account can
    // have several address rows.
    t.push_back(Table("FaAccountAddressMaster",
                      "AccountCode:T, AddressSno:I, Address1:T, Address2:T, Place:T, PinCode:T, Phone:T, GSTNo:T"
                      ", CreditPeriod:I, SalesmanCode:T, AgentCode:T, TransporterName:T, GSTPartyType:T"
                      ", CountryCode:T, StateCode:T, PriceListCode:T, CGSTCode:T, SGSTCode:T, IGSTCode:T"
                      ", DiscPercentage:D",
                      {Index("AccountCode, AddressSno")}));
    // One row per account and branch pair, enforced by the unique index.
    t.push_back(Table("FaAccountBranchRights", "AccountCode:T, BranchCode:T", {Unique("AccountCode, BranchCode")}));
    t.push_back(Table("FaSalesmanMaster", "SalesmanCode:T, SalesmanName:T",
                      {Unique("SalesmanCode"), Index("SalesmanName")}));
    t.push_back(Table("FaAgentMaster", "AgentCode:T, AgentName:T", {Unique("AgentCode"), Index("AgentName")}));
    t.push_back(Table("FaSeriesMaster", "DocumentType:T, SeriesCode:T, SeriesName:T",
                      {Unique("DocumentType, SeriesCode")}));
    t.push_back(Table("FaItemMaster",
                      "ItemCode:T, ItemName:T, Unit:T, Unit1:T, ConversionFactor:D, SalesRate:D, SalesRatePer:D"
                      ", PurchaseRate:D, SalesCGSTCode:T, SalesSGSTCode:T, SalesIGSTCode:T",
                      {Unique("ItemCode"), Index("ItemName")}));
    // One row per item and store pair.
    t.push_back(Table("FaItemStoreRights", "ItemCode:T, StoreCode:T", {Unique("ItemCode, StoreCode")}));
    // A price list holds at most one rate per item.
    t.push_back(Table("FaPriceListMaster",
                      "PriceListCode:T, ItemCode:T, Rate:D, Per:D, DiscPercentage:D, CGSTCode:T, SGSTCode:T, IGSTCode:T",
                      {Unique("PriceListCode, ItemCode")}));
    t.push_back(Table("FaGSTMaster", "GSTCode:T, GSTDescription:T, GSTPercentage:D, GSTCategory:T, SGSTCode:T",
                      {Unique("GSTCode"), Index("GSTDescription")}));
    // Calculation rows are indexed on setup document type and Sno, but not uniquely.
    t.push_back(Table("FaCalculationDef",
                      "SetupDocumentType:T, Sno:I, Description:T, NickName:T, AmountNo:I, ItemWiseGST:Y"
                      ", ItemWiseDiscount:Y, ApplicableWhenGST:Y",
                      {Index("SetupDocumentType, Sno")}));
    // Small code-and-name masters, each unique on its code.
    t.push_back(Table("FaColorMaster", "ColorCode:T, ColorName:T", {Unique("ColorCode")}));
    t.push_back(Table("FaSizeMaster", "SizeCode:T, SizeName:T", {Unique("SizeCode")}));
    t.push_back(Table("FaProcessMaster", "ProcessCode:T, ProcessName:T", {Unique("ProcessCode")}));
    t.push_back(Table("FaDepartmentMaster", "DepartmentCode:T, DepartmentName:T", {Unique("DepartmentCode")}));
    t.push_back(Table("FaMachineMaster", "MachineCode:T, MachineName:T", {Unique("MachineCode")}));
    t.push_back(Table("PaEmployeeMaster", "EmployeeCode:T, EmployeeName:T", {Unique("EmployeeCode")}));

    // One balance row per account and branch; the month count comes from the caller.
    t.push_back(Table("FaAccountBalanceMaster",
                      "AccountCode:T, BranchCode:T, OpeningBalance:C" + Numbered("Month", "Total", months, "C"),
                      {Unique("AccountCode, BranchCode"), Index("BranchCode")}));
    // One stock row per item and store, with a quantity total for each month.
    t.push_back(Table("FaStockMaster",
                      "ItemCode:T, StoreCode:T, OpeningQuantity:D" + Numbered("Month", "TotalQuantity", months, "D"),
                      {Unique("ItemCode, StoreCode"), Index("StoreCode")}));

    // Ledger lines repeat the document key plus Sno, and are also indexed by account then date and
    // by date alone.
    t.push_back(Table("FaAccountLedger",
                      kKey + ", Sno:I, AccountSno:I, DocumentDate:DT, DocumentClassCode:T, AccountCode:T"
                             ", ChequeNo:T, ChequeDate:DT, Narration:M, Amount:C",
                      {Index(kKeyCols + ", Sno"), Index("AccountCode, DocumentDate"), Index("DocumentDate")}));
    // Item ledger lines are indexed by key plus Sno, by item then date, by date, and by store.
    t.push_back(Table("FaItemLedger",
                      kKey + ", Sno:I, ItemSno:I, DocumentDate:DT, ItemCode:T, StoreCode:T, Quantity:D, Rate:D"
                             ", Amount:C, EntryRate:D, EntryPer:D, EntryAmount:C, Narration:M, RefNo:T, RefDate:DT",
                      {Index(kKeyCols + ", Sno"), Index("ItemCode, DocumentDate"), Index("DocumentDate"),
                       Index("StoreCode")}));
    // Outstanding rows carry a second, R-prefixed document key, and its own index lets rows be
    // found by that document.
    t.push_back(Table("FaOSReg",
                      kKey + ", Sno:I, DocumentDate:DT, AccountCode:T, AccountSno:I, BillNo:T, BillDate:DT"
                             ", CreditPeriod:I, Amount:C, PendingAmount:C, RDocumentYear:I, RBranchCode:T"
                             ", RDocumentType:T, RSeriesCode:T, RDocumentNo:T, RDocumentDate:DT"
                             ", AdjustedAmount:C, AdjustmentAmount:C",
                      {Index(kKeyCols + ", AccountCode, AccountSno"), Index("AccountCode, DocumentDate"),
                       Index("RDocumentYear, RBranchCode, RDocumentType, RSeriesCode, RDocumentNo"),
                       Index("DocumentDate")}));
    // GST lines per document, indexed the same way as ledger lines.
    t.push_back(Table("FaGSTRegister", kKey + ", Sno:I, GSTCode:T, TaxableAmount:C, GSTAmount:C",
                      {Index(kKeyCols + ", Sno")}));
    // Expense bills are unique per document and AccountSno.
    t.push_back(Table("FaExpenseBillRegister",
                      kKey + ", AccountSno:I, DocumentDate:DT, BillNo:T, BillDate:DT, Description:T, Quantity:D"
                             ", CreditPeriod:I, GSTSupplyType:T, GSTPlaceOfSupply:T, GSTeWayBillNo:T"
                             ", GSTTransactionID:T, Amount:C",
                      {Unique(kKeyCols + ", AccountSno")}));

    // Trade families: register and products; orders also carry a delivery schedule.
    t.push_back(Table("FaSalesInvoiceRegister", TradeRegisterColumns() + ", DeliveryTerms:T, PaymentTerms:T",
                      RegisterIndexes()));
    t.push_back(Table("FaSalesInvoiceProducts", TradeProductColumns(), ProductIndexes()));
    t.push_back(Table("FaPurchaseBillRegister", TradeRegisterColumns() + ", InspectionDate:DT", RegisterIndexes()));
    t.push_back(Table("FaPurchaseBillProducts", TradeProductColumns(), ProductIndexes()));
    t.push_back(Table("FaSaleNoteRegister", TradeRegisterColumns(), RegisterIndexes()));
    t.push_back(Table("FaSaleNoteProducts", TradeProductColumns(), ProductIndexes()));
    t.push_back(Table("FaGoodsInwardRegister", TradeRegisterColumns(), RegisterIndexes()));
    t.push_back(Table("FaGoodsInwardProducts", TradeProductColumns(), ProductIndexes()));
    t.push_back(Table("FaDeliveryChallanRegister", TradeRegisterColumns(), RegisterIndexes()));
    t.push_back(Table("FaDeliveryChallanProducts", TradeProductColumns(), ProductIndexes()));
    // Order lines add pending quantities and a cancelled flag to the common product columns.
    const std::string orderProducts =
        TradeProductColumns() + ", PendingQuantity:D, PendingQuantity1:D, Cancelled:Y";
    // Schedule rows name their order line by ItemCode and ItemSno under the document key, each
    // with its own DeliveryDate.
    const std::string schedule = kKey +
                                 ", ItemCode:T, ItemSno:I, Sno:I, DeliveryDate:DT, Quantity:D, PendingQuantity:D"
                                 ", PendingQuantity1:D";
    // One index list is shared by the sales and purchase schedule tables.
    std::vector<IndexDef> scheduleIndexes = {Index(kKeyCols + ", ItemCode, ItemSno"), Index("DeliveryDate")};
    // Sales and purchase orders share orderProducts and schedule; only sales orders add
    // CustomerPONo.
    t.push_back(Table("FaSalesOrderRegister", TradeRegisterColumns() + ", DeliverySchedule:Y, CustomerPONo:T",
                      RegisterIndexes()));
    t.push_back(Table("FaSalesOrderProducts", orderProducts, ProductIndexes()));
    t.push_back(Table("FaSalesOrderSchedule", schedule, scheduleIndexes));
    t.push_back(Table("FaPurchaseOrderRegister", TradeRegisterColumns() + ", DeliverySchedule:Y",
                      RegisterIndexes()));
    t.push_back(Table("FaPurchaseOrderProducts", orderProducts, ProductIndexes()));
    t.push_back(Table("FaPurchaseOrderSchedule", schedule, scheduleIndexes));

    // Production and issues.
    const std::string stockProducts =
        kKey + ", Sno:I, ItemSno:I, ItemCode:T, StoreCode:T, ItemType:T, Quantity:D, CostRate:D, CostAmount:C";
    // Production and issue registers are unique on the key and indexed by date; both end with the
    // transport columns and use stockProducts for their lines.
    t.push_back(Table("FaProductionRegister",
                      kKey + ", DocumentDate:DT, RefNo:T, RefDate:DT, Narration:M, ProductStoreCode:T, ProductCode:T"
                             ", ProductColorCode:T, ProductSizeCode:T, ProcessCode:T, BatchQuantity:D"
                             ", ProductQuantity:D, WODocumentYear:I, WOBranchCode:T, WODocumentType:T"
                             ", WOSeriesCode:T, WODocumentNo:T, DepartmentCode:T, MachineCode:T, EmployeeCode:T"
                             ", ShiftCode:T, ProductionStartDate:DT, ProductionStartTime:DT"
                             ", ProductionEndDate:DT, ProductionEndTime:DT, GSTTransactionID:T"
                             ", GSTTransactionType:T, BENo:T, BEDate:DT, PortCode:T, MaterialCost:C"
                             ", LabourRate:D, LabourHours:D, LabourCost:C, FactoryCost:C, AdminCost:C"
                             ", OtherCost:C, TotalCost:C, CostRate:D, CostAmount:C, BatchNo:T" +
                          TransportColumns(),
                      {Unique(kKeyCols), Index("DocumentDate")}));
    t.push_back(Table("FaProductionProducts", stockProducts, ProductIndexes()));
    t.push_back(Table("FaIssueRegister",
                      kKey + ", DocumentDate:DT, RefNo:T, RefDate:DT, Narration:M, IssueStoreCode:T"
                             ", ReceiveStoreCode:T, ProductCode:T, ProductColorCode:T, ProductSizeCode:T"
                             ", ProcessCode:T, DepartmentCode:T, GSTTransactionID:T, GSTTransactionType:T"
                             ", BENo:T, BEDate:DT, PortCode:T" +
                          TransportColumns(),
                      {Unique(kKeyCols), Index("DocumentDate")}));
    t.push_back(Table("FaIssueProducts", stockProducts, ProductIndexes()));
    return t;
}

// RequestID has type N, which TypeOf maps to Counter, so it becomes SQLite's auto-incrementing row
// number.
TableDef LogDataTable() {
    return Table("LogData",
                 "RequestID:N, RequestDateTime:DT, Action:T, MobileNo:T, UserID:T, FolderName:T, IPAddress:T"
                 ", RequestJSON:M, ResponseDateTime:DT, ResponseJSON:M",
                 {Index("RequestDateTime")});
}

// One text column and no indexes.
TableDef FolderLocationsTable() { return Table("FolderLocations", "Location:T"); }

// Returns the first table with the exact name, and throws out_of_range naming the table when none
// matches.
const TableDef& FindTable(const std::vector<TableDef>& tables, const std::string& name) {
    for (const TableDef& t : tables)
        if (t.name == name) return t;
    throw std::out_of_range("no table " + name);
}

// Names are bracket-quoted so they are used as written. Example: a Text column Name gives "[Name]
// TEXT COLLATE " followed by db::kTextCollation, while a Double column Rate gives "[Rate] DOUBLE"
// with no collation.
std::string CreateTableSql(const TableDef& table) {
    std::string sql = "CREATE TABLE [" + table.name + "] (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& c = table.columns[i];
        if (i) sql += ", ";
        // An auto number is SQLite's own row number, which the database layer reads as COUNTER.
        if (c.type == JetType::Counter) sql += "[" + c.name + "] INTEGER PRIMARY KEY AUTOINCREMENT";
        else sql += "[" + c.name + "] " + JetTypeName(c.type);
        // Counter columns are not text, so the primary key never gets the collation.
        if (IsTextType(c.type)) sql += std::string(" COLLATE ") + db::kTextCollation;
    }
    return sql + ")";
}

// Builds one statement per index, numbering them from 1 within the table. The second index of
// FaStoreMaster becomes "CREATE INDEX [FaStoreMaster_ix2] ON [FaStoreMaster] ([StoreName])". A
// table with no indexes gives an empty list.
std::vector<std::string> CreateIndexSql(const TableDef& table) {
    std::vector<std::string> out;
    int n = 0;
    for (const IndexDef& ix : table.indexes) {
        std::string sql = std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX [" + table.name + "_ix" +
                          std::to_string(++n) + "] ON [" + table.name + "] (";
        // Column names are bracket-quoted and comma-separated, in index order.
        for (size_t i = 0; i < ix.columns.size(); ++i) sql += (i ? ", [" : "[") + ix.columns[i] + "]";
        out.push_back(sql + ")");
    }
    return out;
}

}  // namespace orv::demo
