/*
 * Classifies a file by its first bytes: SQLite's header string, or the Jet/ACE page-0 signature.
 * DetectFileKind stats the path and opens it read-only through SQLite. KindOfOpenFile then reads
 * up to 0x18 bytes through SQLite's own file methods, and KindOfHeader decides. No descriptor of
 * its own is opened and closed on a file SQLite may lock. A failed stat gives Missing; a failed
 * open or read gives Unreadable.
 */
#include "FileKind.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace orv::db {

FileKind KindOfHeader(const char* head, std::size_t n) {
    if (n == 0) return FileKind::Empty;
    // The 16 bytes include the terminating NUL.
    if (n >= 16 && std::memcmp(head, "SQLite format 3\0", 16) == 0) return FileKind::Sqlite;
    // Jet and ACE page 0: 00 01 00 00, the engine's name, then the version byte at 0x14.
    if (n >= 0x15 && std::memcmp(head, "\x00\x01\x00\x00", 4) == 0) {
        // A version byte of zero is Jet3; any other value is Jet4.
        if (std::memcmp(head + 4, "Standard Jet DB", 15) == 0) return head[0x14] == 0 ? FileKind::Jet3 : FileKind::Jet4;
        if (std::memcmp(head + 4, "Standard ACE DB", 15) == 0) return FileKind::Ace;
    }
    return FileKind::Unknown;
}

FileKind KindOfOpenFile(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return FileKind::Unreadable;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return FileKind::Unreadable;
    char head[0x18] = {};
    // A file shorter than 0x18 bytes is read whole; a size of 0 reads nothing and gives Empty.
    const int n = size < static_cast<sqlite3_int64>(sizeof head) ? static_cast<int>(size) : static_cast<int>(sizeof head);
    if (n > 0) {
        // A short read fills the rest with zeros and says so; the size bounds it anyway.
        const int rc = file->pMethods->xRead(file, head, n, 0);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return FileKind::Unreadable;
    }
    return KindOfHeader(head, static_cast<std::size_t>(n));
}

FileKind DetectFileKind(const std::string& path) {
    struct ::stat st {};
    if (::stat(path.c_str(), &st) != 0) return FileKind::Missing;
    // A folder or device gives Unknown without being opened.
    if (!S_ISREG(st.st_mode)) return FileKind::Unknown;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const FileKind kind = rc == SQLITE_OK ? KindOfOpenFile(db) : FileKind::Unreadable;
    // Closed even after a failed open, since sqlite3_open_v2 may still hand back a handle.
    sqlite3_close_v2(db);
    return kind;
}

}  // namespace orv::db
