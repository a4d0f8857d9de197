#include "FileKind.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace orv::db {

FileKind DetectFileKind(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return FileKind::Missing;
    if (!std::filesystem::is_regular_file(status)) return FileKind::Unknown;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileKind::Unreadable;
    char head[0x18] = {};
    in.read(head, sizeof head);
    std::streamsize n = in.gcount();
    if (n == 0) return FileKind::Empty;
    if (n >= 16 && std::memcmp(head, "SQLite format 3\0", 16) == 0) return FileKind::Sqlite;
    // Jet and ACE page 0: 00 01 00 00, the engine's name, then the version byte at 0x14.
    if (n >= 0x15 && std::memcmp(head, "\x00\x01\x00\x00", 4) == 0) {
        if (std::memcmp(head + 4, "Standard Jet DB", 15) == 0) return head[0x14] == 0 ? FileKind::Jet3 : FileKind::Jet4;
        if (std::memcmp(head + 4, "Standard ACE DB", 15) == 0) return FileKind::Ace;
    }
    return FileKind::Unknown;
}

}  // namespace orv::db
