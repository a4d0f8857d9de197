// The calculation rows of a trade document: one row per applicable line of the calculation
// definition of its kind, amounts from the register row, GST as one document-level row or
// one row per rate.
#include "platform/db/Database.h"
#include "platform/json/BuildJSONString.h"
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/documents/DocumentBuilders.h"
#include "processor/documents/DocumentTables.h"
#include "processor/documents/FieldValues.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

constexpr std::string_view kGSTNickNames = "GSTAmount,SGSTAmount";

std::string Numbered(const char* prefix) {
    std::string out;
    for (int i = 1; i <= 20; ++i) out += std::string(i > 1 ? ", " : "") + "Register." + prefix + std::to_string(i);
    return out;
}

// Room for a GST rate query, so that its text is written once.
constexpr size_t kGSTQueryRoom = 1024;

const std::string kRegisterColumns =
    "Register.NetAmount, Register.DiscPercentage, Register.DiscountAmount, Register.GSTCode, "
    "IIF(IsNull(GSTMaster.GSTDescription), '', GSTMaster.GSTDescription) AS GSTDescription, "
    "IIF(IsNull(GSTMaster.GSTPercentage), 0, GSTMaster.GSTPercentage) AS GSTPercentage, Register.GSTAmount, "
    "Register.SGSTCode, IIF(IsNull(SGSTMaster.GSTDescription), '', SGSTMaster.GSTDescription) AS SGSTDescription, "
    "IIF(IsNull(SGSTMaster.GSTPercentage), 0, SGSTMaster.GSTPercentage) AS SGSTPercentage, Register.SGSTAmount, "
    "Register.GSTCessPercentage, Register.GSTCessAmount, Register.SGSTCessPercentage, Register.SGSTCessAmount, " +
    Numbered("Amount") + ", Register.GrossAmount, " + Numbered("Percentage") + " ";

// The register query's columns by their places in kRegisterColumns: every calculation line
// reads one or two of them, and a place costs nothing to find.
enum RegisterColumn {
    kNetAmount, kDiscPercentage, kDiscountAmount, kGSTCode, kGSTDescription, kGSTPercentage, kGSTAmount,
    kSGSTCode, kSGSTDescription, kSGSTPercentage, kSGSTAmount, kGSTCessPercentage, kGSTCessAmount,
    kSGSTCessPercentage, kSGSTCessAmount, kAmount1, kGrossAmount = kAmount1 + 20, kPercentage1,
    kNone = -1
};

std::string SetupDocumentType(const std::string& type) {
    if (IsCodeIn(type, "INV,CMO,CDN,CCN,SAO,CLN")) return "INV";
    if (IsCodeIn(type, "PUR,CPU,SCN,SDN,PUO,GIN")) return "PUR";
    if (type == "SNT") return "SNT";
    return {};
}

// The calculation lines that apply to a type's kind, in their order; its columns as
// DefinitionColumn places them.
enum DefinitionColumn { kDescription, kNickName, kAmountNo, kItemWiseGST };
std::string DefinitionQueryText(const std::string& type) {
    return "SELECT Calculation.Description, Calculation.NickName, Calculation.AmountNo, Calculation.ItemWiseGST "
           "FROM FaCalculationDef AS Calculation WHERE Calculation.SetupDocumentType = '" +
           FixSQLQuote(SetupDocumentType(type)) +
           "' AND Calculation.ApplicableWhenGST = True AND "
           "Calculation.NickName NOT IN ('ExciseAmount','CessAmount','TaxAmount') ORDER BY Calculation.Sno ";
}

// The register's amounts of a type up to the query's condition, the register's name put in.
std::string RegisterQueryText(const std::string& type) {
    return ReplaceParameters("SELECT " + kRegisterColumns +
                                 "FROM (@pTableName AS Register LEFT JOIN FaGSTMaster AS GSTMaster ON "
                                 "Register.GSTCode = GSTMaster.GSTCode) LEFT JOIN FaGSTMaster AS SGSTMaster ON "
                                 "Register.SGSTCode = SGSTMaster.GSTCode ",
                             {"pTableName", GetDocumentTableName(type, "D")});
}

// One row while it is worked out; its texts in the rows they are read from.
struct CalculationRow {
    std::string_view Descr, NickName;
    float Perc = 0;
    double Amt = 0;
    bool Bold = true;
};

void AddRow(JsonArray& calculation, const CalculationRow& r) {
    if (r.Amt == 0 && !OccursIn(r.NickName, kGSTNickNames)) return;
    // Written as text, as the rows of the lists are: the same text as an object's emitted.
    static const JsonName kDescr("Descr"), kPerc("Perc"), kAmt("Amt"), kBold("Bold");
    JsonObjectWriter row;
    row.AppendString(kDescr, r.Descr);
    row.AppendNumber(kPerc, PercentageText(r.Perc));
    row.AppendNumber(kAmt, JsonNumberText(Variant(r.Amt)));
    row.AppendBool(kBold, r.Bold);
    calculation.AddWrittenObject(row);
}

}  // namespace

