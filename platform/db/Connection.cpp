#include "ConnectionImpl.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cerrno>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "ConnectionText.h"
#include "DbError.h"
#include "FileKind.h"
#include "JetType.h"
#include "SqliteExtensions.h"
#include "SqliteValue.h"
#include "access/AccessMirror.h"
#include "jet/Schema.h"
#include "jet/TextShape.h"
#include "jet/Translator.h"
#include "platform/fs/Fs.h"

namespace orv::db {

namespace {

std::string& MirrorFolderSetting() {
    static std::string folder;
    return folder;
}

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


// The layout of a file read from its catalogue is kept per file, so a file opened for every
// request (a company database) is not read again each time. The key holds the file's
// identity, size, modification time and schema version: a file replaced or written since
// is read afresh.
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
    auto schema = jet::Schema::Of(db);
    std::lock_guard lock(mutex);
    cache[file] = Entry{st.st_dev, st.st_ino, st.st_size, mtimeNs, version, schema};
    return schema;
}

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
        if (list.empty()) idle_.erase(it);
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

}  // namespace

void Connection::Impl::Close() {
    // Kept with the file's state when it was opened: if the file has changed since, the next
    // open sees another state and drops the handle, so closing need not look at the file.
    if (shared && handle && handle.use_count() == 1 && sqlite3_get_autocommit(handle->get()))
        HandlePool::Instance().Give(file, {std::move(handle), std::move(schema), identity});
    handle.reset();
    schema.reset();
    shared = false;
}

namespace {

std::atomic<std::size_t> keptBytes{0};  // of the idle statements of every handle

int Preparations(sqlite3_stmt* stmt) { return sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0); }

}  // namespace

SqliteHandle::~SqliteHandle() {
    ForgetStatements();
    sqlite3_close_v2(db_);
}

void SqliteHandle::Drop(std::list<Entry>::iterator it) {
    keptBytes -= it->second.bytes;
    sqlite3_finalize(it->second.stmt);
    kept_.erase(std::string_view(it->first));
    order_.erase(it);
}

std::optional<KeptStatement> SqliteHandle::TakeStatement(const std::string& key, unsigned long long schemaId) {
    auto found = kept_.find(key);
    if (found == kept_.end()) return std::nullopt;
    auto it = found->second;
    if (it->second.schemaId != schemaId) {
        Drop(it);
        return std::nullopt;
    }
    KeptStatement kept = std::move(it->second);
    keptBytes -= kept.bytes;
    kept_.erase(found);
    order_.erase(it);
    return kept;
}

void SqliteHandle::KeepStatement(std::string key, KeptStatement kept) {
    if (auto same = kept_.find(key); same != kept_.end()) Drop(same->second);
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
    order_.emplace_front(std::move(key), std::move(kept));
    kept_.emplace(std::string_view(order_.front().first), order_.begin());
}

void SqliteHandle::ForgetStatements() {
    while (!order_.empty()) Drop(order_.begin());
}

Statement::Statement(std::shared_ptr<SqliteHandle> handle, std::string key, KeptStatement kept,
                     std::vector<std::string> values)
    : handle_(std::move(handle)),
      stmt_(kept.stmt),
      columns_(std::move(kept.columns)),
      key_(std::move(key)),
      translation_(std::move(kept.translation)),
      schemaId_(kept.schemaId),
      slots_(std::move(kept.slots)),
      values_(std::move(values)),
      prepared_(Preparations(stmt_)),
      bytes_(kept.bytes) {}

