/*
 * Returns an open SQLite file's Jet layout, reusing a layout read earlier for the same path while
 * its device, inode, size, nanosecond modification time and schema_version all match; the
 * process-wide cache is guarded by one mutex.
 */
#include "SchemaCache.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <map>
#include <mutex>

#include "jet/Schema.h"

namespace orv::db {

std::shared_ptr<jet::Schema> SchemaOf(sqlite3* db, const std::string& file) {
    struct ::stat st {};
    sqlite3_stmt* stmt = nullptr;
    int version = -1;
    if (::stat(file.c_str(), &st) == 0 &&
        sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (version < 0) return jet::Schema::Of(db);

    struct Entry {
        dev_t dev;
        ino_t ino;
        off_t size;
        long long mtimeNs;
        int version;
        std::shared_ptr<jet::Schema> schema;
    };
    const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    static std::mutex mutex;
    static std::map<std::string, Entry> cache;
    {
        std::lock_guard lock(mutex);
        auto it = cache.find(file);
        if (it != cache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
            it->second.size == st.st_size && it->second.mtimeNs == mtimeNs && it->second.version == version)
            return it->second.schema;
    }
    // This read runs outside the lock, so two callers can both read one file; the later store
    // wins.
    auto schema = jet::Schema::Of(db);
    std::lock_guard lock(mutex);
    cache[file] = Entry{st.st_dev, st.st_ino, st.st_size, mtimeNs, version, schema};
    return schema;
}

}  // namespace orv::db
