#include "MdbImporter.h"

#include <mdbtools.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "platform/Variant.h"
#include "platform/db/DbError.h"

namespace orv::db {

namespace {

struct Column {
    std::string name;
    int mdbType = 0;
    const char* declared = "";
    int scale = 0, precision = 0;
    int rowIndex = 0;  // the column's place among the columns a row stores, deleted ones included
};

const char* DeclaredType(const MdbColumn& c) {
    switch (c.col_type) {
    case MDB_BOOL: return "YESNO";
    case MDB_BYTE: return "BYTE";
    case MDB_INT: return "INTEGER";
    case MDB_LONGINT: return c.is_long_auto ? "COUNTER" : "LONG";
    case MDB_MONEY: return "CURRENCY";
    case MDB_FLOAT: return "SINGLE";
    case MDB_DOUBLE: case MDB_NUMERIC: return "DOUBLE";
    case MDB_DATETIME: return "DATETIME";
    case MDB_TEXT: case MDB_REPID: return "TEXT COLLATE JETTEXT";
    // "MEMO TEXT": the Jet name first, and SQLite's text affinity so that a memo holding
    // digits keeps them as written.
    case MDB_MEMO: return "MEMO TEXT COLLATE JETTEXT";
    case MDB_BINARY: return "BINARY";
    case MDB_OLE: return "OLEOBJECT";
    default: return "COMPLEX";
    }
}

// Whether a column's definition can be right: a name, a type that Jet has, and for a column
// kept in the row's fixed part a type of that size (texts, memos, OLE objects and binary
// data are kept in the variable part).
bool SoundColumn(MdbHandle* mdb, const MdbColumn& c) {
    if (c.name[0] == '\0') return false;
    int size = 0;
    switch (c.col_type) {
    case MDB_BOOL: return true;  // kept in the null mask
    case MDB_BYTE: size = 1; break;
    case MDB_INT: size = 2; break;
    case MDB_LONGINT: case MDB_FLOAT: size = 4; break;
    case MDB_MONEY: case MDB_DOUBLE: case MDB_DATETIME: size = 8; break;
    case MDB_REPID: size = 16; break;
    case MDB_NUMERIC: size = 17; break;
    case MDB_TEXT: case MDB_MEMO: case MDB_OLE: case MDB_BINARY: return !c.is_fixed;
    case MDB_COMPLEX: return mdb->f->jet_version >= MDB_VER_ACCDB_2007;  // attachments, lists of values
    default: return false;
    }
    return c.is_fixed && c.col_size == size;
}

std::string UpperAscii(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

[[noreturn]] void Damaged(const std::string& path) {
    throw RuntimeError(dberr::CannotOpen, "The Access file '" + path + "' is damaged and cannot be read.");
}

// A table's rows are found through its page map: a table without one cannot be walked (the
// reader would follow a null map).
void CheckPageMap(const MdbTableDef& t, const std::string& path) {
    if (!t.usage_map || t.map_sz == 0) Damaged(path);
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK) throw SqliteError(db, rc);
}

struct Handle {
    MdbHandle* mdb = nullptr;
    ~Handle() {
        if (mdb) mdb_close(mdb);
    }
};

struct Table {
    MdbTableDef* def = nullptr;
    ~Table() {
        if (def) mdb_free_tabledef(def);
    }
};

template <typename T>
T Raw(const unsigned char* buf, int start) {
    T v;
    std::memcpy(&v, buf + start, sizeof v);  // the file is little-endian, as is this machine
    return v;
}

// Binds the field's value, read from the row's bytes on the current page.
int BindField(MdbHandle* mdb, sqlite3_stmt* insert, int index, const Column& col, const MdbField& f) {
    const unsigned char* page = mdb->pg_buf;
    if (col.mdbType == MDB_BOOL) return sqlite3_bind_int(insert, index, f.is_null ? 0 : 1);  // kept in the null mask
    if (f.is_null) return sqlite3_bind_null(insert, index);
    int start = f.start, size = f.siz;
    if (start < 0 || size < 0 || start + size > static_cast<int>(sizeof mdb->pg_buf)) return SQLITE_CORRUPT;
    auto needs = [&](int n) { return size >= n; };
    switch (col.mdbType) {
    case MDB_BYTE:
        return needs(1) ? sqlite3_bind_int(insert, index, page[start]) : SQLITE_CORRUPT;
    case MDB_INT:
        return needs(2) ? sqlite3_bind_int(insert, index, Raw<std::int16_t>(page, start)) : SQLITE_CORRUPT;
    case MDB_LONGINT:
        return needs(4) ? sqlite3_bind_int(insert, index, Raw<std::int32_t>(page, start)) : SQLITE_CORRUPT;
    case MDB_MONEY:
        return needs(8) ? sqlite3_bind_double(insert, index, Currency{Raw<std::int64_t>(page, start)}.ToDouble())
                        : SQLITE_CORRUPT;
    case MDB_FLOAT:
        return needs(4) ? sqlite3_bind_double(insert, index, Raw<float>(page, start)) : SQLITE_CORRUPT;
    case MDB_DOUBLE: case MDB_DATETIME:
        return needs(8) ? sqlite3_bind_double(insert, index, Raw<double>(page, start)) : SQLITE_CORRUPT;
    case MDB_BINARY:
        return sqlite3_bind_blob(insert, index, page + start, size, SQLITE_TRANSIENT);
    case MDB_NUMERIC: {
        if (!needs(17)) return SQLITE_CORRUPT;
        std::unique_ptr<char, decltype(&g_free)> text(mdb_numeric_to_string(mdb, start, col.scale, col.precision), g_free);
        return text ? sqlite3_bind_double(insert, index, std::strtod(text.get(), nullptr)) : sqlite3_bind_null(insert, index);
    }
    case MDB_REPID: {
        if (!needs(16)) return SQLITE_CORRUPT;
        std::unique_ptr<char, decltype(&g_free)> text(mdb_uuid_to_string(page, start), g_free);
        return text ? sqlite3_bind_text(insert, index, text.get(), -1, SQLITE_TRANSIENT) : sqlite3_bind_null(insert, index);
    }
    case MDB_TEXT: case MDB_MEMO: {
        if (size == 0) return sqlite3_bind_text(insert, index, "", 0, SQLITE_STATIC);
        std::unique_ptr<char, decltype(&g_free)> text(mdb_col_to_string(mdb, mdb->pg_buf, start, col.mdbType, size), g_free);
        return text ? sqlite3_bind_text(insert, index, text.get(), -1, SQLITE_TRANSIENT) : sqlite3_bind_null(insert, index);
    }
    default:
        return sqlite3_bind_null(insert, index);
    }
}

void ImportTable(MdbHandle* mdb, MdbCatalogEntry* entry, sqlite3* target, const std::string& path) {
    Table table;
    table.def = mdb_read_table(entry);
    if (!table.def || !mdb_read_columns(table.def)) Damaged(path);
    MdbTableDef* t = table.def;
    std::vector<Column> columns;
    std::string create = "CREATE TABLE " + Quoted(t->name) + " (";
    std::string insert = "INSERT INTO " + Quoted(t->name) + " VALUES (";
    std::set<std::string> names;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        if (!SoundColumn(mdb, *c) || !names.insert(UpperAscii(c->name)).second) Damaged(path);
        Column col{c->name, c->col_type, DeclaredType(*c), c->col_scale, c->col_prec, c->col_num};
        if (i) {
            create += ", ";
            insert += ", ";
        }
        create += Quoted(col.name) + " " + col.declared;
        insert += "?";
        columns.push_back(std::move(col));
    }
    Exec(target, create + ")");
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(target, (insert + ")").c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(target, rc);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt, sqlite3_finalize);