Statement::~Statement() {
    if (!translation_ || failed_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    handle_->KeepStatement(std::move(key_), {stmt_, std::move(translation_), std::move(columns_), schemaId_, std::move(slots_), bytes_});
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

void Connection::Impl::Open(const std::string& connectionTextOrPath, bool share, int lockWaitMs) {
    std::string source = DataSourceOf(connectionTextOrPath);
    if (source.empty()) throw RuntimeError(dberr::FileNotFound, "The connection names no database file.");
    std::string local = fs::LocalPath(source);
    // An idle handle kept under the path itself is of a SQLite file (an Access file's are kept
    // under its mirror), so while the file is as it was, its kind needs no second reading.
    auto reuse = [&](const std::string& kept, bool access) {
        const FileIdentity now = FileIdentity::Of(kept);
        auto idle = now.Missing() ? std::nullopt : HandlePool::Instance().Take(kept, now);
        if (!idle) return false;
        handle = std::move(idle->handle);
        schema = std::move(idle->schema);
        path = local;
        readOnly = access;
        shared = true;
        this->file = kept;
        identity = now;
        return true;
    };
    if (share && reuse(local, false)) return;
    // The file is opened by SQLite before anything reads it, and its kind is read through that
    // handle (see FileKind.h): a stream of our own on a file that a connection of this process
    // holds would drop the connection's locks as it closed.
    struct ::stat st {};
    sqlite3* raw = nullptr;
    std::shared_ptr<SqliteHandle> opened;
    int rc = SQLITE_OK;
    FileKind kind = FileKind::Unknown;
    if (::stat(local.c_str(), &st) != 0) {
        kind = FileKind::Missing;
    } else if (S_ISREG(st.st_mode)) {
        rc = sqlite3_open_v2(local.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        opened = std::make_shared<SqliteHandle>(raw);
        kind = rc == SQLITE_OK                         ? KindOfOpenFile(raw)
               : sqlite3_system_errno(raw) == ENOENT ? FileKind::Missing
                                                     : FileKind::Unreadable;
    }
    switch (kind) {
    case FileKind::Missing:
        throw RuntimeError(dberr::FileNotFound, "Could not find file '" + source + "'.");
    case FileKind::Unreadable:
        throw RuntimeError(dberr::CannotOpenFile, "No permission to read the database file '" + source + "'.");
    case FileKind::Empty:
    case FileKind::Unknown:
        throw RuntimeError(dberr::UnrecognizedFormat, "Unrecognized database format '" + source + "'.");
    case FileKind::Jet3: case FileKind::Jet4: case FileKind::Ace:
    case FileKind::Sqlite:
        break;
    }
    const bool access = IsAccess(kind);
    std::string file = local;
    if (access) {
        opened.reset();  // SQLite lets go of the Access file; its mirror is what is opened
        file = AccessMirror::Ensure(local, kind, Connection::MirrorFolder());
        // An Access file's handles are kept under its mirror.
        if (share && reuse(file, true)) return;
        raw = nullptr;
        rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        opened = std::make_shared<SqliteHandle>(raw);
        if (rc != SQLITE_OK) throw SqliteError(raw, rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, lockWaitMs);
    RegisterSqliteExtensions(raw);
    // Reading the schema now turns a damaged or locked file into an error of Open.
    rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(raw, rc);
    schema = SchemaOf(raw, file);
    handle = std::move(opened);
    path = local;
    readOnly = access;
    if (share) {
        shared = true;
        this->file = file;
        identity = FileIdentity::Of(file);
    }
}

sqlite3* Connection::Impl::db() const {
    if (!handle) throw RuntimeError(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    return handle->get();
}

std::unique_ptr<Statement> Connection::Impl::Prepare(const std::string& jetSql, bool* native) {
    sqlite3* h = db();
    if (native) *native = false;
    if (auto shape = jet::ShapeOf(jetSql)) {
        if (auto kept = handle->TakeStatement(shape->text, schema->Id()))
            return std::make_unique<Statement>(handle, std::move(shape->text), std::move(*kept),
                                               std::move(shape->values));
        if (auto prepared = PrepareShape(*shape)) return prepared;
    }
    if (auto kept = handle->TakeStatement(jetSql, schema->Id()))
        return std::make_unique<Statement>(handle, jetSql, std::move(*kept));
    auto translation = jet::Translator::Translate(jetSql, *schema, h);
    if (native) *native = translation->native;
    const std::string& sql = translation->sql;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(h, rc);
    if (!stmt) throw RuntimeError(dberr::SyntaxError, "The SQL statement is empty.");
    auto columns = ColumnsOf(stmt, *translation);
    // Statements run as written (table definitions, transactions) are not kept.
    if (translation->native) return std::make_unique<Statement>(handle, stmt, std::move(columns));
    return std::make_unique<Statement>(handle, jetSql,
                                       KeptStatement{stmt, std::move(translation), std::move(columns), schema->Id(), {}, 0});
}

// Any doubt sends the text the ordinary way, which also gives its errors as they are: a shape
// that does not translate or prepare, a statement run as written, result columns that SQLite
// would name from the text (a parameter is named otherwise than the quoted text it stands for).
std::unique_ptr<Statement> Connection::Impl::PrepareShape(jet::TextShape& shape) {
    sqlite3* h = db();
    std::shared_ptr<const jet::Translation> translation;
    try {
        translation = jet::Translator::Translate(shape.text, *schema, h);
    } catch (const RuntimeError&) {
        return nullptr;
    }
    if (translation->native) return nullptr;
    for (const auto& c : translation->columns)
        if (jet::HasMarker(c.name)) return nullptr;
    std::string sql;
    std::vector<int> slots;
    if (!jet::ParametersForMarkers(translation->sql, shape.values.size(), sql, slots)) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK || !stmt ||
        (!translation->columnsKnown && sqlite3_column_count(stmt) > 0)) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    auto columns = ColumnsOf(stmt, *translation);
    return std::make_unique<Statement>(
        handle, std::move(shape.text),
        KeptStatement{stmt, std::move(translation), std::move(columns), schema->Id(), std::move(slots), 0},
        std::move(shape.values));
}

Connection::Connection() : impl_(std::make_unique<Impl>()) {}
Connection::~Connection() = default;

void Connection::Open(const std::string& connectionTextOrPath, int lockWaitMs) {
    if (impl_->handle) throw RuntimeError(dberr::ObjectOpen, "Operation is not allowed when the object is open.");
    impl_->Open(connectionTextOrPath, false, lockWaitMs);
}

void Connection::OpenShared(const std::string& connectionTextOrPath) {
    if (impl_->handle) throw RuntimeError(dberr::ObjectOpen, "Operation is not allowed when the object is open.");
    impl_->Open(connectionTextOrPath, true);
}

ObjectState Connection::State() const { return impl_->handle ? ObjectState::Open : ObjectState::Closed; }

void Connection::Close() { impl_->Close(); }

long Connection::Execute(const std::string& jetSql, const std::vector<Variant>& params) {
    bool native = false;
    auto stmt = impl_->Prepare(jetSql, &native);
    if (impl_->readOnly && !sqlite3_stmt_readonly(stmt->get()))
        throw RuntimeError(dberr::ReadOnly, "Cannot update '" + impl_->path +
                                                "': Access files are opened read-only and cannot be written to.");
    stmt->Bind(params);
    while (stmt->Step()) {
    }
    long changed = sqlite3_stmt_readonly(stmt->get()) ? 0 : static_cast<long>(sqlite3_changes(stmt->db()));
    if (native) {  // a table may have changed
        impl_->schema = jet::Schema::Of(stmt->db());
        impl_->handle->ForgetStatements();
    }
    return changed;
}

long long Connection::LastInsertId() const { return sqlite3_last_insert_rowid(impl_->db()); }

void Connection::UseWriteAheadLog() {
    sqlite3* h = impl_->db();
    if (impl_->readOnly)
        throw RuntimeError(dberr::ReadOnly, "Cannot update '" + impl_->path + "'; database or object is read-only.");
    int rc = sqlite3_exec(h, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(h, rc);
}

void Connection::SetAutoCheckpoint(int pages) { sqlite3_wal_autocheckpoint(impl_->db(), pages); }

void Connection::Checkpoint() {
    sqlite3* h = impl_->db();
    const int rc = sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Busy: another connection is checkpointing, which does the work as well.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) throw SqliteError(h, rc);
}

void Connection::SetLockWait(int milliseconds) { sqlite3_busy_timeout(impl_->db(), milliseconds); }

namespace {

// Transaction statements run as they are: through Execute they would be taken for table
// definitions, which read the schema again and let go of the kept statements.
void RunTransactionStatement(Connection::Impl& impl, const char* sql) {
    if (impl.readOnly)
        throw RuntimeError(dberr::ReadOnly, "Cannot update '" + impl.path + "'; database or object is read-only.");
    sqlite3* h = impl.db();
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(h, rc);
}

}  // namespace

void Connection::BeginWrite() { RunTransactionStatement(*impl_, "BEGIN IMMEDIATE"); }

void Connection::CommitWrite() { RunTransactionStatement(*impl_, "COMMIT"); }

void Connection::RollbackWrite() {
    if (!sqlite3_get_autocommit(impl_->db())) RunTransactionStatement(*impl_, "ROLLBACK");
}

struct Command::Impl {
    std::unique_ptr<Statement> stmt;
    bool readOnlyFile = false;
    std::string path;
};

Command::Command() : impl_(std::make_unique<Impl>()) {}
Command::~Command() = default;

void Command::Prepare(Connection& connection, const std::string& jetSql) {
    impl_->stmt = connection.impl().Prepare(jetSql);
    impl_->readOnlyFile = connection.impl().readOnly;
    impl_->path = connection.impl().path;
}

bool Command::IsPrepared() const { return impl_->stmt != nullptr; }

void Command::Release() { impl_->stmt.reset(); }

long Command::Execute(const std::vector<Variant>& params) {
    std::vector<ParamRef> refs;
    refs.reserve(params.size());
    for (const Variant& v : params) refs.emplace_back(v);
    return ExecuteInPlace(refs);  // params outlive the run
}

long Command::ExecuteInPlace(const std::vector<ParamRef>& params) {
    if (!impl_->stmt) throw RuntimeError(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    Statement& stmt = *impl_->stmt;
    if (impl_->readOnlyFile && !sqlite3_stmt_readonly(stmt.get()))
        throw RuntimeError(dberr::ReadOnly, "Cannot update '" + impl_->path +
                                                "': Access files are opened read-only and cannot be written to.");
    sqlite3_reset(stmt.get());
    stmt.Bind(params);
    while (stmt.Step()) {
    }
    const long changed = sqlite3_stmt_readonly(stmt.get()) ? 0 : static_cast<long>(sqlite3_changes(stmt.db()));
    sqlite3_reset(stmt.get());
    return changed;
}

void Connection::SetMirrorFolder(const std::string& folder) { MirrorFolderSetting() = folder; }

std::string Connection::MirrorFolder() {
    const std::string& set = MirrorFolderSetting();
    if (!set.empty()) return set;
    std::error_code ec;
    const auto temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        const char* named = std::getenv("TMPDIR");
        throw RuntimeError(dberr::CannotOpenFile, "Cannot create the folder for database copies: the temporary folder '" +
                                                      std::string(named ? named : "") + "' does not exist.");
    }
    return (temp / "orvandel-mirrors").string();
}

}  // namespace orv::db
