#include "processor/clsClient.h"

#include "platform/RuntimeError.h"
#include "platform/db/ConnectionText.h"
#include "platform/db/DbError.h"
#include "platform/fs/Fs.h"
#include "platform/json/BuildJSONString.h"
#include "platform/text/AsciiCase.h"
#include "setup/clsSetup.h"

namespace orv {

clsClient::clsClient() = default;
clsClient::~clsClient() = default;

std::string clsClient::GetData(const JsonObject& pJSONObject) {
    std::string spill;  // read where the request holds it: the handler reads it again
    const std::string_view action = pJSONObject.TextOf("Action", spill);
    // The names are ASCII letters: the code page's upper case matches one of them only where
    // the 7-bit letters do (anything else stays outside ASCII or becomes "?"), so the action
    // is compared without an upper-case copy.
    for (const ActionEntry& entry : Actions())
        if (SameAsciiNoCase(action, entry.name)) return entry.handler(*this, pJSONObject);
    return BuildJSONString(
        {"Action", action, "MobileNo", pJSONObject.StringOf("MobileNo"), "Status", 0, "Message", "Improper Action."});
}

std::string clsClient::DatabaseFile(const std::string& path, fs::FileIdentity& state) {
    std::string local = fs::LocalPath(path);
    state = fs::FileIdentity::Of(local);
    if (!state.Missing()) return local;
    std::string found = fs::PackagePath(path);
    if (found != local) state = fs::FileIdentity::Of(found);
    return found;
}

void clsClient::OpenConnection(const std::string& path) {
    // The path comes from the company list or the request: found whatever its letter case.
    // The same file, unchanged, is not opened again for every request.
    // The mirror folder is handed to the opening itself: the connection copies it only for an
    // Access file.
    static const std::string kDefaultMirrors;
    const std::string& mirrors = Setup ? Setup->MirrorFolder() : kDefaultMirrors;
    // A path from the root is handed over as it stands: the connection takes it for a path
    // whatever it holds, as it would the Data Source of a connection text made for it.
    auto open = [this, &mirrors](const std::string& file) {
        if (!file.empty() && file.front() == '/') cnnDatabase.OpenShared(file, mirrors);
        else cnnDatabase.OpenShared(db::JetConnectionText(file), mirrors);
    };
    // The path as written is tried first: looking its folders up by letter case costs more
    // than the open, and is needed only where nothing lies under the path as written.
    std::string room;
    const std::string& local = fs::LocalPath(path, room);
    try {
        open(local);
        return;
    } catch (const RuntimeError& e) {
        if (e.Number() != db::dberr::FileNotFound) throw;
        const std::string found = fs::PackagePath(path);
        if (found == local) throw;
        open(found);
    }
}

void clsClient::CloseConnection() {
    if (cnnDatabase.State() == db::ObjectState::Open) cnnDatabase.Close();
}

void clsClient::CloseRecordset() {
    if (rsData.State() == db::ObjectState::Open) rsData.Close();
}

void clsClient::AppendLog(std::string_view first, std::string_view second, std::string_view third) const {
    if (Setup) Setup->AppendLog(first, second, third);
}

bool clsClient::Logging() const { return Setup && !Setup->LogFilePathName().empty(); }

bool clsClient::TrapFailed(const std::exception& e) {
    CloseRecordset();
    cErrorMessage = NumberDash(DescribeError(e));
    return false;
}

}  // namespace orv
