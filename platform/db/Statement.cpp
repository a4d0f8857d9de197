#include "ConnectionImpl.h"

#include <sqlite3.h>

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

// Eight bytes a step: a statement's text is hashed each time it is looked up, and runs to
// hundreds of bytes.
std::size_t SqliteHandle::HashText(std::string_view text) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = text.size() * kOdd;
    size_t i = 0;
    for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        h = (std::rotl(h, 23) ^ word) * kOdd;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, text.data() + i, text.size() - i);
    h = (std::rotl(h, 23) ^ rest) * kOdd;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void SqliteHandle::Add(Index& index, std::vector<Index::node_type>& spare, Hashed key, std::list<Entry>::iterator it) {
    if (spare.empty()) {
        index.emplace(key, it);
        return;
    }
    Index::node_type node = std::move(spare.back());
    spare.pop_back();
    node.key() = key;
    node.mapped() = it;
    index.insert(std::move(node));
}

void SqliteHandle::Remove(std::list<Entry>::iterator it) {
    const KeptStatement& kept = it->second;
    spareKeys_.push_back(kept_.extract(Hashed{it->first, kept.keyHash}));
    if (!kept.text.empty()) spareKeys_.push_back(byText_.extract(Hashed{kept.text, kept.textHash}));
    spareEntries_.splice(spareEntries_.begin(), order_, it);
}

void SqliteHandle::Drop(std::list<Entry>::iterator it) {
    keptBytes -= it->second.bytes;
    sqlite3_finalize(it->second.stmt);
    Remove(it);
    spareEntries_.front().second = KeptStatement{};
}

std::optional<std::list<SqliteHandle::Entry>::iterator> SqliteHandle::TakeOut(Index& index, std::string_view text,
                                                                              unsigned long long schemaId) {
    auto found = index.find(Hashed{text, HashText(text)});
    if (found == index.end()) return std::nullopt;
    auto it = found->second;
    if (it->second.schemaId != schemaId) {
        Drop(it);
        return std::nullopt;
    }
    Remove(it);
    keptBytes -= it->second.bytes;
    return it;
}

std::optional<KeptStatement> SqliteHandle::TakeStatement(const std::string& key, unsigned long long schemaId) {
    auto it = TakeOut(kept_, key, schemaId);
    if (!it) return std::nullopt;
    return std::move((*it)->second);
}

std::optional<std::pair<std::string, KeptStatement>> SqliteHandle::TakeStatementRunFor(const std::string& text,
                                                                                      unsigned long long schemaId) {
    auto it = TakeOut(byText_, text, schemaId);
    if (!it) return std::nullopt;
    return std::pair(std::move((*it)->first), std::move((*it)->second));
}

void SqliteHandle::KeepStatement(std::string key, KeptStatement kept) {
    if (!kept.keyHash) kept.keyHash = HashText(key);
    if (!kept.textHash && !kept.text.empty()) kept.textHash = HashText(kept.text);
    if (auto same = kept_.find(Hashed{key, kept.keyHash}); same != kept_.end()) Drop(same->second);
    // Measured once for a statement as prepared (the measure walks the whole statement),
    // again after SQLite prepared it anew.
    if (!kept.bytes)
        kept.bytes = static_cast<std::size_t>(sqlite3_stmt_status(kept.stmt, SQLITE_STMTSTATUS_MEMUSED, 0));
    while (!order_.empty() && (kept_.size() >= kMaxKept || keptBytes + kept.bytes > kKeptBudget))
        Drop(std::prev(order_.end()));
    if (keptBytes + kept.bytes > kKeptBudget) {
        sqlite3_finalize(kept.stmt);
        return;
    }
    keptBytes += kept.bytes;
    if (spareEntries_.empty()) {
        order_.emplace_front(std::move(key), std::move(kept));
    } else {
        order_.splice(order_.begin(), spareEntries_, spareEntries_.begin());
        order_.front() = Entry(std::move(key), std::move(kept));
    }
    const Entry& entry = order_.front();
    Add(kept_, spareKeys_, Hashed{entry.first, entry.second.keyHash}, order_.begin());
    if (!entry.second.text.empty()) {
        // A text is the run of one shape only: an older entry under it would be of this key,
        // and was dropped above.
        Add(byText_, spareKeys_, Hashed{entry.second.text, entry.second.textHash}, order_.begin());
    }
}

