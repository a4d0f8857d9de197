#pragma once
#include <memory>

#include <QString>

class QLockFile;

namespace orv {

// Start-up checks both programs share.
class ProgramGuard {
public:
    // True when the last two folders of the program's folder are KESTROVALE/OrvandelMobileClient,
    // ignoring case and either separator.
    static bool IsInstallFolder(const QString& programFolder);

    // Holds a lock file in the program folder while the program runs; false when another
    // instance of the same program holds it (a stale lock of a dead process is taken over).
    bool TryLockSingleInstance(const QString& programFolder, const QString& programName);

    ProgramGuard();
    ~ProgramGuard();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace orv