    std::vector<MdbField> fields(static_cast<size_t>(t->num_cols));
    unsigned fetched = 0;
    CheckPageMap(*t, path);
    mdb_rewind_table(t);
    while (mdb_fetch_row(t)) {
        // The row just fetched lies on the current page; crack it again for the null flags
        // and the raw bytes of each field.
        int rowStart = 0;
        size_t rowSize = 0;
        if (mdb_find_row(mdb, static_cast<int>(t->cur_row) - 1, &rowStart, &rowSize) != 0) Damaged(path);
        rowStart &= 0x1FFF;
        // A row keeps the layout the table had when it was written: it stores fewer columns
        // than the table when columns were added since, more when some were deleted. The
        // cracked fields follow the table's columns; the count is the row's own.
        const int stored = mdb_crack_row(t, rowStart, rowSize, fields.data());
        if (stored <= 0) Damaged(path);
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& col = columns[i];
            const MdbField& f = fields[i];
            const int index = static_cast<int>(i) + 1;
            if (col.rowIndex >= stored) {
                // Added after the row was written: the value Access shows for it.
                rc = col.mdbType == MDB_BOOL ? sqlite3_bind_int(stmt, index, 0) : sqlite3_bind_null(stmt, index);
            } else {
                if (!f.is_null && col.mdbType != MDB_BOOL &&
                    (f.start < rowStart || f.siz < 0 || static_cast<size_t>(f.start + f.siz) > rowStart + rowSize))
                    Damaged(path);
                rc = BindField(mdb, stmt, index, col, f);
            }
            if (rc == SQLITE_CORRUPT) Damaged(path);
            if (rc != SQLITE_OK) throw SqliteError(target, rc);
        }
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) throw SqliteError(target, rc);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // More rows than the table holds: the reader goes round in circles.
        if (++fetched > t->num_rows) Damaged(path);
    }
    // The reader skips pages it cannot read: fewer rows than the table holds means a
    // damaged file, never a short copy.
    if (fetched != t->num_rows) Damaged(path);
}

unsigned Get16(const unsigned char* at) { return static_cast<unsigned>(at[0] | at[1] << 8); }
std::size_t Get32(const unsigned char* at) {
    return static_cast<std::size_t>(at[0] | at[1] << 8 | at[2] << 16) | static_cast<std::size_t>(at[3]) << 24;
}

