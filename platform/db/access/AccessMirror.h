#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/db/sqlite/FileKind.h"
#include "platform/fs/Fs.h"

namespace orv::db {

struct ImportFailure;

// One import of an Access file into its mirror: the file's state as the try began, and the
// names of the copy and of the temporary file it is written to ("" when the copy is there).
struct MirrorJob {
    std::string accessPath;  // as asked, for messages
    std::string source;      // the file's absolute path
    std::string folder, stem;
    fs::FileIdentity identity;
    std::string mirror, temp;
    int attempt = 1;
};

// Keeps an SQLite copy (a mirror) of each Access file in a folder of our own, rebuilt when
// the Access file's identity, size or modification time changes. The import runs in the import
// program (ImportProcess) with a time and a memory limit, so that a damaged file can only fail
// the import, never the program. A failed import is remembered with the file's identity, size
// and time: until the file changes, opening it again gives the same error at once. A failure
// that need not be the file's (a bound reached, the program killed or missing) is remembered
// for a minute only, with a line for the run log.
class AccessMirror {
public:
    // The path of an up-to-date mirror of accessPath in mirrorFolder, built when needed (waiting
    // here for the import). A file that changes while it is imported is imported again, a few
    // times; then the last complete copy serves, and a line for the run log says so. madeFor,
    // when given, receives the identity of the Access file that the mirror is a copy of.
    static std::string Ensure(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder,
                              fs::FileIdentity* madeFor = nullptr);

    // For a caller that runs the import itself and does not wait for it (ImportProcess on
    // job.source into job.temp): the import that the file at path (a local path) needs before
    // Ensure can give its mirror at once. None when it is no Access file, is missing, has an
    // up-to-date mirror or a remembered failure (then opening it says so at once). Cheap when
    // nothing is needed: the copy's state is looked up, the file's kind once per state.
    // identity: the file's state, as the caller has just looked it up.
    static std::optional<MirrorJob> Needed(const std::string& path, const fs::FileIdentity& identity,
                                           const std::string& mirrorFolder);
    // Ends one try of job (failure: how its import ended, none when it wrote the copy), as
    // Ensure does: the copy stored, or the failure remembered. False when the file changed
    // meanwhile and job is set for another try.
    static bool Finish(MirrorJob& job, const std::optional<ImportFailure>& failure);

    // Imports accessPath into a new SQLite file at target (in this process: the import program's
    // work). Returns a line for the run log about columns read as Null (MdbImporter), or "".
    static std::string Build(const std::string& accessPath, const std::string& target);
    // Hands a line to the run log (ImportProcess: the import program's line about its copy).
    static void Log(const std::string& line);
    // Where lines for the run log go; owner tells whose sink to clear. No sink: lines are lost.
    static void SetLogSink(const void* owner, std::function<void(const std::string&)> sink);
    static void ClearLogSink(const void* owner);

private:
    static MirrorJob Prepare(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder);
    static void NameTemp(MirrorJob& job);
};

}  // namespace orv::db
