#include "AccessMirror.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "MdbImporter.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteExtensions.h"
#include "platform/fs/Fs.h"

namespace orv::db {

namespace fsys = std::filesystem;
using fs::FileIdentity;

namespace {

// An Access file too short to hold its first two pages was cut.
constexpr std::uintmax_t kJet3Page = 2048, kJet4Page = 4096;
// How much more memory than the server the import child may take: a reader gone in circles
// on a damaged file is ended before it crowds the machine. A sound import needs a few MB.
constexpr long long kImportMemory = 256LL << 20;
constexpr int kPollMs = 50;
// Imports of a file that keeps changing meanwhile, before the last copy serves as it is.
constexpr int kTries = 3;
constexpr std::size_t kMaxFailures = 64;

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

// Failed imports by the file's path, with the file's state then.
struct Failure {
    FileIdentity identity;
    RuntimeError error;
};
std::mutex failuresMutex;
std::map<std::string, Failure> failures;

std::optional<RuntimeError> RememberedFailure(const std::string& path, const FileIdentity& now) {
    std::lock_guard lock(failuresMutex);
    auto it = failures.find(path);
    if (it == failures.end() || !(it->second.identity == now)) return std::nullopt;
    return it->second.error;
}

void Remember(const std::string& path, const FileIdentity& identity, const RuntimeError& error) {
    std::lock_guard lock(failuresMutex);
    if (failures.size() >= kMaxFailures && !failures.count(path)) failures.erase(failures.begin());
    failures.insert_or_assign(path, Failure{identity, error});
}

void Forget(const std::string& path) {
    std::lock_guard lock(failuresMutex);
    failures.erase(path);
}

// The file's verdicts (damaged, encrypted, too slow or too large to read) are remembered;
// failures of our own side (the copies' folder, the disk) are not.
bool IsVerdict(const RuntimeError& e) {
    return e.Number() == dberr::CannotOpen || e.Number() == dberr::NotValidPassword;
}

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

// Resident memory of a process in bytes, from /proc (-1 when it cannot be read).
long long ResidentBytes(const std::string& process) {
    int fd = ::open(("/proc/" + process + "/statm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[128];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    unsigned long long total = 0, resident = 0;
    if (std::sscanf(buf, "%llu %llu", &total, &resident) != 2) return -1;
    return static_cast<long long>(resident) * ::sysconf(_SC_PAGESIZE);
}

// Runs the import in a child process and reports its failure as an error here. The child is
// ended when it takes longer than its time limit or more memory than its bound.
void BuildIsolated(const std::string& accessPath, const std::string& target, std::uintmax_t size) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw RuntimeError(dberr::EngineError, "Cannot start the Access import.");
    const unsigned seconds = static_cast<unsigned>(60 + size / (1 << 20));
    const long long memoryBound = std::max(ResidentBytes("self"), 0LL) + kImportMemory;
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw RuntimeError(dberr::EngineError, "Cannot start the Access import.");
    }
    if (pid == 0) {
        ::close(fds[0]);
        int null = ::open("/dev/null", O_WRONLY);  // the reader's own complaints about a damaged file
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::alarm(seconds + 5);  // should this process be left alone
        int code = 0;
        std::string message;
        try {
            AccessMirror::Build(accessPath, target);
        } catch (const RuntimeError& e) {
            code = 1;
            message = std::to_string(e.Number()) + ":" + e.Description();
        } catch (...) {
            code = 1;
            message = std::to_string(dberr::CannotOpen) + ":";
        }
        if (!message.empty()) {
            ssize_t ignored = ::write(fds[1], message.data(), message.size());
            (void)ignored;
        }
        ::close(fds[1]);
        ::_exit(code);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const std::string child = std::to_string(pid);
    std::string message;
    char buf[512];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, kPollMs);
        if (ready > 0) {
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n > 0) {
                message.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || errno != EINTR) break;
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline || ResidentBytes(child) > memoryBound) ::kill(pid, SIGKILL);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    std::error_code ec;
    fsys::remove(target, ec);
    size_t colon = message.find(':');
    if (WIFEXITED(status) && colon != std::string::npos && colon > 0) {
        long number = std::strtol(message.c_str(), nullptr, 10);
        std::string description = message.substr(colon + 1);
        if (number != 0 && !description.empty()) throw RuntimeError(number, description);
    }
    Damaged(accessPath);
}

// The mirror's name carries the source's path, identity, size and time: a changed file gets
// a new mirror.
fsys::path MirrorPath(const std::string& folder, const std::string& stem, const FileIdentity& identity) {
    return fsys::path(folder) / (stem + std::to_string(identity.size) + "-" +
                                 Hex(static_cast<unsigned long long>(identity.mtimeNs)) + "-" + Hex(identity.inode) +
                                 ".sqlite");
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

std::string AccessMirror::Ensure(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder,
                                 FileIdentity* madeFor) {
    std::error_code ec;
    fsys::path absolute = fsys::absolute(accessPath, ec);
    const std::string source = ec ? accessPath : absolute.string();
    FileIdentity identity = FileIdentity::Of(source);
    if (identity.Missing()) throw RuntimeError(dberr::FileNotFound, "Could not find file '" + accessPath + "'.");
    const long long page = static_cast<long long>(kind == FileKind::Jet3 ? kJet3Page : kJet4Page);
    if (identity.size < 2 * page) Damaged(accessPath);
    if (auto failed = RememberedFailure(source, identity)) throw *failed;

    fsys::create_directories(mirrorFolder, ec);
    if (ec || !fsys::is_directory(mirrorFolder, ec))
        throw RuntimeError(dberr::CannotOpenFile, "Cannot create the folder for database copies '" + mirrorFolder + "'.");
    const std::string stem = fsys::path(source).stem().string() + "-" + Hex(Fnv1a(source)) + "-";
    for (int attempt = 1;; ++attempt) {
        const fsys::path mirror = MirrorPath(mirrorFolder, stem, identity);
        if (madeFor) *madeFor = identity;
        if (fsys::exists(mirror, ec)) return mirror.string();
        fsys::path temp = mirror;
        temp += ".tmp" + std::to_string(::getpid());
        fsys::remove(temp, ec);
        std::optional<RuntimeError> failure;
        try {
            BuildIsolated(source, temp.string(), static_cast<std::uintmax_t>(identity.size));
        } catch (const RuntimeError& e) {
            failure = e;
        }
        // A file written while it was read may have been copied in a state it never had.
        const FileIdentity now = FileIdentity::Of(source);
        const bool changed = !(now == identity);
        if (!changed || attempt == kTries) {
            if (failure) {
                if (!changed && IsVerdict(*failure)) Remember(source, identity, *failure);
                throw *failure;
            }
            if (changed)
                LogLine("The Access file '" + accessPath + "' changed during each of " + std::to_string(kTries) +
                        " imports; the last complete copy is used.");
            Store(temp, mirror, mirrorFolder, stem, accessPath);
            Forget(source);
            return mirror.string();
        }
        fsys::remove(temp, ec);
        if (now.Missing()) throw RuntimeError(dberr::FileNotFound, "Could not find file '" + accessPath + "'.");
        identity = now;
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
