#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/db/FileKind.h"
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
// program (ImportProcess, driven by MirrorImport) with a time and a memory limit, so that a
// damaged file can only fail the import, never the program. A failed import is remembered with
// the file's identity, size and time: until the file changes, opening it again gives the same
// error at once. A failure that is not the reader's verdict on the file (a bound reached, the
// program killed, missing or gone without a word) is remembered for a minute only: the error
// says what happened and when the file is read again, and a line for the run log says so too.
class AccessMirror {
public:
    // The path of an up-to-date mirror of accessPath in mirrorFolder, built when needed (waiting
    // here for the import). A file that changes while it is imported is imported again, a few
    // times; then the last complete copy serves, and a line for the run log says so. madeFor,
    // when given, receives the identity of the Access file that the mirror is a copy of.
    // Where a NoImportHere lives, nothing is imported: see there.
    static std::string Ensure(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder,
                              fs::FileIdentity* madeFor = nullptr);

    // While one lives on a thread, Ensure on that thread never imports (the server's event
    // loop, whose reads are watched by CompanyFileReads): a file without an up-to-date copy
    // is served from its newest complete copy, whatever state it was made for; without any,
    // its last failure is the answer, and without that either, an error saying it could not
    // be read now.
    class NoImportHere {
    public:
        NoImportHere();
        ~NoImportHere();
        NoImportHere(const NoImportHere&) = delete;
        NoImportHere& operator=(const NoImportHere&) = delete;
    };

    // For a caller that runs the import itself and does not wait for it (a MirrorImport of the
    // job, watched): the import that the file at path (a local path) needs before Ensure can
    // give its mirror at once. None when it is no Access file, is missing, has an up-to-date
    // mirror or a remembered failure (then opening it says so at once). Cheap when nothing is
    // needed: the copy's state is looked up, the file's kind once per state. identity: the
    // file's state, as the caller has just looked it up.
    static std::optional<MirrorJob> Needed(const std::string& path, const fs::FileIdentity& identity,
                                           const std::string& mirrorFolder);
    // Whether job's file has a complete copy, whatever state it was made for.
    static bool HasCopy(const MirrorJob& job);

    // Removes the temporary copies in folder that processes no longer running left (a crash, a
    // stop during an import): once per folder in a process, before its first import there.
    static void RemoveLeftovers(const std::string& folder);

    // Imports accessPath into a new SQLite file at target (in this process: the import program's
    // work).
    static void Build(const std::string& accessPath, const std::string& target);
    // Where lines for the run log go; owner tells whose sink to clear. No sink: lines are lost.
    static void SetLogSink(const void* owner, std::function<void(const std::string&)> sink);
    static void ClearLogSink(const void* owner);

private:
    friend class MirrorImport;
    static MirrorJob Prepare(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder);
    static void NameTemp(MirrorJob& job);
    // Ends one try of job (failure: how its import ended, none when it wrote the copy): the
    // copy stored, or the failure remembered (a failure that is not the file's verdict gets the
    // error that says what happened and when the file is read again). False when the file
    // changed meanwhile and job is set for another try.
    static bool Finish(MirrorJob& job, std::optional<ImportFailure>& failure);
    // Ensure under a NoImportHere, when job's file has no up-to-date copy.
    static std::string LastCopy(const MirrorJob& job, fs::FileIdentity* madeFor);
};

}  // namespace orv::db
