#include <cstdlib>
#include <filesystem>
#include <string>

#include "Database.h"
#include "DbError.h"
#include "platform/RuntimeError.h"

namespace orv::db {

namespace {

std::string& MirrorFolderSetting() {
    static std::string folder;
    return folder;
}

}  // namespace

void Connection::SetMirrorFolder(const std::string& folder) { MirrorFolderSetting() = folder; }

std::string Connection::MirrorFolder() {
    const std::string& set = MirrorFolderSetting();
    if (!set.empty()) return set;
    std::error_code ec;
    const auto temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        const char* named = std::getenv("TMPDIR");
        throw RuntimeError(dberr::CannotOpenFile, "Cannot create the folder for database copies: the temporary folder '" +
                                                      std::string(named ? named : "") + "' does not exist.");
    }
    return (temp / "orvandel-mirrors").string();
}

}  // namespace orv::db
