#pragma once
#include <string>

namespace orv::db {

enum class FileKind { Missing, Unreadable, Empty, Sqlite, Jet3, Jet4, Ace, Unknown };

// What the file at path holds, judged by its header.
FileKind DetectFileKind(const std::string& path);
inline bool IsAccess(FileKind k) { return k == FileKind::Jet3 || k == FileKind::Jet4 || k == FileKind::Ace; }

}  // namespace orv::db
