/*
 * Translates Jet SQL to SQLite SQL by parsing, annotating types, flattening left join chains and
 * generating text. Up to 512 results are kept in a process-wide least-recently-used cache. The
 * cache key is the Schema's Id plus the statement text. Files sharing a layout therefore share
 * entries, while another layout never reuses their translations. Native statements skip every pass
 * and keep their text.
 */
#include "Translator.h"

#include <list>
#include <mutex>
#include <unordered_map>

#include "Generator.h"
#include "JoinChains.h"
#include "Parser.h"
#include "Schema.h"
#include "TypePass.h"

namespace orv::db::jet {

namespace {

constexpr size_t kCacheSize = 512;

// order_ holds entries newest first; map_ points into it, so a hit can move its entry to the front
// in constant time.
class LruCache {
public:
    std::shared_ptr<const Translation> Find(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = map_.find(key);
        if (it == map_.end()) return nullptr;
        // splice moves the node without invalidating the iterator stored in map_.
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    void Put(const std::string& key, std::shared_ptr<const Translation> value) {
        std::lock_guard lock(mutex_);
        auto it = map_.find(key);
        // Two threads may translate the same key at once; the later Put replaces the value rather
        // than adding a second entry.
        if (it != map_.end()) {
            it->second->second = std::move(value);
            order_.splice(order_.begin(), order_, it->second);
            return;
        }
        order_.emplace_front(key, std::move(value));
        map_.emplace(key, order_.begin());
        // Past 512 entries, the entry at the back, the least recently used one, is dropped.
        if (map_.size() > kCacheSize) {
            map_.erase(order_.back().first);
            order_.pop_back();
        }
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        map_.clear();
        order_.clear();
    }

private:
    using Entry = std::pair<std::string, std::shared_ptr<const Translation>>;
    std::mutex mutex_;
    std::list<Entry> order_;
    std::unordered_map<std::string, std::list<Entry>::iterator> map_;
};

LruCache& Cache() {
    static LruCache cache;
    return cache;
}

// A star whose starColumns stayed empty had an unknown source, so the result columns cannot be
// listed in full; only the first member is checked.
bool AllStarsExpanded(const Query& q) {
    for (const auto& item : q.members[0].items)
        if (item.expr->kind == Expr::Kind::Star && item.expr->starColumns.empty()) return false;
    return true;
}

}  // namespace

Translation Translator::TranslateUncached(const std::string& jetSql, const Schema& schema, sqlite3* db) {
    Translation t;
    Statement st = Parse(jetSql);
    if (st.kind == Statement::Kind::Native) {
        t.native = true;
        t.sql = jetSql;
        return t;
    }
    // Types are annotated on the tree as parsed, before the join chains are reshaped.
    AnnotateTypes(st, schema, db);
    FlattenLeftJoinChains(st);
    t.sql = Generator().Generate(st);
    if (st.kind == Statement::Kind::Select) {
        t.columnsKnown = AllStarsExpanded(*st.query);
        // The names and kinds come from TypePass, which set them from the first member and widened
        // the kinds over later members.
        t.columns = std::move(st.query->columns);
    }
    return t;
}

std::shared_ptr<const Translation> Translator::Translate(const std::string& jetSql, const Schema& schema, sqlite3* db) {
    std::string key = std::to_string(schema.Id());
    key += '\x1f';
    key += jetSql;
    if (auto hit = Cache().Find(key)) return hit;
    // A throw from the passes caches nothing, so a failing statement is translated again on every
    // call.
    auto t = std::make_shared<const Translation>(TranslateUncached(jetSql, schema, db));
    Cache().Put(key, t);
    return t;
}

void Translator::ClearCache() { Cache().Clear(); }

}  // namespace orv::db::jet
