#pragma once
#include <string>

#include "platform/db/FileKind.h"

namespace orv::db {

// Keeps an SQLite copy (a mirror) of each Access file in a folder of our own, rebuilt when
// the Access file's size or modification time changes. The import runs in a child process,
// so that a damaged file can only fail the import, never the program.
class AccessMirror {
public:
    // The path of an up-to-date mirror of accessPath in mirrorFolder, built when needed.
    static std::string Ensure(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder);
    // Imports accessPath into a new SQLite file at target (in this process).
    static void Build(const std::string& accessPath, const std::string& target);
};

}  // namespace orv::db
