#pragma once
#include <cstddef>
#include <string>

struct sqlite3;

namespace orv::db {

enum class FileKind { Missing, Unreadable, Empty, Sqlite, Jet3, Jet4, Ace, Unknown };

// Files that SQLite may hold open are opened, read and closed only through SQLite. POSIX
// record locks belong to the process: closing any descriptor of a file, a stream's among
// them, drops every lock the process holds on it, SQLite's too, and another process may then
// write under a reader or delete a write-ahead log that a connection still appends to. SQLite
// itself keeps such a descriptor open until the process's last lock on the file is gone.

// The kind of a file by its first bytes (head, n of them).
FileKind KindOfHeader(const char* head, std::size_t n);
// The kind of the file that db, a handle just opened on it, holds, read through SQLite's own
// file (Empty or Unknown when it is no database at all; nothing is locked or changed).
FileKind KindOfOpenFile(sqlite3* db);
// What the file at path holds, judged by its header, read through a handle of SQLite's own.
FileKind DetectFileKind(const std::string& path);
inline bool IsAccess(FileKind k) { return k == FileKind::Jet3 || k == FileKind::Jet4 || k == FileKind::Ace; }

}  // namespace orv::db
