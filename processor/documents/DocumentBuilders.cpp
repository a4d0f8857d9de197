// What the document and voucher readers share: the error trap, progress lines, the key
// condition and the option-right check.
#include "processor/documents/DocumentBuilders.h"

#include "platform/RuntimeError.h"
#include "platform/db/Database.h"
#include "processor/clsClient.h"
#include "setup/clsSetup.h"
#include "setup/TextHelpers.h"

namespace orv {

bool DocumentBuilders::Trapped(const std::function<void()>& build) {
    try {
        build();
        CloseRecords();
        return true;
    } catch (const std::exception& e) {
        CloseRecords();
        const ErrorInfo info = DescribeError(e);
        client_.cErrorMessage = std::to_string(info.number) + "-" + info.description;
        return false;
    }
}

void DocumentBuilders::Log(const std::string& step) const {
    if (client_.Setup) client_.Setup->AppendLog("Mobile No.", key_.MobileNo, step);
}

std::string DocumentBuilders::KeyCondition(const std::string& alias) const {
    return alias + ".DocumentYear = " + std::to_string(key_.DocumentYear) + " AND " + alias + ".BranchCode = '" +
           FixSQLQuote(key_.BranchCode) + "' AND " + alias + ".DocumentType = '" + FixSQLQuote(key_.DocumentType) +
           "' AND " + alias + ".SeriesCode = '" + FixSQLQuote(key_.SeriesCode) + "' AND " + alias +
           ".DocumentNo = '" + FixSQLQuote(key_.DocumentNo) + "' ";
}

db::Recordset& DocumentBuilders::Records() { return client_.rsData; }

void DocumentBuilders::CloseRecords() { client_.CloseRecordset(); }

void DocumentBuilders::Open(db::Recordset& records, const std::string& sql) { records.Open(sql, client_.cnnDatabase); }

bool DocumentBuilders::CheckUserOptionRight(const std::string& userId, const std::string& documentType) {
    RecordsClosed closed{*this};
    Open(Records(), "SELECT stdDocumentTypeMaster.OptionCode FROM stdDocumentTypeMaster "
                    "INNER JOIN stdUserOption ON stdDocumentTypeMaster.OptionCode = stdUserOption.OptionNumber "
                    "WHERE stdUserOption.UserID = '" + FixSQLQuote(userId) +
                        "' AND stdDocumentTypeMaster.DocumentType = '" + FixSQLQuote(documentType) + "' ");
    return !Records().Eof();
}

}  // namespace orv
