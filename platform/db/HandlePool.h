#pragma once
#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/db/ConnectionImpl.h"

namespace orv::db {

// Handles that OpenShared connections left behind, by the path they were opened under. Few per
// file: one request at a time uses a file on the server's thread. An Access file's handle is of
// its mirror, kept under the Access file's own path and identity: the mirror was made for that
// state of the file, so while the file is as it was, taking the handle costs one look at it.
class HandlePool {
public:
    struct Idle {
        std::shared_ptr<SqliteHandle> handle;
        std::shared_ptr<jet::Schema> schema;
        FileIdentity identity;
        bool access = false;        // a mirror's (read-only)
        std::string mirrorFolder{};  // for a mirror: the folder chosen for it ("" the default)
        // The path it is kept under, which goes with it to the connection that takes it and
        // back: a request's open and close then copy no path.
        std::string path{};
    };
    static HandlePool& Instance() {
        static HandlePool pool;
        return pool;
    }
    // An idle handle of the file as it is now, for a connection that keeps Access mirrors in
    // mirrorFolder, moved straight into it (its handle, schema, path, kind and mirror folder;
    // nothing else is set); false when there is none. Stale ones of the file are dropped.
    bool Take(const std::string& file, const FileIdentity& now, const std::string& mirrorFolder,
              Connection::Impl& into) {
        std::lock_guard lock(mutex_);
        const auto it = idle_.find(file);
        if (it == idle_.end()) return false;
        it->second.used = ++uses_;
        auto& list = it->second.handles;
        for (std::size_t i = list.size(); i-- > 0;) {
            if (!(list[i].identity == now)) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // A mirror in another folder is left for the connections that chose that one.
            if (list[i].access && list[i].mirrorFolder != mirrorFolder) continue;
            Idle& found = list[i];
            into.handle = std::move(found.handle);
            into.schema = std::move(found.schema);
            into.path = std::move(found.path);
            into.readOnly = found.access;
            into.handleMirrors = std::move(found.mirrorFolder);
            if (i + 1 == list.size()) list.pop_back();  // the latest, as a rule
            else list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
        // An emptied list stays: the handle taken comes back to it when its request ends.
        return false;
    }
    // Keeps the handle of a connection opened shared with the file's identity then, moved
    // straight out of it (its handle, schema, path and mirror folder).
    void Give(Connection::Impl& from) {
        std::lock_guard lock(mutex_);
        const std::string& file = from.path;
        auto it = idle_.find(file);
        if (it == idle_.end()) {
            if (idle_.size() >= kMaxFiles)  // the least recently used goes
                idle_.erase(std::min_element(idle_.begin(), idle_.end(), [](const auto& a, const auto& b) {
                    return a.second.used < b.second.used;
                }));
            it = idle_.try_emplace(file).first;
        }
        it->second.used = ++uses_;
        auto& list = it->second.handles;
        if (list.size() >= kMaxPerFile) list.erase(list.begin());
        // Filled in place: a temporary would be moved once more on every request.
        Idle& idle = list.emplace_back();
        idle.handle = std::move(from.handle);
        idle.schema = std::move(from.schema);
        idle.identity = from.identity;
        idle.access = from.readOnly;
        idle.mirrorFolder = std::move(from.handleMirrors);
        idle.path = std::move(from.path);
    }

    static constexpr std::size_t kMaxPerFile = 4, kMaxFiles = 64;

private:
    struct File {
        std::vector<Idle> handles;
        unsigned long long used = 0;  // the pool's count of uses when the file was last taken or given
    };
    std::mutex mutex_;
    std::map<std::string, File> idle_;
    unsigned long long uses_ = 0;
};

}  // namespace orv::db
