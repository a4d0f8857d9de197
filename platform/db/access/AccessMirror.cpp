#include "AccessMirror.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include "ImportProcess.h"
#include "MdbImporter.h"
#include "MirrorImport.h"
#include "platform/db/DbError.h"
#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/fs/Fs.h"

namespace orv::db {

namespace fsys = std::filesystem;
using fs::FileIdentity;

namespace {

// An Access file too short to hold its first two pages was cut.
constexpr std::uintmax_t kJet3Page = 2048, kJet4Page = 4096;
// Imports of a file that keeps changing meanwhile, before the last copy serves as it is.
constexpr int kTries = 3;
constexpr std::size_t kMaxFailures = 64;
// A failure that need not be the file's (the import's time limit or memory bound, the program
// killed or not started) is tried again after this long.
constexpr auto kRetryAfter = std::chrono::seconds(60);
// Files whose kind is known, by path.
constexpr std::size_t kMaxKinds = 256;

std::string Hex(unsigned long long v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", v);
    return buf;
}

unsigned long long Fnv1a(const std::string& s) {
    unsigned long long h = 1469598103934665603ULL;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    return h;
}

[[noreturn]] void Damaged(const std::string& path) {
    throw RuntimeError(dberr::CannotOpen, "The Access file '" + path + "' is damaged and cannot be read.");
}

// Failed imports by the file's path, with the file's state then, and when the import is tried
// again: never while the file stays as it was, for the file's own verdicts.
struct Failure {
    FileIdentity identity;
    RuntimeError error;
    std::optional<std::chrono::steady_clock::time_point> retryAt;
};
std::mutex failuresMutex;
std::map<std::string, Failure> failures;

std::optional<RuntimeError> RememberedFailure(const std::string& path, const FileIdentity& now) {
    std::lock_guard lock(failuresMutex);
    auto it = failures.find(path);
    if (it == failures.end() || !(it->second.identity == now)) return std::nullopt;
    if (it->second.retryAt && std::chrono::steady_clock::now() >= *it->second.retryAt) return std::nullopt;
    return it->second.error;
}

void Remember(const std::string& path, const FileIdentity& identity, const RuntimeError& error,
              std::optional<std::chrono::steady_clock::time_point> retryAt = std::nullopt) {
    std::lock_guard lock(failuresMutex);
    if (failures.size() >= kMaxFailures && !failures.count(path)) failures.erase(failures.begin());
    failures.insert_or_assign(path, Failure{identity, error, retryAt});
}

void Forget(const std::string& path) {
    std::lock_guard lock(failuresMutex);
    failures.erase(path);
}

// The file's verdicts (damaged, encrypted) are remembered; failures of our own side (the
// copies' folder, the disk) are not.
bool IsVerdict(const RuntimeError& e) {
    return e.Number() == dberr::CannotOpen || e.Number() == dberr::NotValidPassword;
}

std::mutex kindsMutex;
std::map<std::string, std::pair<FileIdentity, FileKind>> kinds;

// The kind of the file at path in the state identity, read once per state.
FileKind KindOf(const std::string& path, const FileIdentity& identity) {
    {
        std::lock_guard lock(kindsMutex);
        const auto it = kinds.find(path);
        if (it != kinds.end() && it->second.first == identity) return it->second.second;
    }
    const FileKind kind = DetectFileKind(path);
    std::lock_guard lock(kindsMutex);
    if (kinds.size() >= kMaxKinds) kinds.clear();
    kinds.insert_or_assign(path, std::make_pair(identity, kind));
    return kind;
}

std::string ClockText(std::chrono::system_clock::time_point at, const char* format = "%Y-%m-%d %H:%M:%S") {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    ::localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &local);
    return buf;
}

// NoImportHere scopes on this thread.
thread_local int noImport = 0;

std::mutex sinkMutex;
const void* sinkOwner = nullptr;
std::function<void(const std::string&)> logSink;

void LogLine(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(sinkMutex);
        sink = logSink;
    }
    if (sink) sink(line);
}

// The mirror's name carries the source's path, identity, size and time: a changed file gets
// a new mirror.
fsys::path MirrorPath(const std::string& folder, const std::string& stem, const FileIdentity& identity) {
    return fsys::path(folder) / (stem + std::to_string(identity.size) + "-" +
                                 Hex(static_cast<unsigned long long>(identity.mtimeNs)) + "-" + Hex(identity.inode) +
                                 ".sqlite");
}

