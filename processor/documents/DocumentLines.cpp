// The lines of a document (products with their delivery schedules) and of a voucher
// (account lines with their bill adjustments).
#include "platform/db/Database.h"
#include "platform/text/Trim.h"
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/clsClient.h"
#include "processor/documents/DocumentBuilders.h"
#include "processor/documents/DocumentTables.h"
#include "processor/documents/FieldValues.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// The columns of a document's products query by their places, as ProductQueryText names them.
enum ProductColumn { kItemCode, kItemSno, kItemName, kUnit, kQuantity, kRate, kAmount, kDeliverySchedule };
// The columns of a voucher's account lines query by their places, as AddVoucherAccountRows names them.
enum AccountColumn { kAccountCode, kAccountSno, kAccountName, kAccountAmount, kNarration, kAdjustmentDetails };

// A member of a line and the place of the column it comes from in the line's query.
struct LineMember {
    RowMember member;
    int column;
};
using LineMemberList = std::vector<LineMember>;

const LineMemberList kProductMembers{
    {{"ItmCd", "ItemCode", As::Text}, kItemCode},
    {{"ItmNm", "ItemName", As::Text, IfNull::Empty}, kItemName},
    {{"Qty", "Quantity", As::Number}, kQuantity},
    {{"Unit", "Unit", As::Text, IfNull::Empty}, kUnit},
    {{"Rate", "Rate", As::Number}, kRate},
    {{"Amt", "Amount", As::Number}, kAmount},
};

const LineMemberList kAccountMembers{
    {{"ActCd", "AccountCode", As::Text}, kAccountCode},
    {{"ActNm", "AccountName", As::Text, IfNull::Empty}, kAccountName},
    {{"Amt", "Amount", As::Number}, kAccountAmount},
};

// Quantity, rate and amount of a products table, by type group.
std::string LineColumns(const std::string& type) {
    if (IsCodeIn(type, "ISU,RET"))
        return "Products.Quantity, Products.CostRate AS Rate, Products.CostAmount AS Amount ";
    if (type == "PRE")
        return "Products.Quantity * IIF(Products.ItemType = 'C', -1, 1) AS Quantity, Products.CostRate AS Rate, "
               "Products.CostAmount * IIF(Products.ItemType = 'C', -1, 1) AS Amount ";
    if (IsCodeIn(type, "EXC,SCR"))
        return "ABS(Products.Quantity) AS Quantity, Products.Rate, ABS(Products.Amount) AS Amount ";
    return "Products.Quantity, Products.Rate, Products.Amount ";
}

// The members of the lines of one kind, with their names quoted once for every document; each
// line is written straight as text from the values in the row, read by their places.
class LineMembers {
public:
    explicit LineMembers(const LineMemberList& members) : members_(members) {
        for (const LineMember& m : members_) names_.emplace_back(m.member.member);
    }
    // The line's members from the current record.
    void Write(JsonObjectWriter& line, const db::Recordset& records) const {
        for (size_t i = 0; i < members_.size(); ++i)
            HandlerSkeleton::AppendMember(line, names_[i], members_[i].member, records.FieldView(members_[i].column));
    }

private:
    LineMemberList members_;
    std::vector<JsonName> names_;
};

// The list a line carries (schedules, adjustments): the objects fill writes into room (emptied
// first, its space kept from line to line), none when the line has no list.
template <class Fill>
void AppendList(JsonObjectWriter& line, const JsonName& name, bool has, std::string& room, Fill&& fill) {
    room.clear();
    if (has) fill(room);
    line.AppendObjects(name, room);
}

// Room for a voucher's account lines query, so that its text is written once.
constexpr size_t kAccountQueryRoom = 1024;

// A reference of a bill adjustment, trimmed; what an empty one stands for otherwise.
std::string_view Reference(const db::ColumnValue& value, std::string& room, const char* whenEmpty) {
    const std::string_view text = TrimView(ValueText(value, room));
    return text.empty() ? whenEmpty : text;
}

// The products query of a type up to its condition, the tables' names put in.
std::string ProductQueryText(const std::string& type) {
    std::string select =
        "SELECT Products.ItemCode, Products.ItemSno, ItemMaster.ItemName, ItemMaster.Unit, " + LineColumns(type);
    std::string source = "@pTableName AS Products LEFT JOIN FaItemMaster AS ItemMaster ON "
                         "Products.ItemCode = ItemMaster.ItemCode ";
    if (IsCodeIn(type, "SAO,PUO")) {
        select += ", Register.DeliverySchedule ";
        source = "(" + source + ") LEFT JOIN @pRegisterTable AS Register ON "
                 "Products.DocumentYear = Register.DocumentYear AND Products.BranchCode = Register.BranchCode AND "
                 "Products.DocumentType = Register.DocumentType AND Products.SeriesCode = Register.SeriesCode AND "
                 "Products.DocumentNo = Register.DocumentNo ";
    } else {
        select += ", False AS DeliverySchedule ";
    }
    return ReplaceParameters(select + "FROM " + source, {"pTableName", GetDocumentTableName(type, "P"),
                                                         "pRegisterTable", GetDocumentTableName(type, "D")});
}

