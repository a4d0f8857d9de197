/*
 * Test helpers for SQLite databases. TempFolder makes a uniquely named folder under the system
 * temporary directory and removes it, with its contents, when destroyed. WriteSqliteFile creates a
 * database file, registers the project's SQLite extensions on it and runs a script there, so
 * scripts may use those extensions.
 */
#pragma once
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/db/sqlite/SqliteExtensions.h"

namespace orv::dbtest {

// A temporary folder removed at the end of the test.
class TempFolder {
public:
    TempFolder() {
        // A counter shared by every instance is joined with the process id, so names never repeat
        // within or across processes: pid 4321 gives orv_db_4321_0, then orv_db_4321_1.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("orv_db_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes an SQLite file from a script, as our own generators write them.
inline void WriteSqliteFile(const std::string& path, const std::string& script) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot create " + path);
    orv::db::RegisterSqliteExtensions(db);
    char* error = nullptr;
    int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it, and the connection closes before any
    // throw, so a failed script leaves no handle open.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("script failed: " + message);
}

}  // namespace orv::dbtest
