#pragma once
#include <map>
#include <string>

namespace orv {

// The document types of the two actions, as comma-separated lists of whole codes.
namespace doctypes {
// Stock and trade documents: header and product lines.
constexpr const char* kDocuments = "INV,CMO,CDN,CCN,PUR,CPU,SCN,SDN,SNT,SAO,PUO,GIN,CLN,ISU,RET,PRE,EXC,SCR";
// The documents with calculation rows.
constexpr const char* kCalculation = "INV,CMO,CDN,CCN,PUR,CPU,SCN,SDN,SNT,SAO,PUO,GIN,CLN";
// Accounting vouchers.
constexpr const char* kVouchers = "BRE,BPA,CRE,CPA,PTY,EXP,JOV";
}  // namespace doctypes

// The table that keeps one kind of rows of a document type: "D" register, "P" products,
// "S" delivery schedule, "A" bill adjustments (kind compared exactly, upper case). ""
// for a type the package does not know; a kind other than "D" and "P" gives the
// schedule table for orders, FaOSReg for vouchers with "A", the products table otherwise.
std::string GetDocumentTableName(const std::string& documentType, const std::string& tableKind);

// The texts that make gives for the types of a list, each made once, when the first is asked:
// for a text that depends on the type alone, as a query's does up to its condition (a dozen
// joins' text is no small part of a document's cost). Another type's is made at each call.
class TypeTexts {
public:
    using Make = std::string (*)(const std::string& type);
    TypeTexts(const char* types, Make make);
    // The text made for type; another type's written into room.
    const std::string& operator()(const std::string& type, std::string& room) const;

private:
    Make make_;
    std::map<std::string, std::string> made_;
};

}  // namespace orv
