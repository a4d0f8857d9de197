#include "Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "SqliteValue.h"
#include "platform/db/DbError.h"
#include "platform/db/JetType.h"
#include "platform/db/jet/Translator.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Cp1252.h"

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

std::size_t SqliteHandle::LeadHash(std::string_view jetSql) {
    return std::hash<std::string_view>{}(jetSql.substr(0, LeadSize(jetSql)));
}

void SqliteHandle::Drop(List& from, List::iterator it) {
    if (!it->inUse) keptBytes -= it->bytes;
    auto at = kept_.equal_range(it->leadHash).first;
    while (at->second != it) ++at;  // it is among those of its lead
    kept_.erase(at);
    from.erase(it);
}

std::optional<SqliteHandle::Place> SqliteHandle::TakeStatement(const std::string& text, std::size_t leadHash,
                                                              unsigned long long schemaId) {
    const auto [first, last] = kept_.equal_range(leadHash);
    // The texts the statements last ran for are compared first, each at the cost of a
    // comparison: a request repeated asks them again, and shapes that differ only in a number
    // (a line's) share a lead and would be matched nearly to their end.
    auto found = std::find_if(first, last, [&](const auto& at) {
        const KeptStatement& kept = *at.second;
        return !kept.inUse && (kept.shape ? kept.text : kept.key) == text;
    });
    const bool same = found != last;
    if (!same)
        found = std::find_if(first, last, [&](const auto& at) {
            const KeptStatement& kept = *at.second;
            return !kept.inUse && kept.shape && MatchesShape(kept.key, text, found_);
        });
    if (found == last) return std::nullopt;
    const List::iterator it = found->second;
    if (it->schemaId != schemaId) {
        Drop(idle_, it);
        return std::nullopt;
    }
    if (!same) RunFor(*it, text);
    keptBytes -= it->bytes;
    it->inUse = true;
    inUse_.splice(inUse_.begin(), idle_, it);
    return it;
}

void SqliteHandle::RunFor(KeptStatement& kept, const std::string& text) {
    kept.text = text;
    kept.values.resize(found_.size());
    for (size_t i = 0; i < found_.size(); ++i) found_[i].CopyTo(kept.values[i]);
}

std::optional<SqliteHandle::Place> SqliteHandle::AddStatement(KeptStatement& prepared) {
    // One of the key is in use (else it would have been taken): this one stays the caller's.
    for (auto [at, last] = kept_.equal_range(prepared.leadHash); at != last; ++at)
        if (at->second->key == prepared.key) return std::nullopt;
    inUse_.push_front(std::move(prepared));
    const auto it = inUse_.begin();
    it->inUse = true;
    kept_.emplace(it->leadHash, it);
    return it;
}

void SqliteHandle::GiveBack(Place it) {
    // Measured once for a statement as prepared (the measure walks the whole statement),
    // again after SQLite prepared it anew.
    if (!it->bytes) it->bytes = static_cast<std::size_t>(sqlite3_stmt_status(it->stmt.get(), SQLITE_STMTSTATUS_MEMUSED, 0));
    while (!idle_.empty() && (idle_.size() >= kMaxKept || keptBytes + it->bytes > kKeptBudget))
        Drop(idle_, std::prev(idle_.end()));
    if (keptBytes + it->bytes > kKeptBudget) {
        Drop(inUse_, it);
        return;
    }
    keptBytes += it->bytes;
    it->inUse = false;
    idle_.splice(idle_.begin(), inUse_, it);
}

void SqliteHandle::Forget(Place it) { Drop(inUse_, it); }

void SqliteHandle::ForgetStatements() {
    while (!idle_.empty()) Drop(idle_, idle_.begin());
}

Statement::Statement(std::shared_ptr<SqliteHandle> handle, KeptStatement own)
    : handle_(std::move(handle)), own_(std::make_unique<KeptStatement>(std::move(own))) {
    kept_ = own_.get();
    CountParameters(*kept_);
}

void CountParameters(KeptStatement& prepared) {
    prepared.parameters = sqlite3_bind_parameter_count(prepared.stmt.get()) - static_cast<int>(prepared.slots.size());
}

void Statement::Release() {
    if (own_ || failed_) {
        if (!own_) handle_->Forget(place_);  // one of the caller's own goes with it
        return;
    }
    KeptStatement& k = *kept_;
    sqlite3_reset(k.stmt.get());
    // An idle statement holds nothing bound: every run binds all its values.
    sqlite3_clear_bindings(k.stmt.get());
    // The text a shape last ran for is remembered only while it is short: a request's value of
    // megabytes would otherwise stay held, twice, by every idle statement it went through.
    constexpr std::size_t kRememberedText = 16 * 1024;
    if (k.text.size() > kRememberedText) {
        std::string().swap(k.text);
        std::vector<std::string>().swap(k.values);
    }
    handle_->GiveBack(place_);
}

