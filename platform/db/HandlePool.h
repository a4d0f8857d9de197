#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ConnectionImpl.h"

namespace orv::db {

// Handles that OpenShared connections left behind, by the file they opened. Few per file:
// one request at a time uses a file on the server's thread.
class HandlePool {
public:
    struct Idle {
        std::shared_ptr<SqliteHandle> handle;
        std::shared_ptr<jet::Schema> schema;
        FileIdentity identity;
    };
    static HandlePool& Instance() {
        static HandlePool pool;
        return pool;
    }
    // An idle handle of the file as it is now; stale ones of the file are dropped.
    std::optional<Idle> Take(const std::string& file, const FileIdentity& now) {
        std::lock_guard lock(mutex_);
        auto it = idle_.find(file);
        if (it == idle_.end()) return std::nullopt;
        std::optional<Idle> found;
        auto& list = it->second;
        while (!list.empty()) {
            Idle candidate = std::move(list.back());
            list.pop_back();
            if (candidate.identity == now) {
                found = std::move(candidate);
                break;
            }
        }
        // An emptied list stays: the handle taken comes back to it when its request ends.
        return found;
    }
    void Give(const std::string& file, Idle idle) {
        std::lock_guard lock(mutex_);
        if (idle_.size() >= kMaxFiles && !idle_.count(file)) idle_.erase(idle_.begin());
        auto& list = idle_[file];
        if (list.size() >= kMaxPerFile) list.erase(list.begin());
        list.push_back(std::move(idle));
    }

private:
    static constexpr std::size_t kMaxPerFile = 4, kMaxFiles = 64;
    std::mutex mutex_;
    std::map<std::string, std::vector<Idle>> idle_;
};

}  // namespace orv::db
