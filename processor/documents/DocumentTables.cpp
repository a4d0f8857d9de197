/*
 * Maps a document type code and a row kind to the table holding those rows, and caches texts that
 * depend only on the type. kFamilies lists each group of type codes that share tables. On first
 * use, FamilyByType splits each family's comma list into a map from a single code to its family,
 * and GetDocumentTableName looks codes up in that map. TypeTexts builds a text for each listed
 * type in its constructor and calls make again for any type outside the list.
 */
#include "processor/documents/DocumentTables.h"

#include "platform/text/Split.h"

namespace orv {

namespace {

struct TableFamily {
    const char* types;
    const char* registerTable;
    const char* productsTable;
    const char* otherTable;  // any kind but "D" and "P"
    const char* adjustmentTable = nullptr;  // kind "A", when it differs
};

// The vouchers family takes its codes from doctypes::kVouchers, so all seven voucher codes resolve
// to the account ledger, and it is the only family that sets adjustmentTable.
const TableFamily kFamilies[] = {
    {"INV,CMO,CDN,CCN", "FaSalesInvoiceRegister", "FaSalesInvoiceProducts", "FaSalesInvoiceProducts"},
    {"PUR,CPU,SCN,SDN", "FaPurchaseBillRegister", "FaPurchaseBillProducts", "FaPurchaseBillProducts"},
    {"SNT", "FaSaleNoteRegister", "FaSaleNoteProducts", "FaSaleNoteProducts"},
    {"SAO", "FaSalesOrderRegister", "FaSalesOrderProducts", "FaSalesOrderSchedule"},
    {"PUO", "FaPurchaseOrderRegister", "FaPurchaseOrderProducts", "FaPurchaseOrderSchedule"},
    {"GIN", "FaGoodsInwardRegister", "FaGoodsInwardProducts", "FaGoodsInwardProducts"},
    {"CLN", "FaDeliveryChallanRegister", "FaDeliveryChallanProducts", "FaDeliveryChallanProducts"},
    {"ISU,RET", "FaIssueRegister", "FaIssueProducts", "FaIssueProducts"},
    {"PRE", "FaProductionRegister", "FaProductionProducts", "FaProductionProducts"},
    {"EXC,SCR", "FaItemLedger", "FaItemLedger", "FaItemLedger"},
    {doctypes::kVouchers, "FaAccountLedger", "FaAccountLedger", "FaAccountLedger", "FaOSReg"},
};

// The family of each type of the table, found by the type: a document asks for several tables.
const std::map<std::string, const TableFamily*, std::less<>>& FamilyByType() {
    // Filled once, on the first call, by a lambda run in the static's initializer; later calls
    // return the same map.
    static const auto byType = [] {
        std::map<std::string, const TableFamily*, std::less<>> families;
        for (const TableFamily& f : kFamilies)
            for (const std::string& type : SplitAt(f.types, ",")) families.emplace(type, &f);
        return families;
    }();
    return byType;
}

}  // namespace

std::string GetDocumentTableName(const std::string& documentType, const std::string& tableKind) {
    const auto& families = FamilyByType();
    const auto it = families.find(documentType);
    // An unknown type, the empty string included, gives an empty name.
    if (it == families.end()) return {};
    const TableFamily& f = *it->second;
    if (tableKind == "D") return f.registerTable;
    if (tableKind == "P") return f.productsTable;
    // Example: "JOV" with kind "A" gives FaOSReg, while "SAO" with kind "A" has no adjustment
    // table and falls through to FaSalesOrderSchedule.
    if (tableKind == "A" && f.adjustmentTable) return f.adjustmentTable;
    // Any other kind, lower-case "d" or "p" included, gets otherTable.
    return f.otherTable;
}

TypeTexts::TypeTexts(const char* types, Make make) : make_(make) {
    // Every listed type's text is built here, at construction, so make runs once per listed type
    // before any lookup.
    for (const std::string& type : SplitAt(types, ",")) made_.emplace(type, make(type));
}

// A listed type returns a reference into made_, valid while this object lives; any other type is
// made afresh into room, so the caller must keep room alive while it uses the result.
const std::string& TypeTexts::operator()(const std::string& type, std::string& room) const {
    const auto it = made_.find(type);
    if (it != made_.end()) return it->second;
    return room = make_(type);
}

}  // namespace orv
