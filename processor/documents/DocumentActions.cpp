// The Document and Voucher actions: one frame, with the type list, builders and arrays
// of each action.
#include <cmath>

#include "platform/text/Trim.h"
#include "processor/GroupCodes.h"
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/clsClient.h"
#include "processor/documents/DocumentBuilders.h"
#include "processor/documents/DocumentTables.h"
#include "processor/documents/FieldValues.h"

namespace orv {

namespace {

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// DocumentYear's text as a whole number of the calendar's years; false for anything else
// (missing or empty, a fraction, a word, out of range).
bool ReadYear(const std::string& yearText, std::int16_t& year) {
    double value = 0;
    if (!ParseNumber(yearText, value)) return false;
    if (value != std::trunc(value) || value < kFirstYear || value > kLastYear) return false;
    year = static_cast<std::int16_t>(value);
    return true;
}

// What differs between the two actions.
struct Action {
    const char* types;  // the types whose arrays are filled
    bool (DocumentBuilders::*header)(JsonArray&);  // into "Document"
    const char* lines;  // the second array
    const char* linesData;  // " " lines " Data", of its progress line
    bool (DocumentBuilders::*lineBuilder)(JsonArray&);
    bool calculation;  // whether a "Calculation" member follows
};

// One frame for both actions.
std::string DocumentAnswer(clsClient& client, const JsonObject& request, const Action& action) {
    DocumentKey key;
    const std::string yearText = request.StringOf("DocumentYear");
    key.BranchCode = request.StringOf("BranchCode");
    const std::string typeText = request.StringOf("DocumentType");
    key.SeriesCode = request.StringOf("SeriesCode");
    key.DocumentNo = request.StringOf("DocumentNo");
    // The label names what was asked, as it was asked.
    key.Label = "Document No. " + yearText + key.BranchCode + typeText + key.SeriesCode + key.DocumentNo;
    key.DocumentType = NormalizeCode(typeText);
    const bool validYear = ReadYear(yearText, key.DocumentYear);

    // A builder's result: False ends the action; its message is made only then.
    auto got = [&key](bool ok, std::string_view part) {
        if (!ok) HandlerSkeleton::Require(false, "Unable to get " + key.Label + " " + std::string(part) + " Data.");
    };
    return RunHandler(client, request, Headline("Error while getting ", key.Label, ""), [&](HandlerSkeleton& h) {
        if (!validYear)
            HandlerSkeleton::Require(false, "Document Year must be a whole number from " + std::to_string(kFirstYear) +
                                                " to " + std::to_string(kLastYear) + ".");
        DocumentBuilders builders(h, key);
        h.Begin(LogLine{" Getting ", key.Label});
        if (!h.User.IsSupervisor) {
            h.Log(" Checking User Option Rights");
            HandlerSkeleton::Require(builders.CheckUserOptionRight(h.UserID, key.DocumentType),
                                     "User doesn't have right to access this option.");
        }
        h.StartHeader();
        const bool listed = IsCodeIn(key.DocumentType, action.types);
        h.Log(" Adding Document Data Array to JSON");
        JsonArray document = h.Answer.AppendArray("Document");
        if (listed) {
            h.Log(LogLine{" Getting ", key.Label, " Document Data"});
            got((builders.*action.header)(document), "Document");
        }
        const std::string lines = action.lines;
        JsonArray second = h.Answer.AppendArray(lines);
        if (listed) {
            h.Log(LogLine{" Getting ", key.Label, action.linesData});
            got((builders.*action.lineBuilder)(second), lines);
        }
        if (action.calculation) {
            if (IsCodeIn(key.DocumentType, doctypes::kCalculation)) {
                JsonArray calculation = h.Answer.AppendArray("Calculation");
                h.Log(LogLine{" Getting ", key.Label, " Calculation Data"});
                got(builders.AddCalculationRows(calculation), "Calculation");
            } else {
                AppendEmpty(h.Answer, "Calculation");
            }
        }
        return h.Finish(LogLine{" Returning ", key.Label, " from JSON Object to Text"});
    });
}

}  // namespace

std::string GetDocument(clsClient& client, const JsonObject& request) {
    static const Action document{doctypes::kDocuments, &DocumentBuilders::AddDocumentHeaderRows, "Products",
                                 " Products Data", &DocumentBuilders::AddProductRows, true};
    return DocumentAnswer(client, request, document);
}

std::string GetVoucher(clsClient& client, const JsonObject& request) {
    static const Action voucher{doctypes::kVouchers, &DocumentBuilders::AddVoucherHeaderRows, "Accounts",
                                " Accounts Data", &DocumentBuilders::AddVoucherAccountRows, false};
    return DocumentAnswer(client, request, voucher);
}

}  // namespace orv
