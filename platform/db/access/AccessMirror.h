#pragma once
#include <functional>
#include <string>

#include "platform/db/FileKind.h"
#include "platform/fs/Fs.h"

namespace orv::db {

// Keeps an SQLite copy (a mirror) of each Access file in a folder of our own, rebuilt when
// the Access file's identity, size or modification time changes. The import runs in a child
// process with a time and a memory limit, so that a damaged file can only fail the import,
// never the program. A failed import is remembered with the file's identity, size and time:
// until the file changes, opening it again gives the same error at once.
class AccessMirror {
public:
    // The path of an up-to-date mirror of accessPath in mirrorFolder, built when needed. A file
    // that changes while it is imported is imported again, a few times; then the last complete
    // copy serves, and a line for the run log says so. madeFor, when given, receives the
    // identity of the Access file that the mirror is a copy of.
    static std::string Ensure(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder,
                              fs::FileIdentity* madeFor = nullptr);
    // Imports accessPath into a new SQLite file at target (in this process).
    static void Build(const std::string& accessPath, const std::string& target);
    // Where lines for the run log go; owner tells whose sink to clear. No sink: lines are lost.
    static void SetLogSink(const void* owner, std::function<void(const std::string&)> sink);
    static void ClearLogSink(const void* owner);
};

}  // namespace orv::db
