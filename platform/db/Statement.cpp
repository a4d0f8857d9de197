#include "ConnectionImpl.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "DbError.h"
#include "JetType.h"
#include "SqliteValue.h"
#include "jet/Translator.h"

namespace orv::db {

namespace {

// "INTEGER PRIMARY KEY" is how an SQLite table spells an AutoNumber (COUNTER) column.
bool IsRowIdAlias(sqlite3_stmt* stmt, int col) {
    const char* table = sqlite3_column_table_name(stmt, col);
    const char* column = sqlite3_column_origin_name(stmt, col);
    const char* schema = sqlite3_column_database_name(stmt, col);
    if (!table || !column) return false;
    int primaryKey = 0;
    int rc = sqlite3_table_column_metadata(sqlite3_db_handle(stmt), schema, table, column, nullptr, nullptr, nullptr,
                                           &primaryKey, nullptr);
    return rc == SQLITE_OK && primaryKey;
}

// The result columns as SQLite names them, typed by their declared types where it knows one.
std::vector<ColumnInfo> DeclaredColumns(sqlite3_stmt* stmt) {
    int n = sqlite3_column_count(stmt);
    std::vector<ColumnInfo> columns(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ColumnInfo& c = columns[static_cast<size_t>(i)];
        const char* name = sqlite3_column_name(stmt, i);
        c.name = name ? name : "";
        const char* decl = sqlite3_column_decltype(stmt, i);
        if (!decl) continue;
        JetType type = JetTypeFromDeclared(decl);
        if (type == JetType::Integer && IsRowIdAlias(stmt, i)) type = JetType::Counter;
        c.kind = VarTypeOf(type);
    }
    return columns;
}

std::atomic<std::size_t> keptBytes{0};  // of the idle statements of every handle

int Preparations(sqlite3_stmt* stmt) { return sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0); }

}  // namespace

SqliteHandle::~SqliteHandle() {
    ForgetStatements();
    sqlite3_close_v2(db_);
}

// A statement's text is hashed each time it is looked up, and runs to kilobytes: thirty-two
// bytes a step in four lanes that do not wait on each other, then eight bytes a step.
std::size_t SqliteHandle::HashText(std::string_view text) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = text.size() * kOdd;
    size_t i = 0;
    if (text.size() >= 32) {
        std::uint64_t lane[4] = {h, h + 1, h + 2, h + 3};
        for (std::uint64_t word; i + 32 <= text.size(); i += 32) {
            for (int k = 0; k < 4; ++k) {
                std::memcpy(&word, text.data() + i + 8 * k, 8);
                lane[k] = (std::rotl(lane[k], 23) ^ word) * kOdd;
            }
        }
        for (const std::uint64_t l : lane) h = (std::rotl(h, 23) ^ l) * kOdd;
    }
    for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        h = (std::rotl(h, 23) ^ word) * kOdd;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, text.data() + i, text.size() - i);
    h = (std::rotl(h, 23) ^ rest) * kOdd;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void SqliteHandle::Add(Index& index, Hashed key, List::iterator it) {
    if (spareKeys_.empty()) {
        index.emplace(key, it);
        return;
    }
    Index::node_type node = std::move(spareKeys_.back());
    spareKeys_.pop_back();
    node.key() = key;
    node.mapped() = it;
    index.insert(std::move(node));
}

void SqliteHandle::IndexText(List::iterator it) {
    if (!it->textHash) it->textHash = HashText(it->text);
    // A text is the run of one shape only: no other entry is found under it.
    Add(byText_, Hashed{it->text, it->textHash}, it);
    it->textIndexed = true;
}

void SqliteHandle::UnindexText(List::iterator it) {
    if (!it->textIndexed) return;
    spareKeys_.push_back(byText_.extract(Hashed{it->text, it->textHash}));
    it->textIndexed = false;
}

void SqliteHandle::Drop(List& from, List::iterator it) {
    if (!it->inUse) keptBytes -= it->bytes;
    sqlite3_finalize(it->stmt);
    UnindexText(it);
    spareKeys_.push_back(kept_.extract(Hashed{it->key, it->keyHash}));
    *it = KeptStatement{};
    spareEntries_.splice(spareEntries_.begin(), from, it);
}