bool DocumentBuilders::AddCalculationRows(JsonArray& calculation) {
    return Trapped([&] {
        db::Recordset definitions;
        Log({" Getting Table Name for ", key_.Label});
        const std::string setupType = SetupDocumentType(key_.DocumentType);
        Log({" Generating SQL Query to Get Calculation Information of ", setupType});
        static const TypeTexts kDefinitionQuery(doctypes::kCalculation, DefinitionQueryText);
        Log({" Getting Records of Calculation Information for ", key_.DocumentType});
        std::string definitionRoom, registerRoom;  // the texts of a type outside the list
        Open(definitions, kDefinitionQuery(key_.DocumentType, definitionRoom));
        Log({" Generating SQL Query to Get Calculation Data of ", key_.Label});
        static const TypeTexts kRegisterQuery(doctypes::kCalculation, RegisterQueryText);
        const std::string registerSql = KeyQuery(kRegisterQuery(key_.DocumentType, registerRoom), "Register");
        Log({" Getting Records of Calculation Data for ", key_.Label});
        db::Recordset& reg = Records();
        Open(reg, registerSql);

        std::string descrRoom, nickRoom;  // the texts of values that are not stored texts
        for (; !definitions.Eof(); definitions.MoveNext()) {
            CalculationRow r;
            r.Descr = ValueString(definitions.FieldView(kDescription), descrRoom);
            r.NickName = ValueString(definitions.FieldView(kNickName), nickRoom);
            const std::int16_t amountNo = definitions.FieldValue(kAmountNo).ToInteger();
            const std::string_view nick = r.NickName;
            // Read only where a kind asks for it: a Null flag fails only those definitions.
            auto itemWise = [&] { return definitions.FieldValue(kItemWiseGST).ToBool(); };
            auto set = [&](int perc, int amt) {
                if (perc != kNone) r.Perc = reg.FieldValue(perc).ToSingle();
                r.Amt = reg.FieldValue(amt).ToDouble();
            };
            if (amountNo >= 1 && amountNo <= 20) {
                set(kPercentage1 + amountNo - 1, kAmount1 + amountNo - 1);
                r.Bold = false;
            } else if (amountNo != 0) {  // a number the register lacks fails as a read by its name
                const std::string n = std::to_string(amountNo);
                set(reg.FieldIndex("Percentage" + n), reg.FieldIndex("Amount" + n));
                r.Bold = false;
            } else if (nick == "NetAmount") {
                set(kNone, kNetAmount);
            } else if (nick == "DiscountAmount") {
                set(kDiscPercentage, kDiscountAmount);
            } else if (nick == "GSTAmount" && !itemWise()) {
                r.Descr = ValueString(reg.FieldView(kGSTDescription), descrRoom);
                set(kGSTPercentage, kGSTAmount);
            } else if (nick == "SGSTAmount" && !itemWise()) {
                r.Descr = ValueString(reg.FieldView(kSGSTDescription), descrRoom);
                set(kSGSTPercentage, kSGSTAmount);
            } else if (nick == "GSTCessAmount") {
                set(kGSTCessPercentage, kGSTCessAmount);
            } else if (nick == "SGSTCessAmount") {
                set(kSGSTCessPercentage, kSGSTCessAmount);
            } else if (OccursIn(nick, kGSTNickNames) && itemWise()) {
                AddGSTRateRows(nick, calculation);
                continue;
            } else if (nick == "GrossAmount") {
                set(kNone, kGrossAmount);
            } else {
                continue;
            }
            AddRow(calculation, r);
        }
        PassRest(reg);
    });
}

void DocumentBuilders::AddGSTRateRows(std::string_view nickName, JsonArray& calculation) {
    db::Recordset gst;  // the definitions and the register row stay open meanwhile
    Log({" Generating SQL Query to Get GST Data of ", key_.Label});
    const bool central = nickName == "GSTAmount";
    // Written once into one text, the key's conditions in place; its columns by their places.
    enum { description, percentage, amount };
    std::string sql;
    sql.reserve(kGSTQueryRoom);
    if (IsCodeIn(key_.DocumentType, "INV,CMO,CDN,CCN,PUR,CPU,SCN,SDN,SNT")) {
        sql.append("SELECT GSTMaster.GSTDescription, GSTMaster.GSTPercentage, GSTRegister.GSTAmount "
                   "FROM FaGSTRegister AS GSTRegister LEFT JOIN FaGSTMaster AS GSTMaster ON "
                   "GSTRegister.GSTCode = GSTMaster.GSTCode WHERE ");
        AppendKeyCondition(sql, "GSTRegister");
        sql.append("AND LEFT(GSTMaster.GSTCategory, 4) IN ")
            .append(central ? "('CGST','IGST')" : "('SGST','UGST')")
            .append(" ORDER BY GSTRegister.Sno ");
    } else {
        const std::string_view code = central ? "Products.GSTCode" : "Products.SGSTCode";
        const std::string_view sum = central ? "Products.GSTAmount" : "Products.SGSTAmount";
        sql.append("SELECT GSTMaster.GSTDescription, GSTMaster.GSTPercentage, Summary.GSTAmount FROM (SELECT ")
            .append(code)
            .append(" AS GSTCode, ROUND(SUM(")
            .append(sum)
            .append("), 2) AS GSTAmount FROM ")
            .append(GetDocumentTableName(key_.DocumentType, "P"))
            .append(" AS Products WHERE ");
        AppendKeyCondition(sql, "Products");
        sql.append("AND ").append(code).append(" <> '' GROUP BY ").append(code);
        sql.append(") AS Summary LEFT JOIN FaGSTMaster AS GSTMaster ON Summary.GSTCode = GSTMaster.GSTCode "
                   "ORDER BY GSTMaster.GSTPercentage ");
    }
    Log({" Getting Records of GST Data for ", key_.Label});
    Open(gst, sql);
    std::string room;  // a description that is not a stored text
    for (; !gst.Eof(); gst.MoveNext()) {
        CalculationRow r;
        r.NickName = nickName;
        r.Descr = ValueText(gst.FieldView(description), room);
        const Variant perc = gst.FieldValue(percentage);
        const Variant amt = gst.FieldValue(amount);
        r.Perc = perc.IsNull() ? 0.0f : perc.ToSingle();
        r.Amt = amt.IsNull() ? 0.0 : amt.ToDouble();
        AddRow(calculation, r);
    }
}

}  // namespace orv
