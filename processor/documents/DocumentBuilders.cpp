// What the document and voucher readers share: the key condition and the option-right check.
#include "processor/documents/DocumentBuilders.h"

#include "platform/db/Database.h"
#include "processor/HandlerSkeleton.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// The terms of the key's condition: what follows the alias up to the value, and after it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kKeyTerms{{
    {".DocumentYear = ", " AND "},
    {".BranchCode = '", "' AND "},
    {".DocumentType = '", "' AND "},
    {".SeriesCode = '", "' AND "},
    {".DocumentNo = '", "' "},
}};

// Room for a key's condition after a query's head, so that the text is written once.
constexpr size_t kConditionRoom = 256;

}  // namespace

DocumentBuilders::DocumentBuilders(HandlerSkeleton& skeleton, const DocumentKey& key)
    : skeleton_(skeleton),
      client_(skeleton.Client()),
      key_(key),
      keyValues_{std::to_string(key.DocumentYear), FixSQLQuote(key.BranchCode), FixSQLQuote(key.DocumentType),
                 FixSQLQuote(key.SeriesCode), FixSQLQuote(key.DocumentNo)} {}

void DocumentBuilders::Log(std::string_view step) const { skeleton_.Log(step); }

void DocumentBuilders::Log(const LogLine& step) const { skeleton_.Log(step); }

void DocumentBuilders::AppendKeyCondition(std::string& sql, std::string_view alias) const {
    for (size_t i = 0; i < kKeyTerms.size(); ++i)
        sql.append(alias).append(kKeyTerms[i].first).append(keyValues_[i]).append(kKeyTerms[i].second);
}

std::string DocumentBuilders::KeyCondition(std::string_view alias) const {
    std::string condition;
    condition.reserve(kConditionRoom);
    AppendKeyCondition(condition, alias);
    return condition;
}

std::string DocumentBuilders::KeyQuery(std::string_view head, std::string_view alias, std::string_view tail) const {
    std::string sql;
    sql.reserve(head.size() + kConditionRoom + tail.size());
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
