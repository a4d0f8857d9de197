// What the document and voucher readers share: the key condition and the option-right check.
#include "processor/documents/DocumentBuilders.h"

#include "platform/db/Database.h"
#include "processor/HandlerSkeleton.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// Room for a key's condition after a query's head, so that the text is written once.
constexpr size_t kConditionRoom = 256;

}  // namespace

DocumentBuilders::DocumentBuilders(HandlerSkeleton& skeleton, const DocumentKey& key)
    : skeleton_(skeleton), client_(skeleton.Client()), key_(key) {
    // The terms one after another in one text, each ending where the next alias goes.
    keyTerms_.reserve(kConditionRoom);
    keyTerms_.append(".DocumentYear = ").append(std::to_string(key.DocumentYear)).append(" AND ");
    termEnds_[0] = keyTerms_.size();
    AppendFixedSQLQuote(keyTerms_.append(".BranchCode = '"), key.BranchCode).append("' AND ");
    termEnds_[1] = keyTerms_.size();
    AppendFixedSQLQuote(keyTerms_.append(".DocumentType = '"), key.DocumentType).append("' AND ");
    termEnds_[2] = keyTerms_.size();
    AppendFixedSQLQuote(keyTerms_.append(".SeriesCode = '"), key.SeriesCode).append("' AND ");
    termEnds_[3] = keyTerms_.size();
    AppendFixedSQLQuote(keyTerms_.append(".DocumentNo = '"), key.DocumentNo).append("' ");
    termEnds_[4] = keyTerms_.size();
}

void DocumentBuilders::Log(std::string_view step) const { skeleton_.Log(step); }

void DocumentBuilders::Log(const LogLine& step) const { skeleton_.Log(step); }

// Every query of a document has the condition, some twice: its size is known, so the pieces
// are copied into room made at once rather than appended one by one.
void DocumentBuilders::AppendKeyCondition(std::string& sql, std::string_view alias) const {
    size_t at = sql.size();
    sql.resize(at + keyTerms_.size() + termEnds_.size() * alias.size());
    size_t from = 0;
    for (const size_t end : termEnds_) {
        at += alias.copy(sql.data() + at, alias.size());
        at += keyTerms_.copy(sql.data() + at, end - from, from);
        from = end;
    }
}

std::string DocumentBuilders::KeyQuery(std::string_view head, std::string_view alias, std::string_view tail) const {
    std::string sql;
    sql.reserve(head.size() + 6 + keyTerms_.size() + 5 * alias.size() + tail.size());
    sql.append(head).append("WHERE ");
    AppendKeyCondition(sql, alias);
    sql.append(tail);
    return sql;
}

db::Recordset& DocumentBuilders::Records() { return client_.rsData; }

void DocumentBuilders::CloseRecords() { client_.CloseRecordset(); }

// Every query of a document is walked once from its first row to its last, and a header's
// register row is wide while only its listed fields are shown: the rows are read as the walk
// comes to them and only the columns asked for. Nothing writes to the company file meanwhile.
void DocumentBuilders::Open(db::Recordset& records, const std::string& sql) {
    records.OpenForward(sql, client_.cnnDatabase);
}

void DocumentBuilders::PassRest(db::Recordset& records) {
    while (!records.Eof()) records.MoveNext();
}

bool DocumentBuilders::CheckUserOptionRight(const std::string& userId, const std::string& documentType) {
    RecordsClosed closed{*this};
    // Read whole: a type may stand under more than one option.
    Records().Open("SELECT stdDocumentTypeMaster.OptionCode FROM stdDocumentTypeMaster "
                   "INNER JOIN stdUserOption ON stdDocumentTypeMaster.OptionCode = stdUserOption.OptionNumber "
                   "WHERE stdUserOption.UserID = '" + FixSQLQuote(userId) +
                       "' AND stdDocumentTypeMaster.DocumentType = '" + FixSQLQuote(documentType) + "' ",
                   client_.cnnDatabase);
    return !Records().Eof();
}

}  // namespace orv