// Whether an object's properties (its LvProp) can be walked: the reader steps through their
// records by the lengths they give, and a length that does not move it on (a damaged file)
// sends it round for ever, taking memory at every step. Each record must hold at least its own
// header and end within its block.
bool SoundProperties(const unsigned char* kkd, std::size_t len, bool jet3) {
    // Other blocks the reader leaves alone.
    if (len < 4 || (std::memcmp(kkd, "KKD", 4) != 0 && std::memcmp(kkd, "MR2", 4) != 0)) return true;
    for (std::size_t pos = 4; pos < len;) {
        if (len - pos < 6) return false;
        const std::size_t size = Get32(kkd + pos);
        if (size < 6 || size > len - pos) return false;
        const unsigned char* block = kkd + pos + 6;
        const std::size_t blockSize = size - 6;
        switch (Get16(kkd + pos + 4)) {
        case 0x80:  // the names: each a length and its bytes
            for (std::size_t at = 0; at < blockSize;) {
                const std::size_t head = jet3 ? 1 : 2;
                if (blockSize - at < head) return false;
                const std::size_t name = jet3 ? block[at] : Get16(block + at);
                if (name > blockSize - at - head) return false;
                at += head + name;
            }
            break;
        case 0x00: case 0x01: {  // the values: a header with a name, then records of 8 bytes and more
            if (blockSize < 6) return false;
            std::size_t at = 6 + Get16(block + 4);
            while (at < blockSize) {
                if (blockSize - at < 8) return false;
                const std::size_t record = Get16(block + at);
                if (record < 8 || record > blockSize - at) return false;
                at += record;
            }
            break;
        }
        default:
            break;
        }
        pos += size;
    }
    return true;
}

// The catalog is read from MSysObjects, whose definition is always on page 2: a damaged file can
// lose tables there silently, or hold a page map or properties that lead the reader round in
// circles. Its rows are counted and their properties walked first, and no more rows are read
// than its definition holds.
void CheckCatalog(MdbHandle* mdb, const std::string& path) {
    MdbCatalogEntry objects{};
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = 2;
    std::strcpy(objects.object_name, "MSysObjects");
    Table table;
    table.def = mdb_read_table(&objects);
    if (!table.def || !mdb_read_columns(table.def)) Damaged(path);
    CheckPageMap(*table.def, path);
    MdbColumn* properties = nullptr;
    std::vector<char> bound(MDB_BIND_SIZE);
    int boundSize = 0;
    for (unsigned i = 0; i < table.def->num_cols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(table.def->columns, i));
        if (std::strcmp(c->name, "LvProp") == 0 && mdb_bind_column(table.def, static_cast<int>(i) + 1, bound.data(), &boundSize) > 0)
            properties = c;
    }
    const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;
    unsigned fetched = 0;
    mdb_rewind_table(table.def);
    while (mdb_fetch_row(table.def)) {
        if (++fetched > table.def->num_rows) Damaged(path);
        if (!properties || boundSize <= 0) continue;
        std::size_t size = 0;
        std::unique_ptr<void, decltype(&std::free)> kkd(mdb_ole_read_full(mdb, properties, &size), std::free);
        if (kkd && !SoundProperties(static_cast<const unsigned char*>(kkd.get()), size, jet3)) Damaged(path);
    }
    if (fetched != table.def->num_rows) Damaged(path);
}

// A file is made of whole pages. Bytes past the last whole page are a cut page when they begin
// like a page in use (its type, then 1), which the reader would miss without a word; other
// trailing bytes are no part of the database.
void CheckTail(MdbHandle* mdb, const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const auto page = static_cast<std::uintmax_t>(mdb->fmt->pg_size);
    if (ec || page == 0 || size % page < 2) return;
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - size % page));
    char head[2] = {};
    if (!in.read(head, 2)) Damaged(path);
    if (head[0] >= 0x01 && head[0] <= 0x09 && head[1] == 0x01) Damaged(path);
}

}  // namespace

void MdbImporter::Import(const std::string& accessPath, const std::function<sqlite3*()>& openTarget) {
    Handle h;
    h.mdb = mdb_open(accessPath.c_str(), MDB_NOFLAGS);
    if (!h.mdb) Damaged(accessPath);
    // An ACE file with a key on its first page has its pages encrypted (a database password),
    // which the reader cannot undo: it would read noise.
    if (h.mdb->f->jet_version >= MDB_VER_ACCDB_2007 && h.mdb->f->db_key != 0)
        throw RuntimeError(dberr::NotValidPassword,
                           "The Access file '" + accessPath + "' is encrypted with a password and cannot be read.");
    CheckTail(h.mdb, accessPath);
    mdb_set_bind_size(h.mdb, MDB_BIND_SIZE);
    sqlite3* target = openTarget();
    CheckCatalog(h.mdb, accessPath);
    if (!mdb_read_catalog(h.mdb, MDB_TABLE)) Damaged(accessPath);
    Exec(target, "BEGIN");
    for (unsigned i = 0; i < h.mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h.mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
        ImportTable(h.mdb, entry, target, accessPath);
    }
    Exec(target, "COMMIT");
}

}  // namespace orv::db
