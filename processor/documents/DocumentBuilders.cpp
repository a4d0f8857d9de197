// What the document and voucher readers share: the key condition and the option-right check.
#include "processor/documents/DocumentBuilders.h"

#include "platform/db/Database.h"
#include "processor/HandlerSkeleton.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

DocumentBuilders::DocumentBuilders(HandlerSkeleton& skeleton, const DocumentKey& key)
    : skeleton_(skeleton), client_(skeleton.Client()), key_(key) {
    keyParts_ = {".DocumentYear = " + std::to_string(key_.DocumentYear) + " AND ",
                 ".BranchCode = '" + FixSQLQuote(key_.BranchCode) + "' AND ",
                 ".DocumentType = '" + FixSQLQuote(key_.DocumentType) + "' AND ",
                 ".SeriesCode = '" + FixSQLQuote(key_.SeriesCode) + "' AND ",
                 ".DocumentNo = '" + FixSQLQuote(key_.DocumentNo) + "' "};
}

void DocumentBuilders::Log(std::string_view step) const { skeleton_.Log(step); }

void DocumentBuilders::Log(const LogLine& step) const { skeleton_.Log(step); }

std::string DocumentBuilders::KeyCondition(const std::string& alias) const {
    std::string condition;
    condition.reserve(5 * alias.size() + 128);
    for (const std::string& part : keyParts_) condition.append(alias).append(part);
    return condition;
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