// The newest complete copy of the file whose copies' names begin with stem, and the state of
// the file it was made for (as its name gives it).
std::optional<std::pair<std::string, FileIdentity>> NewestCopy(const std::string& folder, const std::string& stem,
                                                               unsigned long long device) {
    std::optional<std::pair<std::string, FileIdentity>> newest;
    fsys::file_time_type newestTime{};
    std::error_code ec;
    fsys::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
        long long size = -1;
        unsigned long long mtime = 0, inode = 0;
        int used = 0;
        if (std::sscanf(name.c_str() + stem.size(), "%lld-%16llx-%16llx.sqlite%n", &size, &mtime, &inode, &used) != 3 ||
            name.size() != stem.size() + static_cast<std::size_t>(used))
            continue;  // a temporary copy, or no copy of ours
        std::error_code timeError;
        const fsys::file_time_type time = fsys::last_write_time(it->path(), timeError);
        if (timeError || (newest && time < newestTime)) continue;
        newestTime = time;
        newest.emplace(it->path().string(),
                       FileIdentity{device, inode, size, static_cast<long long>(mtime)});
    }
    return newest;
}

// Puts the finished copy in place and removes the earlier copies of the same file.
void Store(const fsys::path& temp, const fsys::path& mirror, const std::string& folder, const std::string& stem,
           const std::string& accessPath) {
    std::error_code ec;
    fsys::rename(temp, mirror, ec);
    if (ec) {
        fsys::remove(temp, ec);
        throw RuntimeError(dberr::CannotOpenFile, "Cannot store the copy of the Access file '" + accessPath + "'.");
    }
    fsys::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(stem, 0) == 0 && it->path() != mirror && name.find(".tmp") == std::string::npos) {
            std::error_code ignored;
            fsys::remove(it->path(), ignored);
        }
    }
}

}  // namespace

void AccessMirror::Build(const std::string& accessPath, const std::string& target) {
    const auto unwritable = [&] {
        return RuntimeError(dberr::CannotOpenFile, "Cannot write the copy of the Access file '" + accessPath +
                                                       "' in the folder for database copies '" +
                                                       fsys::path(target).parent_path().string() + "'.");
    };
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(nullptr, sqlite3_close);
    // The copy is begun once the Access file is open: its state from then on is what is copied.
    const auto open = [&] {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        guard.reset(db);
        if (rc != SQLITE_OK) throw unwritable();
        RegisterSqliteExtensions(db);
        sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        return db;
    };
    try {
        MdbImporter::Import(accessPath, open);
    } catch (const RuntimeError& e) {
        if (e.Number() == dberr::CannotOpenFile || e.Number() == dberr::ReadOnly) throw unwritable();
        throw;
    }
}

MirrorJob AccessMirror::Prepare(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder) {
    std::error_code ec;
    fsys::path absolute = fsys::absolute(accessPath, ec);
    MirrorJob job;
    job.accessPath = accessPath;
    job.source = ec ? accessPath : absolute.string();
    job.identity = FileIdentity::Of(job.source);
    if (job.identity.Missing()) throw RuntimeError(dberr::FileNotFound, "Could not find file '" + accessPath + "'.");
    const long long page = static_cast<long long>(kind == FileKind::Jet3 ? kJet3Page : kJet4Page);
    if (job.identity.size < 2 * page) Damaged(accessPath);
    if (auto failed = RememberedFailure(job.source, job.identity)) throw *failed;
    job.stem = fsys::path(job.source).stem().string() + "-" + Hex(Fnv1a(job.source)) + "-";
    job.folder = mirrorFolder;
    // Looked at before the folder is made: an up-to-date copy is the common case.
    job.mirror = MirrorPath(mirrorFolder, job.stem, job.identity).string();
    if (fsys::exists(job.mirror, ec)) return job;
    fsys::create_directories(mirrorFolder, ec);
    if (ec || !fsys::is_directory(mirrorFolder, ec))
        throw RuntimeError(dberr::CannotOpenFile, "Cannot create the folder for database copies '" + mirrorFolder + "'.");
    RemoveLeftovers(mirrorFolder);
    NameTemp(job);
    return job;
}

void AccessMirror::RemoveLeftovers(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> done;
    std::lock_guard lock(mutex);
    if (done.size() >= kMaxKinds) done.clear();
    if (!done.insert(folder).second) return;
    const std::string mark = ".sqlite.tmp";
    std::error_code ec;
    fsys::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t at = name.rfind(mark);
        if (at == std::string::npos) continue;
        char* after = nullptr;
        const long pid = std::strtol(name.c_str() + at + mark.size(), &after, 10);
        if (pid <= 0 || *after != '-' || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its maker still runs
        std::error_code ignored;
        fsys::remove(it->path(), ignored);
    }
}