std::optional<SqliteHandle::Place> SqliteHandle::TakeOut(Index& index, Hashed text, unsigned long long schemaId) {
    auto found = index.find(text);
    if (found == index.end() || found->second->inUse) return std::nullopt;
    auto it = found->second;
    if (it->schemaId != schemaId) {
        Drop(idle_, it);
        return std::nullopt;
    }
    keptBytes -= it->bytes;
    it->inUse = true;
    inUse_.splice(inUse_.begin(), idle_, it);
    return it;
}

std::optional<SqliteHandle::Place> SqliteHandle::TakeStatement(const std::string& key, std::size_t keyHash,
                                                              unsigned long long schemaId) {
    return TakeOut(kept_, Hashed{key, keyHash}, schemaId);
}

std::optional<SqliteHandle::Place> SqliteHandle::TakeStatementRunFor(const std::string& text, std::size_t textHash,
                                                                     unsigned long long schemaId) {
    return TakeOut(byText_, Hashed{text, textHash}, schemaId);
}

void SqliteHandle::RunFor(Place kept, const std::string& text, std::size_t textHash,
                          std::vector<std::string> values) {
    UnindexText(kept);  // the index holds the old text where it lies
    kept->text = text;
    kept->textHash = textHash;
    // A shape is mostly asked again with other codes and numbers in a few of its places: the
    // values that stay the same stay bound where they lie, and only the others are bound anew.
    if (kept->slotsBound && kept->values.size() == values.size()) {
        kept->changed.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            if (kept->values[i] == values[i]) continue;
            kept->values[i].swap(values[i]);
            kept->changed[i] = 1;
            kept->anyChanged = true;
        }
        return;
    }
    kept->values = std::move(values);
    kept->slotsBound = false;
}

std::optional<SqliteHandle::Place> SqliteHandle::AddStatement(KeptStatement& prepared) {
    if (!prepared.keyHash) prepared.keyHash = HashText(prepared.key);
    // One of the text is in use (else it would have been taken): this one stays the caller's.
    if (kept_.count(Hashed{prepared.key, prepared.keyHash})) return std::nullopt;
    if (spareEntries_.empty()) {
        inUse_.push_front(std::move(prepared));
    } else {
        inUse_.splice(inUse_.begin(), spareEntries_, spareEntries_.begin());
        inUse_.front() = std::move(prepared);
    }
    const auto it = inUse_.begin();
    it->inUse = true;
    Add(kept_, Hashed{it->key, it->keyHash}, it);
    return it;
}

void SqliteHandle::GiveBack(Place it) {
    // Measured once for a statement as prepared (the measure walks the whole statement),
    // again after SQLite prepared it anew.
    if (!it->bytes) it->bytes = static_cast<std::size_t>(sqlite3_stmt_status(it->stmt, SQLITE_STMTSTATUS_MEMUSED, 0));
    while (!idle_.empty() && (idle_.size() >= kMaxKept || keptBytes + it->bytes > kKeptBudget))
        Drop(idle_, std::prev(idle_.end()));
    if (keptBytes + it->bytes > kKeptBudget) {
        Drop(inUse_, it);
        return;
    }
    keptBytes += it->bytes;
    it->inUse = false;
    if (!it->textIndexed && !it->text.empty()) IndexText(it);
    idle_.splice(idle_.begin(), inUse_, it);
}

void SqliteHandle::Forget(Place it) { Drop(inUse_, it); }

void SqliteHandle::ForgetStatements() {
    while (!idle_.empty()) Drop(idle_, idle_.begin());
}

Statement::Statement(std::shared_ptr<SqliteHandle> handle, KeptStatement own)
    : handle_(std::move(handle)), own_(std::make_unique<KeptStatement>(std::move(own))) {
    kept_ = own_.get();
}

Statement::Statement(Statement&& other) noexcept
    : handle_(std::move(other.handle_)),
      kept_(other.kept_),
      place_(other.place_),
      own_(std::move(other.own_)),
      failed_(other.failed_) {
    other.kept_ = nullptr;
}