// The schedule query of a type up to its condition, the schedule table's name put in; its
// columns by their places: DeliveryDate, Quantity.
std::string ScheduleQueryText(const std::string& type) {
    return ReplaceParameters("SELECT Schedule.DeliveryDate, Schedule.Quantity FROM @pTableName AS Schedule ",
                             {"pTableName", GetDocumentTableName(type, "S")});
}

}  // namespace

bool DocumentBuilders::AddProductRows(JsonArray& products) {
    return Trapped([&] {
        Log({" Getting Product & Register Table Name for ", key_.Label});
        Log({" Generating SQL Query to Get Products Detail of ", key_.Label});
        static const TypeTexts kProductQuery(doctypes::kDocuments, ProductQueryText);
        std::string made;  // the text of a type outside the list
        const std::string sql = KeyQuery(kProductQuery(key_.DocumentType, made), "Products", "ORDER BY Products.Sno ");
        Log({" Getting Records of Product Detail for ", key_.Label});
        db::Recordset& rs = Records();
        Open(rs, sql);
        Log({" Getting data of Product Detail for ", key_.Label, " to JSON "});
        static const JsonName kSchs("Schs");
        static const LineMembers kProductLine(kProductMembers);
        JsonObjectWriter line;
        std::string room, schedules;  // an item code that is not a stored text; a line's list
        for (; !rs.Eof(); rs.MoveNext()) {
            kProductLine.Write(line, rs);
            const Variant scheduled = rs.FieldValue(kDeliverySchedule);
            AppendList(line, kSchs, !scheduled.IsNull() && scheduled.ToBool(), schedules, [&](std::string& schs) {
                AddScheduleRows(ValueString(rs.FieldView(kItemCode), room), rs.FieldValue(kItemSno).ToInteger(), schs);
            });
            products.AddWrittenObject(line);
        }
    });
}

void DocumentBuilders::AddScheduleRows(std::string_view itemCode, std::int16_t itemSno, std::string& schs) {
    db::Recordset& schedule = lineRecords_;  // the product walk keeps rsData meanwhile
    const LineRecordsClosed closed{*this};
    const std::string sno = std::to_string(itemSno);
    // What the progress lines name, made only when they are written: a line of its own for
    // every scheduled line.
    std::string item;
    if (client_.Logging()) item = key_.Label + " Item Code " + std::string(itemCode) + " ItemSno " + sno;
    Log({" Getting Schedule Table Name for ", key_.Label});
    if (scheduleQuery_.empty()) {
        static const TypeTexts kScheduleQuery(doctypes::kDocuments, ScheduleQueryText);
        std::string made;  // the text of a type outside the list
        scheduleQuery_ = KeyQuery(kScheduleQuery(key_.DocumentType, made), "Schedule", "AND Schedule.ItemCode = '");
    }
    Log({" Generating SQL Query to Get Schedule Detail of ", item});
    lineQuery_.assign(scheduleQuery_);
    AppendFixedSQLQuote(lineQuery_, itemCode)
        .append("' AND Schedule.ItemSno = ")
        .append(sno)
        .append(" ORDER BY Schedule.DeliveryDate ");
    Log({" Getting Records of Schedule Detail for ", item});
    Open(schedule, lineQuery_);
    Log({" Getting data of Product Detail for ", item, " to JSON "});
    constexpr int date = 0, quantity = 1;
    static const JsonName kDlyDt("DlyDt"), kQty("Qty");
    static const RowMember kQuantity{"Qty", "Quantity", As::Number};
    JsonObjectWriter row;
    for (; !schedule.Eof(); schedule.MoveNext()) {
        row.AppendString(kDlyDt, FormatDateIso(DateOnly(schedule.FieldValue(date).ToDate())));
        HandlerSkeleton::AppendMember(row, kQty, kQuantity, schedule.FieldView(quantity));
        row.AppendObjectTo(schs);
    }
}