void AccessMirror::NameTemp(MirrorJob& job) {
    // Several imports of one file may run at once (one waited for, one watched): each has its own.
    static std::atomic<unsigned> imports{0};
    job.mirror = MirrorPath(job.folder, job.stem, job.identity).string();
    job.temp = job.mirror + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++imports);
    std::error_code ec;
    fsys::remove(job.temp, ec);
}

std::string AccessMirror::Ensure(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder,
                                 FileIdentity* madeFor) {
    MirrorJob job = Prepare(accessPath, kind, mirrorFolder);
    if (job.temp.empty()) {
        if (madeFor) *madeFor = job.identity;
        return job.mirror;
    }
    if (noImport > 0) return LastCopy(job, madeFor);
    return MirrorImport(std::move(job)).Run(madeFor);
}

std::string AccessMirror::LastCopy(const MirrorJob& job, FileIdentity* madeFor) {
    if (auto copy = NewestCopy(job.folder, job.stem, job.identity.device)) {
        if (madeFor) *madeFor = copy->second;
        return copy->first;
    }
    {
        std::lock_guard lock(failuresMutex);
        const auto it = failures.find(job.source);
        if (it != failures.end() && (!it->second.retryAt || std::chrono::steady_clock::now() < *it->second.retryAt))
            throw it->second.error;
    }
    throw RuntimeError(dberr::EngineError,
                       "The Access file '" + job.accessPath + "' could not be read now: it is being read.");
}

bool AccessMirror::HasCopy(const MirrorJob& job) {
    return NewestCopy(job.folder, job.stem, job.identity.device).has_value();
}

AccessMirror::NoImportHere::NoImportHere() { ++noImport; }
AccessMirror::NoImportHere::~NoImportHere() { --noImport; }

bool AccessMirror::Finish(MirrorJob& job, std::optional<ImportFailure>& failure) {
    // A file written while it was read may have been copied in a state it never had.
    const FileIdentity now = FileIdentity::Of(job.source);
    const bool changed = !(now == job.identity);
    if (changed && job.attempt < kTries) {
        std::error_code ec;
        fsys::remove(job.temp, ec);
        if (now.Missing()) throw RuntimeError(dberr::FileNotFound, "Could not find file '" + job.accessPath + "'.");
        ++job.attempt;
        job.identity = now;
        NameTemp(job);
        return false;
    }
    if (failure) {
        std::error_code ec;
        fsys::remove(job.temp, ec);
        if (!failure->fileVerdict) {
            // Not the file's: the phone hears what happened and when the file is read again (at
            // once, when it changed meanwhile: the failure is then not remembered).
            const auto retry = std::chrono::system_clock::now() + (changed ? std::chrono::seconds(0) : kRetryAfter);
            failure->error = RuntimeError(dberr::EngineError, "The Access file '" + job.accessPath +
                                                                  "' could not be read now: " + failure->what +
                                                                  ". It is tried again from " +
                                                                  ClockText(retry, "%H:%M:%S") + ".");
            if (changed) return true;
            Remember(job.source, job.identity, failure->error, std::chrono::steady_clock::now() + kRetryAfter);
            LogLine("The import of the Access file '" + job.accessPath + "' failed: " + failure->why +
                    ". It is tried again from " + ClockText(retry) + ".");
        } else if (!changed && IsVerdict(failure->error)) {
            Remember(job.source, job.identity, failure->error);
        }
        return true;
    }
    if (changed)
        LogLine("The Access file '" + job.accessPath + "' changed during each of " + std::to_string(kTries) +
                " imports; the last complete copy is used.");
    Store(job.temp, job.mirror, job.folder, job.stem, job.accessPath);
    Forget(job.source);
    return true;
}

std::optional<MirrorJob> AccessMirror::Needed(const std::string& path, const FileIdentity& identity,
                                              const std::string& mirrorFolder) {
    if (identity.Missing()) return std::nullopt;
    const FileKind kind = KindOf(path, identity);
    if (!IsAccess(kind)) return std::nullopt;
    try {
        MirrorJob job = Prepare(path, kind, mirrorFolder);
        if (job.temp.empty()) return std::nullopt;
        return job;
    } catch (const RuntimeError&) {
        return std::nullopt;  // opening the file says so
    }
}

void AccessMirror::SetLogSink(const void* owner, std::function<void(const std::string&)> sink) {
    std::lock_guard lock(sinkMutex);
    sinkOwner = owner;
    logSink = std::move(sink);
}

void AccessMirror::ClearLogSink(const void* owner) {
    std::lock_guard lock(sinkMutex);
    if (sinkOwner != owner) return;
    sinkOwner = nullptr;
    logSink = nullptr;
}

}  // namespace orv::db