std::size_t ColumnSet::NoCaseHash::operator()(std::string_view name) const {
    // FNV-1a over the name with its letters made small.
    std::size_t h = 14695981039346656037ull;
    for (const char c : name) {
        h ^= LowerAscii(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return h;
}

// Between plain names CompareNoCase is ASCII's, and the table by the names' small letters serves.
ColumnSet::ColumnSet(std::vector<ColumnInfo> columns) : list(std::move(columns)) {
    for (ColumnInfo& c : list) {
        c.ascii = cp1252::SameInBoth(c.name);
        plain = plain && c.ascii;
    }
    if (!plain) return;
    byName.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const auto [at, added] = byName.try_emplace(list[i].name, i);
        // The same name again: the first one named with AS wins, else the first.
        if (!added && list[i].aliased && !list[at->second].aliased) at->second = i;
    }
}

std::optional<size_t> ColumnSet::FindPlain(std::string_view name) const {
    if (!plain) return std::nullopt;
    if (const auto at = byName.find(name); at != byName.end()) return at->second;
    // Found by no plain column: a name that is not plain ASCII is compared letter by letter.
    if (!cp1252::SameInBoth(name)) return std::nullopt;
    return list.size();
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
        int rc = BindVariant(kept_->stmt.get(), i + 1, params[static_cast<size_t>(i)]);
        if (rc != SQLITE_OK) throw SqliteError(db(), rc);
    }
    BindSlots(own);
}

void Statement::Bind(const std::vector<ParamRef>& params) {
    const int own = CheckCount(params.size());
    for (int i = 0; i < own; ++i) {
        const ParamRef& p = params[static_cast<size_t>(i)];
        const int rc = p.isText ? sqlite3_bind_text64(kept_->stmt.get(), i + 1, p.text.data(), p.text.size(), SQLITE_STATIC,
                                                      SQLITE_UTF8)
                                : p.value->Type() == VarType::String
                                    ? sqlite3_bind_text64(kept_->stmt.get(), i + 1, p.value->RawString().data(),
                                                          p.value->RawString().size(), SQLITE_STATIC, SQLITE_UTF8)
                                    : BindVariant(kept_->stmt.get(), i + 1, *p.value);
        if (rc != SQLITE_OK) throw SqliteError(db(), rc);
    }
    BindSlots(own);
}

int Statement::CheckCount(std::size_t given) const {
    const int expected = kept_->parameters;
    if (static_cast<int>(given) != expected)
        throw RuntimeError(dberr::UnknownColumn, "The statement expects " + std::to_string(expected) +
                                                     " parameter(s) but was given " + std::to_string(given) + ".");
    return expected;
}

void Statement::BindSlots(int own) {
    const KeptStatement& k = *kept_;
    for (size_t i = 0; i < k.slots.size(); ++i) {
        const std::string& value = k.values[static_cast<size_t>(k.slots[i])];
        // Bound as ending at its NUL (a quoted text holds none): SQLite then knows the text is
        // terminated, and a function reading it (jet_concat, like) takes it in place rather than
        // copying it for every row. The values stay as they are while the statement runs.
        int rc = sqlite3_bind_text(k.stmt.get(), own + static_cast<int>(i) + 1, value.c_str(), -1, SQLITE_STATIC);
        if (rc != SQLITE_OK) throw SqliteError(db(), rc);
    }
}

bool Statement::Step() {
    KeptStatement& k = *kept_;
    const int rc = sqlite3_step(k.stmt.get());
    // SQLite prepares a statement again only as a run starts: once a row has come, the run keeps
    // its read lock and the layout it was prepared on, so later steps need no look.
    if (!running_ && k.translation && Preparations(k.stmt.get()) != k.prepared) {
        k.prepared = Preparations(k.stmt.get());
        k.columns = ColumnsOf(k.stmt.get(), *k.translation);
        k.bytes = 0;
    }
    running_ = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    failed_ = true;
    RuntimeError e = SqliteError(db(), rc);
    sqlite3_reset(k.stmt.get());
    throw e;
}

void FinalizeStatement::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

int PrepareStatement(sqlite3* db, std::string_view sql, StatementPtr& stmt) {
    sqlite3_stmt* prepared = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &prepared, nullptr);
    stmt.reset(prepared);
    return rc;
}

}  // namespace orv::db
