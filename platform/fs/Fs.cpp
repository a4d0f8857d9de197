#include "Fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../RuntimeError.h"
#include "../text/Cp1252.h"

namespace stdfs = std::filesystem;

namespace orv::fs {

namespace {

std::map<std::string, std::string>& DriveMap() {
    static std::map<std::string, std::string> m;
    return m;
}

std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void WriteBytes(const std::string& path, const std::string& bytes, std::ios::openmode mode) {
    std::ofstream f(path, std::ios::binary | mode);
    if (!f) throw RuntimeError(err::PathNotFound, "Path not found: " + path);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) throw RuntimeError(err::PermissionDenied, "Cannot write file: " + path);
}

bool Exists(const stdfs::path& path) {
    std::error_code ec;
    return stdfs::exists(path, ec);
}

// The entries of a folder whose names equal name without regard to case. Names the 8-bit
// character set cannot hold are never equal to a name from the package's files.
std::vector<std::string> EntriesNamed(const stdfs::path& folder, const std::string& name) {
    std::vector<std::string> found;
    const std::string wanted = cp1252::UCase(name);
    std::error_code ec;
    for (stdfs::directory_iterator it(folder.empty() ? stdfs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (cp1252::ToUtf8(cp1252::FromUtf8(entry)) != entry) continue;
        if (cp1252::UCase(entry) == wanted) found.push_back(entry);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

void SetDriveMap(const std::map<std::string, std::string>& map) {
    DriveMap().clear();
    for (auto& [k, v] : map) DriveMap()[Upper(k)] = v;
}

const std::string& LocalPath(const std::string& text, std::string& room) {
    // Asked at every opening of a company database: the drive is looked up only when a map is
    // set, without copies of the prefix.
    const std::map<std::string, std::string>& drives = DriveMap();
    if (!drives.empty() && text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        const char drive[] = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))), ':', '\0'};
        if (const auto it = drives.find(drive); it != drives.end()) {
            room = it->second;
            room.append(text, 2);
            std::replace(room.begin(), room.end(), '\\', '/');
            return room;
        }
    }
    const size_t first = text.find('\\');
    if (first == std::string::npos) return text;
    room = text;
    std::replace(room.begin() + first, room.end(), '\\', '/');
    return room;
}

std::string LocalPath(const std::string& text) {
    std::string room;
    const std::string& local = LocalPath(text, room);
    return &local == &room ? std::move(room) : text;
}

std::string PackagePath(const std::string& text) {
    const std::string local = LocalPath(text);
    if (local.empty() || Exists(local)) return local;
    stdfs::path resolved;
    for (const stdfs::path& part : stdfs::path(local)) {
        const std::string name = part.string();
        if (name.empty() || part == part.root_path() || name == "." || name == ".." || Exists(resolved / part)) {
            resolved /= part;
            continue;
        }
        const auto found = EntriesNamed(resolved, name);
        if (found.empty()) return local;
        if (found.size() > 1) {
            std::string names;
            for (const auto& f : found) names += (names.empty() ? "'" : ", '") + f + "'";
            throw RuntimeError(err::PathFileAccessError, "The name '" + name + "' in the path '" + text +
                                                             "' matches more than one entry differing only in "
                                                             "letter case: " + names + ".");
        }
        resolved /= found.front();
    }
    return resolved.string();
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return stdfs::is_regular_file(path, ec);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return stdfs::is_directory(path, ec);
}

void CreateFolder(const std::string& path) {
    std::error_code ec;
    stdfs::create_directories(path, ec);
    if (ec || !FolderExists(path)) throw RuntimeError(err::PathNotFound, "Path not found: " + path);
}

void CopyFile(const std::string& from, const std::string& to) {
    if (!FileExists(from)) throw RuntimeError(err::FileNotFound, "File not found: " + from);
    if (stdfs::exists(to)) throw RuntimeError(err::FileAlreadyExists, "File already exists: " + to);
    std::error_code ec;
    stdfs::copy_file(from, to, stdfs::copy_options::none, ec);
    if (ec) throw RuntimeError(err::PermissionDenied, "Cannot copy file: " + ec.message());
}

std::string_view ParentFolderView(std::string_view path) {
    // From the end, a byte at a time: find_last_of asks for each byte whether it is one of
    // the separators.
    for (size_t p = path.size(); p-- > 0;)
        if (path[p] == '/' || path[p] == '\\') return path.substr(0, p);
    return {};
}

std::string ParentFolder(const std::string& path) { return std::string(ParentFolderView(path)); }

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

