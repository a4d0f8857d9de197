#include "AccessMirror.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "MdbImporter.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteExtensions.h"

namespace orv::db {

namespace fsys = std::filesystem;

namespace {

// Access files are made of whole pages; anything else was cut short.
constexpr std::uintmax_t kJet3Page = 2048, kJet4Page = 4096;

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

// Runs the import in a child process and reports its failure as an error here. The child
// gets a time limit, so that a file that sends the reader in circles ends too.
void BuildIsolated(const std::string& accessPath, const std::string& target, std::uintmax_t size) {
    int fds[2];
    if (::pipe(fds) != 0) throw RuntimeError(dberr::EngineError, "Cannot start the Access import.");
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
        ::alarm(static_cast<unsigned>(60 + size / (1 << 20)));
        int code = 0;
        std::string message;
        long number = 0;
        try {
            AccessMirror::Build(accessPath, target);
        } catch (const RuntimeError& e) {
            code = 1;
            number = e.Number();
            message = std::to_string(number) + ":" + e.Description();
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
    std::string message;
    char buf[512];
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) message.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) break;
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

}  // namespace

void AccessMirror::Build(const std::string& accessPath, const std::string& target) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, sqlite3_close);
    if (rc != SQLITE_OK) throw SqliteError(db, rc);
    RegisterSqliteExtensions(db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    MdbImporter::Import(accessPath, db);
}

std::string AccessMirror::Ensure(const std::string& accessPath, FileKind kind, const std::string& mirrorFolder) {
    std::error_code ec;
    fsys::path source = fsys::absolute(accessPath, ec);
    if (ec) source = accessPath;
    auto size = fsys::file_size(source, ec);
    if (ec) throw RuntimeError(dberr::FileNotFound, "Could not find file '" + accessPath + "'.");
    auto time = fsys::last_write_time(source, ec);
    if (ec) throw RuntimeError(dberr::FileNotFound, "Could not find file '" + accessPath + "'.");
    std::uintmax_t page = kind == FileKind::Jet3 ? kJet3Page : kJet4Page;
    if (size < 2 * page || size % page != 0) Damaged(accessPath);

    fsys::create_directories(mirrorFolder, ec);
    if (ec)
        throw RuntimeError(dberr::CannotOpenFile, "Cannot create the folder for database copies '" + mirrorFolder + "'.");
    // The name carries the source's identity, size and time: a changed file gets a new mirror.
    std::string stem = source.stem().string() + "-" + Hex(Fnv1a(source.string())) + "-";
    auto ticks = static_cast<unsigned long long>(time.time_since_epoch().count());
    fsys::path mirror = fsys::path(mirrorFolder) / (stem + std::to_string(size) + "-" + Hex(ticks) + ".sqlite");
    if (fsys::exists(mirror, ec)) return mirror.string();

    fsys::path temp = mirror;
    temp += ".tmp" + std::to_string(::getpid());
    fsys::remove(temp, ec);
    BuildIsolated(source.string(), temp.string(), size);
    fsys::rename(temp, mirror, ec);
    if (ec) {
        fsys::remove(temp, ec);
        throw RuntimeError(dberr::CannotOpenFile, "Cannot store the copy of the Access file '" + accessPath + "'.");
    }
    // Earlier mirrors of the same file are out of date now.
    for (const auto& entry : fsys::directory_iterator(mirrorFolder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) == 0 && entry.path() != mirror && name.find(".tmp") == std::string::npos)
            fsys::remove(entry.path(), ec);
    }
    return mirror.string();
}

}  // namespace orv::db