bool DocumentBuilders::AddVoucherAccountRows(JsonArray& accounts) {
    return Trapped([&] {
        Log({" Getting Product & Register Table Name for ", key_.Label});
        Log({" Generating SQL Query to Get Products Detail of ", key_.Label});
        // Written once into one text, the key's conditions in place. Its columns as AccountColumn
        // places them.
        std::string sql;
        sql.reserve(kAccountQueryRoom);
        sql.append("SELECT Ledger.AccountCode, Ledger.AccountSno, AccountMaster.AccountName, Ledger.Amount, "
                   "LEFT(Ledger.Narration, 250) AS Narration ");
        // Only these types settle bills; one sub-select per line tells whether it has any.
        if (IsCodeIn(key_.DocumentType, "BRE,BPA,CRE,CPA,JOV")) {
            sql.append(", IIF(IsNull((SELECT TOP 1 OSReg.DocumentNo FROM FaOSReg AS OSReg WHERE ");
            AppendKeyCondition(sql, "OSReg");
            sql.append("AND OSReg.AccountCode = Ledger.AccountCode AND OSReg.AccountSno = Ledger.AccountSno AND "
                       "OSReg.Amount < 0) ) = False, True, False) AS AdjustmentDetails ");
        } else {
            sql.append(", False AS AdjustmentDetails ");
        }
        sql.append("FROM FaAccountLedger AS Ledger LEFT JOIN FaAccountMaster AS AccountMaster ON "
                   "Ledger.AccountCode = AccountMaster.AccountCode WHERE ");
        AppendKeyCondition(sql, "Ledger");
        sql.append("ORDER BY Ledger.Sno ");
        Log({" Getting Records of Account Detail for ", key_.Label});
        db::Recordset& rs = Records();
        Open(rs, sql);
        Log({" Getting data of Account Detail for ", key_.Label, " to JSON "});
        static const JsonName kNarr("Narr"), kAdjs("Adjs");
        static const LineMembers kAccountLine(kAccountMembers);
        JsonObjectWriter line;
        std::string room, adjustments;  // a value's text where it is not a stored text; a line's list
        for (; !rs.Eof(); rs.MoveNext()) {
            kAccountLine.Write(line, rs);
            line.AppendString(kNarr, FieldValueText(rs.FieldView(kNarration), room));
            AppendList(line, kAdjs, rs.FieldValue(kAdjustmentDetails).ToBool(), adjustments, [&](std::string& adjs) {
                AddAdjustmentRows(ValueString(rs.FieldView(kAccountCode), room),
                                  rs.FieldValue(kAccountSno).ToInteger(), adjs);
            });
            accounts.AddWrittenObject(line);
        }
    });
}

void DocumentBuilders::AddAdjustmentRows(std::string_view accountCode, std::int16_t accountSno, std::string& adjs) {
    db::Recordset& adjustments = lineRecords_;  // the line walk keeps rsData meanwhile
    const LineRecordsClosed closed{*this};
    const std::string sno = std::to_string(accountSno);
    // What the progress lines name, made only when they are written.
    const bool logging = client_.Logging();
    Log({" Getting Adjustment Table Name for ", key_.Label});
    if (logging)
        Log({" Generating SQL Query to Get Adjustment Detail of ", key_.Label,
             " Account Code " + std::string(accountCode) + " Sno " + sno});
    // Its columns by their places, as it names them.
    enum { year, branch, type, series, number, bill, adjusted, adjustment };
    if (adjustmentQuery_.empty())
        adjustmentQuery_ = KeyQuery(
            "SELECT OSReg.RDocumentYear, OSReg.RBranchCode, OSReg.RDocumentType, OSReg.RSeriesCode, OSReg.RDocumentNo, "
            "OSReg.BillNo, OSReg.AdjustedAmount, OSReg.AdjustmentAmount FROM FaOSReg AS OSReg ",
            "OSReg", "AND OSReg.AccountCode = '");
    lineQuery_.assign(adjustmentQuery_);
    AppendFixedSQLQuote(lineQuery_, accountCode).append("' AND OSReg.AccountSno = ").append(sno).append(" ORDER BY OSReg.Sno ");
    std::string line;
    if (logging) line = key_.Label + " Account Code " + std::string(accountCode) + " AccountSno " + sno;
    Log({" Getting Records of Adjustment Detail for ", line});
    Open(adjustments, lineQuery_);
    Log({" Getting data of Account Detail for ", line, " to JSON "});
    static const JsonName kBrnCd("BrnCd"), kDocTy("DocTy"), kSerCd("SerCd"), kDocNo("DocNo"), kBilNo("BilNo"),
        kAdAmt("AdAmt"), kAtAmt("AtAmt");
    static const RowMember kAdjusted{"AdAmt", "AdjustedAmount", As::Number},
        kAdjustment{"AtAmt", "AdjustmentAmount", As::Number};
    JsonObjectWriter row;
    std::string room;  // a value's text where it is not a stored text, written at once
    for (; !adjustments.Eof(); adjustments.MoveNext()) {
        row.AppendString(kBrnCd, ValueString(adjustments.FieldView(branch), room));
        row.AppendString(kDocTy, Reference(adjustments.FieldView(type), room, "On"));
        row.AppendString(kSerCd, ValueString(adjustments.FieldView(series), room));
        row.AppendString(kDocNo, Reference(adjustments.FieldView(number), room, "Account"));
        row.AppendString(kBilNo, ValueText(adjustments.FieldView(bill), room));
        HandlerSkeleton::AppendMember(row, kAdAmt, kAdjusted, adjustments.FieldView(adjusted));
        HandlerSkeleton::AppendMember(row, kAtAmt, kAdjustment, adjustments.FieldView(adjustment));
        row.AppendObjectTo(adjs);
    }
}

}  // namespace orv
