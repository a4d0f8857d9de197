/*
 * Start-up checks: whether the program runs from its expected install folder, and a lock file that
 * keeps a second copy of the same program from running.
 */
#include "ProgramGuard.h"

#include <QDir>
#include <QLockFile>
#include <QStringList>

namespace orv {

ProgramGuard::ProgramGuard() = default;
ProgramGuard::~ProgramGuard() = default;

bool ProgramGuard::IsInstallFolder(const QString& programFolder) {
    QString p = programFolder;
    p.replace('\\', '/');
    while (p.endsWith('/')) p.chop(1);
    // Trailing and doubled separators drop out, so "C:\a\b\" yields C:, a, b; the last two parts
    // are compared.
    const QStringList parts = p.split('/', Qt::SkipEmptyParts);
    if (parts.size() < 2) return false;
    return parts[parts.size() - 2].compare("KESTROVALE", Qt::CaseInsensitive) == 0 &&
           parts.last().compare("OrvandelMobileClient", Qt::CaseInsensitive) == 0;
}

bool ProgramGuard::TryLockSingleInstance(const QString& programFolder, const QString& programName) {
    lock_ = std::make_unique<QLockFile>(QDir(programFolder).filePath(programName + ".lock"));
    lock_->setStaleLockTime(0);  // only a lock of a live process counts
    if (lock_->tryLock(0)) return true;
    // On failure the lock object is dropped, so lock_ holds one only while it is taken.
    lock_.reset();
    return false;
}

}  // namespace orv
