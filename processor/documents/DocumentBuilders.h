#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"
#include "platform/json/Json.h"
#include "processor/clsClient.h"

namespace orv {

class HandlerSkeleton;
struct LogLine;
namespace db {
class Recordset;
}

// The five-part key of one document or voucher, as the action checked it (the type
// trimmed and upper-cased), with the label that names it in progress lines and messages.
struct DocumentKey {
    std::int16_t DocumentYear = 0;
    std::string BranchCode, DocumentType, SeriesCode, DocumentNo;
    std::string Label;
};

// A built-in header field: the column it reads (FieldName) and its Caption, with whether the
// name is plain ASCII (then a read by name compares it as ASCII).
struct HeaderField {
    std::string name;
    const char* caption;
    bool ascii;
};
using HeaderFields = std::vector<HeaderField>;

// The header fields of a document type, in order: the FieldName and Caption of each. The
// built-in ones are the package's own texts, the same list for every document of a type; the
// ones the users defined stay as stdFieldDef holds them until the header is written.
struct DocumentFields {
    const HeaderFields& BuiltIn() const { return known ? *known : own; }
    const HeaderFields* known = nullptr;  // the list of a type of the actions' lists
    HeaderFields own;  // else the list made for the type
    std::vector<std::pair<Variant, Variant>> defined;
};

// The readers of the Document and Voucher actions, on the request processor's connection.
// A builder returns False with the error's number-description in cErrorMessage (the
// processor's trap); the nested ones (schedules, adjustments, the user-defined fields) let
// errors pass to it.
class DocumentBuilders {
public:
    // The key outlives the builders.
    DocumentBuilders(HandlerSkeleton& skeleton, const DocumentKey& key);

    // Whether the user holds an option that the document type belongs to; errors pass on.
    bool CheckUserOptionRight(const std::string& userId, const std::string& documentType);

    // The type's header fields (documents/DocumentFieldList.cpp).
    DocumentFields BuildDocumentFieldList(const std::string& documentType);
    // The fields the users defined for the type's register.
    void AppendUserDefinedFields(DocumentFields& fields, const std::string& documentType);

    bool AddDocumentHeaderRows(JsonArray& data);
    bool AddVoucherHeaderRows(JsonArray& data);
    bool AddProductRows(JsonArray& products);
    bool AddCalculationRows(JsonArray& calculation);
    bool AddVoucherAccountRows(JsonArray& accounts);

private:
    // A line's list as the text of its objects, comma-separated.
    void AddScheduleRows(std::string_view itemCode, std::int16_t itemSno, std::string& schs);
    void AddAdjustmentRows(std::string_view accountCode, std::int16_t accountSno, std::string& adjs);
    // One caption/value pair per field of the list that the open query's record shows.
    void AddHeaderPairs(const DocumentFields& fields, JsonArray& data);
    void AddGSTRateRows(std::string_view nickName, JsonArray& calculation);

    // The processor's error trap (the builder called in place) and the skeleton's progress lines.
    template <class Build>
    bool Trapped(Build&& build);
    void Log(std::string_view step) const;
    void Log(const LogLine& step) const;
    // The key's condition on alias appended to sql: each key column of alias, " = " and the
    // key's value (year first, texts quoted), joined by AND.
    void AppendKeyCondition(std::string& sql, std::string_view alias) const;
    // A query of the document: head (its text up to the condition), "WHERE ", the key's
    // condition on alias and tail, written into one text.
    std::string KeyQuery(std::string_view head, std::string_view alias, std::string_view tail = {}) const;
    db::Recordset& Records();
    void CloseRecords();
    // Closes rsData when its scope ends, also when an error leaves it.
    struct RecordsClosed {
        DocumentBuilders& builders;
        ~RecordsClosed() { builders.CloseRecords(); }
    };
    // Closes the records of a line's list when its scope ends, also when an error leaves it.
    struct LineRecordsClosed {
        DocumentBuilders& builders;
        ~LineRecordsClosed() { builders.lineRecords_.Close(); }
    };
    void Open(db::Recordset& records, const std::string& sql);
    // Steps over the open query's rows after the current one without reading them: a query of
    // which only the first row is shown still runs whole, its rows as many as when every row
    // was read at the opening.
    static void PassRest(db::Recordset& records);

    HandlerSkeleton& skeleton_;
    clsClient& client_;
    const DocumentKey& key_;
    // What follows the alias in each term of the key's condition, the values quoted once: the terms
    // one after another, and where each ends.
    std::string keyTerms_;
    std::array<size_t, 5> termEnds_{};
    // The schedule and adjustment queries up to a line's own values: the same for every line
    // of the document, made at the first line that has a list; and the room of a line's query.
    std::string scheduleQuery_, adjustmentQuery_, lineQuery_;
    // The records of a line's list, one list at a time.
    db::Recordset lineRecords_;
};

template <class Build>
bool DocumentBuilders::Trapped(Build&& build) {
    return client_.Trapped(build);
}

}  // namespace orv
