#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/RuntimeError.h"

namespace orv::db {

// How an import ended, when it did not write its copy.
struct ImportFailure {
    RuntimeError error;
    // The reader's own verdict on the file's bytes (its message, or its crash on them): the
    // same file gives the same answer. Otherwise (time limit, memory bound, a signal from
    // outside, the program lost, not started or gone without a word) another try may go through.
    bool fileVerdict = true;
    std::string why;   // for the run log when it is not the file's verdict
    std::string what;  // what happened, for the phone, when it is not the file's verdict
};

// One run of the import program (orvandel-import) on an Access file: a program image of its
// own, started with posix_spawn, never a fork of this process, since a fork of a process with
// other threads keeps the locks they held (SQLite's, the allocator's) held for ever. The
// program runs at a lower priority than its caller and is ended when it runs past its time
// limit or its memory bound. The caller watches Descriptor (a poll, or its event loop), calls
// Read when it is readable and CheckBounds now and then, and Finish once Read says the program
// is done (MirrorImport does all of it).
class ImportProcess {
public:
    // Starts the import of source (size bytes) into a new SQLite file at target. Throws a
    // RuntimeError saying so when the program is missing or cannot be started.
    ImportProcess(const std::string& source, const std::string& target, std::uintmax_t size);
    // A program still running is ended and waited for.
    ~ImportProcess();
    ImportProcess(const ImportProcess&) = delete;
    ImportProcess& operator=(const ImportProcess&) = delete;

    // Readable when the program has written its error or has ended.
    int Descriptor() const { return fd_; }
    // Takes what the program wrote; true once it has ended.
    bool Read();
    // Ends the program when it is past its time limit or memory bound.
    void CheckBounds();
    // Once Read gave true: how the program ended; nothing when it wrote the copy.
    std::optional<ImportFailure> Finish();

    // The failure of an import whose program could not be started (the constructor's error).
    static ImportFailure NotStarted(const RuntimeError& e);
    // The exit code with which the import program says it ran out of memory.
    static constexpr int kOutOfMemory = 3;

    // The import program. Unset: "orvandel-import" in the running program's own folder, which
    // is where it is installed, beside the server and the viewer.
    static void SetProgram(const std::string& path);
    static std::string Program();

private:
    std::string source_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string message_;
    std::chrono::steady_clock::time_point deadline_;
    unsigned seconds_ = 0;
    std::string endedFor_;  // why we ended it, "" when we did not
};

}  // namespace orv::db
