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

const RowMembers kProductMembers{
    {"ItmCd", "ItemCode", As::Text},
    {"ItmNm", "ItemName", As::Text, IfNull::Empty},
    {"Qty", "Quantity", As::Number},
    {"Unit", "Unit", As::Text, IfNull::Empty},
    {"Rate", "Rate", As::Number},
    {"Amt", "Amount", As::Number},
};

const RowMembers kAccountMembers{
    {"ActCd", "AccountCode", As::Text},
    {"ActNm", "AccountName", As::Text, IfNull::Empty},
    {"Amt", "Amount", As::Number},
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

// The members of the lines of one kind, with their names quoted once for every document.
struct LineMembers {
    explicit LineMembers(const RowMembers& row) : members(row) {
        for (const RowMember& m : members) names.emplace_back(m.member);
    }
    RowMembers members;
    std::vector<JsonName> names;
};

// The members of one line of a document or voucher, with the columns of the open query they
// come from, found once; each line is written straight as text from the values in the row.
class LineWriter {
public:
    LineWriter(const LineMembers& line, const db::Recordset& records) : line_(line), records_(records) {
        for (const RowMember& m : line.members) columns_.push_back(records.FieldIndex(m.column));
    }
    // The line's members from the current record.
    void Write(JsonObjectWriter& line) const {
        for (size_t i = 0; i < columns_.size(); ++i)
            HandlerSkeleton::AppendMember(line, line_.names[i], line_.members[i], records_.FieldView(columns_[i]));
    }

private:
    const LineMembers& line_;
    const db::Recordset& records_;
    std::vector<int> columns_;
};

// The list a line carries (schedules, adjustments): the objects fill writes, none when the
// line has no list.
template <class Fill>
void AppendList(JsonObjectWriter& line, const JsonName& name, bool has, Fill&& fill) {
    std::string objects;
    if (has) fill(objects);
    line.AppendObjects(name, objects);
}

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
        const LineWriter members(kProductLine, rs);
        const int schedule = rs.FieldIndex("DeliverySchedule"), itemCode = rs.FieldIndex("ItemCode"),
                  itemSno = rs.FieldIndex("ItemSno");
        JsonObjectWriter line;
        std::string room;  // an item code that is not a stored text
        for (; !rs.Eof(); rs.MoveNext()) {
            members.Write(line);
            const Variant scheduled = rs.FieldValue(schedule);
            AppendList(line, kSchs, !scheduled.IsNull() && scheduled.ToBool(), [&](std::string& schs) {
                AddScheduleRows(ValueString(rs.FieldView(itemCode), room), rs.FieldValue(itemSno).ToInteger(), schs);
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
    // Its columns by their places: DeliveryDate, Quantity.
    if (scheduleQuery_.empty())
        scheduleQuery_ = KeyQuery(
            ReplaceParameters("SELECT Schedule.DeliveryDate, Schedule.Quantity FROM @pTableName AS Schedule ",
                              {"pTableName", GetDocumentTableName(key_.DocumentType, "S")}),
            "Schedule", "AND Schedule.ItemCode = '");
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
        std::string sql = "SELECT Ledger.AccountCode, Ledger.AccountSno, AccountMaster.AccountName, Ledger.Amount, "
                          "LEFT(Ledger.Narration, 250) AS Narration ";
        // Only these types settle bills; one sub-select per line tells whether it has any.
        if (IsCodeIn(key_.DocumentType, "BRE,BPA,CRE,CPA,JOV"))
            sql += ", IIF(IsNull((SELECT TOP 1 OSReg.DocumentNo FROM FaOSReg AS OSReg WHERE " +
                   KeyCondition("OSReg") +
                   "AND OSReg.AccountCode = Ledger.AccountCode AND OSReg.AccountSno = Ledger.AccountSno AND "
                   "OSReg.Amount < 0) ) = False, True, False) AS AdjustmentDetails ";
        else
            sql += ", False AS AdjustmentDetails ";
        sql += "FROM FaAccountLedger AS Ledger LEFT JOIN FaAccountMaster AS AccountMaster ON "
               "Ledger.AccountCode = AccountMaster.AccountCode ";
        sql = KeyQuery(sql, "Ledger", "ORDER BY Ledger.Sno ");
        Log({" Getting Records of Account Detail for ", key_.Label});
        db::Recordset& rs = Records();
        Open(rs, sql);
        Log({" Getting data of Account Detail for ", key_.Label, " to JSON "});
        static const JsonName kNarr("Narr"), kAdjs("Adjs");
        static const LineMembers kAccountLine(kAccountMembers);
        const LineWriter members(kAccountLine, rs);
        const int narration = rs.FieldIndex("Narration"), adjusted = rs.FieldIndex("AdjustmentDetails"),
                  accountCode = rs.FieldIndex("AccountCode"), accountSno = rs.FieldIndex("AccountSno");
        JsonObjectWriter line;
        std::string room;
        for (; !rs.Eof(); rs.MoveNext()) {
            members.Write(line);
            line.AppendString(kNarr, FieldValueText(rs.FieldView(narration), room));
            AppendList(line, kAdjs, rs.FieldValue(adjusted).ToBool(), [&](std::string& adjs) {
                AddAdjustmentRows(ValueString(rs.FieldView(accountCode), room), rs.FieldValue(accountSno).ToInteger(),
                                  adjs);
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
