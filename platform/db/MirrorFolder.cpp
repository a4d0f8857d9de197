/*
 * Works out the folder where database mirrors are kept, falling back to "orvandel-mirrors" under
 * the system temporary folder, and stores a connection's chosen folder.
 */
#include "MirrorFolder.h"

#include <cstdlib>
#include <filesystem>

#include "ConnectionImpl.h"
#include "DbError.h"
#include "platform/RuntimeError.h"

namespace orv::db {

void Connection::SetMirrorFolder(const std::string& folder) { impl_->mirrorFolder = folder; }

std::string MirrorFolder(const std::string& chosen) {
    if (!chosen.empty()) return chosen;
    std::error_code ec;
    const auto temp = std::filesystem::temp_directory_path(ec);
    // The message quotes TMPDIR's value; when that variable is unset, the quotes stand empty.
    if (ec) {
        const char* named = std::getenv("TMPDIR");
        throw RuntimeError(dberr::CannotOpenFile, "Cannot create the folder for database copies: the temporary folder '" +
                                                      std::string(named ? named : "") + "' does not exist.");
    }
    return (temp / "orvandel-mirrors").string();
}

}  // namespace orv::db
