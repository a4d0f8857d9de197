#include "processor/clsClient.h"

#include "platform/RuntimeError.h"
#include "platform/db/ConnectionText.h"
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

const std::string& clsClient::DatabaseFile(const std::string& path, std::string& room, fs::FileIdentity& state) {
    // The path as written nearly always names the file: one look at it, and its folders are
    // looked up by letter case, which costs more, only when nothing lies there.
    const std::string& local = fs::LocalPath(path, room);
    state = fs::FileIdentity::Of(local);
    if (!state.Missing()) return local;
    std::string found = fs::PackagePath(path);
    if (found == local) return local;
    state = fs::FileIdentity::Of(found);
    room = std::move(found);
    return room;
}

void clsClient::OpenConnection(const std::string& path) {
    // The path comes from the company list or the request: found whatever its letter case.
    // The same file, unchanged, is not opened again for every request: the look that found it
    // tells the connection its state.
    // The mirror folder is handed to the opening itself: the connection copies it only for an
    // Access file.
    static const std::string kDefaultMirrors;
    const std::string& mirrors = Setup ? Setup->MirrorFolder() : kDefaultMirrors;
    std::string room;
    fs::FileIdentity state;
    const std::string& file = DatabaseFile(path, room, state);
    // A path from the root is handed over as it stands: the connection takes it for a path
    // whatever it holds, as it would the Data Source of a connection text made for it.
    if (!file.empty() && file.front() == '/') cnnDatabase.OpenShared(file, mirrors, state);
    else cnnDatabase.OpenShared(db::JetConnectionText(file), mirrors, state);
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
