/*
 * Keeps each file's jet::Schema for the whole process, keyed by path and checked against the
 * file's identity and SQLite's schema_version, all under one mutex. SchemaOf serves a kept schema
 * only when both still match. Otherwise it reads the schema outside the lock and stores it,
 * dropping the entry served longest ago once kMaxSchemaFiles are kept. The uses counter stamps
 * each entry so that recency can be compared.
 */
#include "SchemaCache.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "StatementPtr.h"
#include "platform/db/jet/Schema.h"
#include "platform/fs/Fs.h"

namespace orv::db {

namespace {

struct Entry {
    fs::FileIdentity identity;
    int version;
    std::shared_ptr<jet::Schema> schema;
    unsigned long long used;  // the cache's count of uses when it was last served
};

struct Cache {
    std::mutex mutex;
    std::map<std::string, Entry> entries;
    unsigned long long uses = 0;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

std::shared_ptr<jet::Schema> SchemaOf(sqlite3* db, const std::string& file) {
    const fs::FileIdentity identity = fs::FileIdentity::Of(file);
    int version = -1;
    if (StatementPtr stmt; !identity.Missing() && PrepareStatement(db, "PRAGMA schema_version", stmt) == SQLITE_OK &&
                           sqlite3_step(stmt.get()) == SQLITE_ROW)
        version = sqlite3_column_int(stmt.get(), 0);
    if (version < 0) return jet::Schema::Of(db);

    Cache& cache = TheCache();
    {
        std::lock_guard lock(cache.mutex);
        auto it = cache.entries.find(file);
        // An entry whose identity or version differs is overwritten by the store below.
        if (it != cache.entries.end() && it->second.identity == identity && it->second.version == version) {
            it->second.used = ++cache.uses;
            return it->second.schema;
        }
    }
    // Reading outside the lock keeps other threads from waiting. Two threads may both read the
    // same file, and the later store wins.
    auto schema = jet::Schema::Of(db);
    std::lock_guard lock(cache.mutex);
    // Eviction happens only when a new path is added, because replacing a kept path does not grow
    // the map.
    if (cache.entries.size() >= kMaxSchemaFiles && !cache.entries.count(file))
        cache.entries.erase(std::min_element(cache.entries.begin(), cache.entries.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        }));
    cache.entries[file] = Entry{identity, version, schema, ++cache.uses};
    return schema;
}

bool SchemaKept(const std::string& file) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    return cache.entries.count(file) != 0;
}

std::size_t SchemasKept() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    return cache.entries.size();
}

}  // namespace orv::db