Statement::~Statement() {
    if (!kept_) return;  // moved from
    if (own_ || failed_) {
        if (own_) sqlite3_finalize(kept_->stmt);
        else handle_->Forget(place_);
        return;
    }
    KeptStatement& k = *kept_;
    sqlite3_reset(k.stmt);
    // The text a shape last ran for is remembered only while it is short: a request's value of
    // megabytes would otherwise stay held, twice, by every idle statement it went through.
    constexpr std::size_t kRememberedText = 16 * 1024;
    const bool forget = k.text.size() > kRememberedText;
    // An idle statement holds no text bound but its own quoted values (left bound for the same
    // text asked again): never the caller's parameters, nor values it lets go.
    if (forget || sqlite3_bind_parameter_count(k.stmt) > static_cast<int>(k.slots.size())) {
        sqlite3_clear_bindings(k.stmt);
        k.slotsBound = false;
    }
    if (forget) {
        handle_->RunFor(place_, std::string(), 0, {});
        k.text.shrink_to_fit();
        k.values.shrink_to_fit();
    }
    handle_->GiveBack(place_);
}

Columns ColumnsOf(sqlite3_stmt* stmt, const jet::Translation& translation) {
    auto columns = DeclaredColumns(stmt);
    if (translation.columnsKnown && translation.columns.size() == columns.size()) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const auto& t = translation.columns[i];
            columns[i].name = t.name;
            columns[i].aliased = t.aliased;
            if (t.type != VarType::Empty && t.type != VarType::Null) columns[i].kind = t.type;
        }
    }
    return std::make_shared<const ColumnSet>(std::move(columns));
}

void Statement::Bind(const std::vector<Variant>& params) {
    const int own = CheckCount(params.size());
    for (int i = 0; i < own; ++i) {
        int rc = BindVariant(kept_->stmt, i + 1, params[static_cast<size_t>(i)]);
        if (rc != SQLITE_OK) throw SqliteError(db(), rc);
    }
    BindSlots(own);
}

void Statement::Bind(const std::vector<ParamRef>& params) {
    const int own = CheckCount(params.size());
    for (int i = 0; i < own; ++i) {
        const ParamRef& p = params[static_cast<size_t>(i)];
        const int rc = p.isText ? sqlite3_bind_text64(kept_->stmt, i + 1, p.text.data(), p.text.size(), SQLITE_STATIC,
                                                      SQLITE_UTF8)
                                : p.value->Type() == VarType::String
                                    ? sqlite3_bind_text64(kept_->stmt, i + 1, p.value->RawString().data(),
                                                          p.value->RawString().size(), SQLITE_STATIC, SQLITE_UTF8)
                                    : BindVariant(kept_->stmt, i + 1, *p.value);
        if (rc != SQLITE_OK) throw SqliteError(db(), rc);
    }
    BindSlots(own);
}

int Statement::CheckCount(std::size_t given) const {
    const int expected = sqlite3_bind_parameter_count(kept_->stmt) - static_cast<int>(kept_->slots.size());
    if (static_cast<int>(given) != expected)
        throw RuntimeError(dberr::UnknownColumn, "The statement expects " + std::to_string(expected) +
                                                     " parameter(s) but was given " + std::to_string(given) + ".");
    return expected;
}

void Statement::BindSlots(int own) {
    KeptStatement& k = *kept_;
    if (k.slotsBound && !k.anyChanged) return;
    for (size_t i = 0; i < k.slots.size(); ++i) {
        const size_t slot = static_cast<size_t>(k.slots[i]);
        if (k.slotsBound && !k.changed[slot]) continue;
        // Bound as ending at its NUL (a quoted text holds none): SQLite then knows the text is
        // terminated, and a function reading it (jet_concat, like) takes it in place rather than
        // copying it for every row.
        int rc = sqlite3_bind_text(k.stmt, own + static_cast<int>(i) + 1, k.values[slot].c_str(), -1, SQLITE_STATIC);
        if (rc != SQLITE_OK) throw SqliteError(db(), rc);
    }
    if (k.anyChanged) std::fill(k.changed.begin(), k.changed.end(), 0);
    k.anyChanged = false;
    k.slotsBound = true;
}

bool Statement::Step() {
    KeptStatement& k = *kept_;
    const int rc = sqlite3_step(k.stmt);
    if (k.translation && Preparations(k.stmt) != k.prepared) {
        k.prepared = Preparations(k.stmt);
        k.columns = ColumnsOf(k.stmt, *k.translation);
        k.bytes = 0;
    }
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    failed_ = true;
    RuntimeError e = SqliteError(db(), rc);
    sqlite3_reset(k.stmt);
    throw e;
}

}  // namespace orv::db