void SqliteHandle::ForgetStatements() {
    while (!order_.empty()) Drop(order_.begin());
}

Statement::Statement(std::shared_ptr<SqliteHandle> handle, std::string key, KeptStatement kept)
    : handle_(std::move(handle)),
      stmt_(kept.stmt),
      columns_(std::move(kept.columns)),
      key_(std::move(key)),
      translation_(std::move(kept.translation)),
      schemaId_(kept.schemaId),
      slots_(std::move(kept.slots)),
      text_(std::move(kept.text)),
      values_(std::move(kept.values)),
      keyHash_(kept.keyHash),
      textHash_(kept.textHash),
      prepared_(Preparations(stmt_)),
      bytes_(kept.bytes) {}

Statement::~Statement() {
    if (!translation_ || failed_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // The text a shape last ran for is remembered only while it is short: a request's value of
    // megabytes would otherwise stay held, twice, by every idle statement it went through.
    constexpr std::size_t kRememberedText = 16 * 1024;
    if (text_.size() > kRememberedText) {
        std::string().swap(text_);
        std::vector<std::string>().swap(values_);
        textHash_ = 0;
    }
    handle_->KeepStatement(std::move(key_), {stmt_, std::move(translation_), std::move(columns_), schemaId_,
                                             std::move(slots_), bytes_, std::move(text_), std::move(values_),
                                             keyHash_, textHash_});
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
        int rc = BindVariant(stmt_, i + 1, params[static_cast<size_t>(i)]);
        if (rc != SQLITE_OK) throw SqliteError(db(), rc);
    }
    BindSlots(own);
}

void Statement::Bind(const std::vector<ParamRef>& params) {
    const int own = CheckCount(params.size());
    for (int i = 0; i < own; ++i) {
        const ParamRef& p = params[static_cast<size_t>(i)];
        const int rc = p.isText ? sqlite3_bind_text64(stmt_, i + 1, p.text.data(), p.text.size(), SQLITE_STATIC,
                                                      SQLITE_UTF8)
                                : p.value->Type() == VarType::String
                                    ? sqlite3_bind_text64(stmt_, i + 1, p.value->RawString().data(),
                                                          p.value->RawString().size(), SQLITE_STATIC, SQLITE_UTF8)
                                    : BindVariant(stmt_, i + 1, *p.value);
        if (rc != SQLITE_OK) throw SqliteError(db(), rc);
    }
    BindSlots(own);
}

int Statement::CheckCount(std::size_t given) const {
    const int expected = sqlite3_bind_parameter_count(stmt_) - static_cast<int>(slots_.size());
    if (static_cast<int>(given) != expected)
        throw RuntimeError(dberr::UnknownColumn, "The statement expects " + std::to_string(expected) +
                                                     " parameter(s) but was given " + std::to_string(given) + ".");
    return expected;
}

void Statement::BindSlots(int own) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        const std::string& value = values_[static_cast<size_t>(slots_[i])];
        int rc = sqlite3_bind_text(stmt_, own + static_cast<int>(i) + 1, value.data(), static_cast<int>(value.size()),
                                   SQLITE_STATIC);
        if (rc != SQLITE_OK) throw SqliteError(db(), rc);
    }
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (translation_ && Preparations(stmt_) != prepared_) {
        prepared_ = Preparations(stmt_);
        columns_ = ColumnsOf(stmt_, *translation_);
        bytes_ = 0;
    }
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    failed_ = true;
    RuntimeError e = SqliteError(db(), rc);
    sqlite3_reset(stmt_);
    throw e;
}

}  // namespace orv::db