namespace {

// The whole of a file into bytes; false when it does not open. A regular file is read at the
// size it has, asking for one byte more: a read that returns less than asked has met the
// file's end, so a small file (the company list, as a rule) costs one read instead of one
// more to find the end. A read that fails otherwise raises "Device I/O error": a cut text
// must not pass for the whole file.
bool ReadWhole(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct ::stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const size_t size = regular ? static_cast<size_t>(st.st_size) : 0;
    size_t have = 0, ask = regular ? size + 1 : 16384;
    for (;;) {
        bytes.resize(have + ask);
        const ssize_t n = ::read(fd, bytes.data() + have, ask);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EISDIR) break;  // a folder in the file's place holds no text
        if (n < 0) {
            ::close(fd);
            throw RuntimeError(err::DeviceIOError, "Device I/O error: " + path);
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
        if (regular && static_cast<size_t>(n) < ask && have >= size) break;
        ask = 16384;
    }
    bytes.resize(have);
    ::close(fd);
    return true;
}

}  // namespace

std::string ReadBytes(const std::string& path) {
    std::string bytes;
    if (!ReadWhole(path, bytes)) throw RuntimeError(err::FileNotFound, "File not found: " + path);
    return bytes;
}

std::string ReadPackageText(const std::string& text) {
    // The path as written is nearly always the file's: tried first, it spares the look that
    // would find it, and its letter case is looked up only when it does not open.
    std::string room, bytes;
    if (ReadWhole(LocalPath(text, room), bytes)) return cp1252::ToUtf8(bytes);
    return ReadText(LocalPath(PackagePath(text)));
}

std::string ReadText(const std::string& path) { return cp1252::ToUtf8(ReadBytes(path)); }

void WriteText(const std::string& path, const std::string& utf8) {
    WriteBytes(path, cp1252::FromUtf8(utf8), std::ios::trunc);
}

void AppendText(const std::string& path, const std::string& utf8) {
    WriteBytes(path, cp1252::FromUtf8(utf8), std::ios::app);
}

FileIdentity FileIdentity::Of(const std::string& path) {
    struct ::stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

bool Unlinked(int fd) {
    struct ::stat st {};
    return ::fstat(fd, &st) != 0 || st.st_nlink == 0;
}

AppendFile::~AppendFile() {
    try {
        Flush();
    } catch (const std::exception&) {
        // Lines that cannot be written at the end are lost, as any line that cannot be.
    }
    Close();
}

void AppendFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

namespace {

// Lines are mostly 7-bit, the same bytes in both sets: the pieces are joined as they are and
// looked at once, and only a line with other characters is converted, piece by piece.
void AppendLine(std::string& out, std::initializer_list<std::string_view> utf8) {
    const std::size_t from = out.size();
    for (const std::string_view piece : utf8) out.append(piece);
    if (cp1252::SameInBoth(std::string_view(out).substr(from))) return;
    out.resize(from);
    for (const std::string_view piece : utf8) cp1252::AppendFromUtf8(out, piece);
}

}  // namespace

void AppendFile::Append(const std::string& path, std::initializer_list<std::string_view> utf8) {
    if (holds_ == 0) {
        std::string bytes;
        AppendLine(bytes, utf8);
        return Write(path, bytes);
    }
    if (!held_.empty() && path != heldPath_) Flush();
    if (path != heldPath_) heldPath_ = path;
    AppendLine(held_, utf8);
    if (held_.size() >= 64 * 1024) Flush();
}

void AppendFile::Release() {
    if (holds_ > 0 && --holds_ == 0) Flush();
}

void AppendFile::Flush() {
    if (held_.empty()) return;
    // Written or not, the lines are gone; the buffer stays for the next ones.
    struct Emptied {
        std::string& held;
        ~Emptied() { held.clear(); }
    } emptied{held_};
    Write(heldPath_, held_);
}

void AppendFile::Write(const std::string& path, const std::string& bytes) {
    const auto now = std::chrono::steady_clock::now();
    if (fd_ >= 0 && path != path_) Close();
    if (fd_ >= 0 && now - checked_ >= recheck_) {
        checked_ = now;
        if (Unlinked(fd_)) Close();
    }
    if (fd_ < 0) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) throw RuntimeError(err::PathNotFound, "Path not found: " + path);
        path_ = path;
        checked_ = now;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Close();
            throw RuntimeError(err::PermissionDenied, "Cannot write file: " + path);
        }
        done += static_cast<std::size_t>(n);
    }
}

void ReplaceAtomic(const std::string& path, const std::string& utf8) {
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    try {
        WriteBytes(tmp, cp1252::FromUtf8(utf8), std::ios::trunc);
    } catch (...) {
        // A write that failed part way (a full disk) leaves no stray file beside the target.
        std::error_code ec;
        stdfs::remove(tmp, ec);
        throw;
    }
    {
        // Make the data durable before the rename makes it visible.
        FILE* f = std::fopen(tmp.c_str(), "rb");
        if (f) {
            ::fsync(fileno(f));
            std::fclose(f);
        }
    }
    std::error_code ec;
    stdfs::rename(tmp, path, ec);
    if (ec) {
        stdfs::remove(tmp, ec);
        throw RuntimeError(err::PermissionDenied, "Cannot replace file: " + path);
    }
}

}  // namespace orv::fs
