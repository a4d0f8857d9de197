#include "processor/clsClient.h"

#include <map>
#include <new>

#include "platform/RuntimeError.h"
#include "platform/fs/Fs.h"
#include "platform/json/BuildJSONString.h"
#include "platform/text/Cp1252.h"
#include "processor/HandlerSkeleton.h"
#include "setup/clsSetup.h"

namespace orv {

namespace {
constexpr const char* CRLF = "\r\n";
}

clsClient::clsClient() = default;
clsClient::~clsClient() = default;

std::string clsClient::GetData(const JsonObject& pJSONObject) {
    const std::string action = pJSONObject.StringOf("Action");
    const std::string mobileNo = pJSONObject.StringOf("MobileNo");
    // The table's names in capitals, made once: the action is looked up in every request.
    static const std::map<std::string, const ActionEntry*> byKey = [] {
        std::map<std::string, const ActionEntry*> keys;
        for (const ActionEntry& entry : Actions()) keys.emplace(cp1252::UCase(entry.name), &entry);
        return keys;
    }();
    const auto found = byKey.find(cp1252::UCase(action));
    // A name whose handler is not part of this build yet is answered as an unknown one.
    if (found != byKey.end() && found->second->handler) return (this->*found->second->handler)(pJSONObject);
    return BuildJSONString({"Action", action, "MobileNo", mobileNo, "Status", 0, "Message", "Improper Action."});
}

void clsClient::OpenConnection(const std::string& path) {
    // The path comes from the company list or the request: found whatever its letter case.
    // The same file, unchanged, is not opened again for every request.
    cnnDatabase.OpenShared("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fs::PackagePath(path) + ";User ID=;Password=;");
}

void clsClient::CloseConnection() {
    if (cnnDatabase.State() == db::ObjectState::Open) cnnDatabase.Close();
}

void clsClient::CloseRecordset() {
    if (rsData.State() == db::ObjectState::Open) rsData.Close();
}

void clsClient::AppendLog(const std::string& text) const {
    if (Setup) Setup->AppendLog(text);
}

std::string clsClient::RunHandler(const JsonObject& request, const std::string& headline,
                                  const std::function<std::string(HandlerSkeleton&)>& body) {
    cErrorMessage.clear();
    HandlerSkeleton run(*this, request);
    bool pending = true;
    long number = 0;
    std::string description;
    try {
        std::string answer = body(run);
        CloseRecordset();  // a walk left unfinished keeps its file read-locked
        return answer;
    } catch (const StepFailure& f) {
        if (f.message) cErrorMessage = *f.message + CRLF + cErrorMessage;
        pending = false;
    } catch (const std::exception& e) {
        ErrorInfo info = DescribeError(e);
        number = info.number;
        description = std::move(info.description);
    }
    std::string message = FailureText(headline, number, description, pending);
    return BuildJSONString({"Action", run.Action, "MobileNo", run.MobileNo, "Status", 0, "Message", message});
}

std::string clsClient::FailureText(const std::string& headline, long errNumber, const std::string& errDescription,
                                   bool errPending) {
    CloseRecordset();
    CloseConnection();
    cErrorMessage = headline + CRLF + cErrorMessage;
    if (errPending) cErrorMessage += CRLF + ErrorNumberDash({errNumber, errDescription});
    return cErrorMessage;
}

bool clsClient::Trapped(const std::function<void()>& lookup) {
    try {
        lookup();
        CloseRecordset();
        return true;
    } catch (const std::exception& e) {
        CloseRecordset();
        cErrorMessage = NumberDash(DescribeError(e));
        return false;
    }
}

}  // namespace orv
