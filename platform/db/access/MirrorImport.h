#pragma once
#include <memory>
#include <optional>
#include <string>

#include "AccessMirror.h"
#include "platform/RuntimeError.h"

namespace orv::db {

class ImportProcess;
struct ImportFailure;

// One read of an Access file into its mirror, from its start to its end, for every caller:
// the import program run on the file, and run again when the file changed while it was read
// (a few times at most, then the last complete copy is kept). A caller that may wait runs it
// here (Run); the server's event loop watches it (Start, then OnReadable whenever Descriptor is
// readable and CheckBounds now and then) and answers everyone else meanwhile.
//
// Imports at once are few (Slots): each read holds a slot for as long as it lives. A watched
// read starts only when a slot is free (SlotFree); a read that is waited for takes one
// whatever the count, since its caller cannot wait for the others to end.
//
// The temporary copy goes when the read ends, whatever the end (stored, failed, or the read
// dropped with its program still running).
class MirrorImport {
public:
    explicit MirrorImport(MirrorJob job);
    ~MirrorImport();
    MirrorImport(const MirrorImport&) = delete;
    MirrorImport& operator=(const MirrorImport&) = delete;

    // The whole read here: the mirror's path (madeFor: the state of the file it is a copy of);
    // throws the read's failure.
    std::string Run(fs::FileIdentity* madeFor = nullptr);

    // Starts the read: true when a program runs; false when the read is over at once (its
    // program could not be started).
    bool Start();
    // The descriptor to watch, readable when the program under way has something to say or
    // has ended; a new one after a try that the file's change made void. -1 once over.
    int Descriptor() const;
    // Takes what the program wrote; when it has ended, ends its try (the copy stored, the
    // failure remembered, or the next try started). True once the read is over.
    bool OnReadable();
    // Ends a program that is past its time limit or memory bound.
    void CheckBounds();
    bool Over() const { return over_; }
    // Once over: the failure, none when the copy was stored.
    const std::optional<RuntimeError>& Failure() const { return failure_; }
    const MirrorJob& Job() const { return job_; }

    // How many imports run at once: the cores this process may use, less one, at least one.
    static int Slots();
    static bool SlotFree();
    static int Running();

private:
    // Starts tries until a program runs or the read is over.
    bool Try();
    // Ends the try under way (failure: how its program ended); true when the read is over.
    bool EndTry(std::optional<ImportFailure> failure);

    MirrorJob job_;
    std::unique_ptr<ImportProcess> process_;
    bool over_ = false;
    std::optional<RuntimeError> failure_;
};

}  // namespace orv::db
