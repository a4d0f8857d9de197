// The statement store of a connection against the translation alone. A statement whose quoted
// texts are taken out runs on a statement prepared for its shape, those texts bound as values;
// it must answer as its own translation answers, run directly. Each input runs through a
// connection after the same statement with other quoted values (so that the kept statement is
// bound anew), then again as it stands, and each answer (columns, rows, or the error's number)
// is compared with the direct one over the company database's tables with a few rows (written to a
// temporary file at the start). No statement may write or attach a file.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "FuzzCompanyTables.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/DbError.h"
#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/db/sqlite/SqliteValue.h"
#include "platform/db/sqlite/TextShape.h"
#include "platform/db/jet/Schema.h"
#include "platform/db/jet/Translator.h"

namespace {

constexpr int kMaxRows = 64;
constexpr int kProgressSteps = 1000;   // VM steps between checks
constexpr int kMaxProgressCalls = 200;  // a statement that runs longer is stopped

int progressCalls = 0;
bool stopped = false;  // the run was stopped (the two runs may take different steps)

int Progress(void*) {
    if (++progressCalls <= kMaxProgressCalls) return 0;
    stopped = true;
    return 1;
}

// A value as compared: its kind and its bytes.
std::string Shown(const orv::db::ColumnValue& v) {
    std::string out = std::to_string(static_cast<int>(v.type)) + ":";
    switch (v.type) {
    case orv::VarType::Single: case orv::VarType::Double: case orv::VarType::Date: {
        std::uint64_t bits = 0;
        static_assert(sizeof bits == sizeof v.number);
        std::memcpy(&bits, &v.number, sizeof bits);
        return out + std::to_string(bits);
    }
    case orv::VarType::String:
        return out.append(v.text);
    default:
        return out + std::to_string(v.whole);
    }
}

// What a statement answered: its columns and first rows, or the number of its error.
struct Answer {
    bool stopped = false;
    long error = 0;
    std::string columns, rows;
};

struct Database {
    std::string path;
    orv::db::Connection cn;
    sqlite3* db = nullptr;  // the connection's own handle

    Database() {
        path = (std::filesystem::temp_directory_path() /
                ("orv_fuzz_statement_" + std::to_string(::getpid()) + ".db")).string();
        std::filesystem::remove(path);
        sqlite3* writer = nullptr;
        sqlite3_open(path.c_str(), &writer);
        orv::db::RegisterSqliteExtensions(writer);
        orv::fuzz::Exec(writer, "BEGIN");
        orv::fuzz::AddCompanyTables(writer);
        orv::fuzz::Exec(writer, "COMMIT");
        sqlite3_close(writer);
        cn.Open(path);
        db = cn.impl().handle->get();
        // Reading is all a statement may do: no file is written, none attached.
        orv::fuzz::Exec(db, "PRAGMA query_only = 1");
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_progress_handler(db, kProgressSteps, Progress, nullptr);
    }
    ~Database() {
        cn.Close();
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }

    // The statement through the connection, its statement store and its recordset.
    Answer Through(const std::string& jet) {
        Answer a;
        progressCalls = 0;
        stopped = false;
        try {
            orv::db::Recordset rs;
            rs.OpenForward(jet, cn);
            for (int col = 0; col < rs.FieldCount(); ++col) a.columns += rs.FieldName(col) + "|";
            for (int row = 0; row < kMaxRows && !rs.Eof(); ++row, rs.MoveNext())
                for (int col = 0; col < rs.FieldCount(); ++col) a.rows += Shown(rs.FieldView(col)) + "|";
        } catch (const orv::RuntimeError& e) {
            a.error = e.Number();
        }
        a.stopped = stopped;
        return a;
    }

    // The statement's own translation prepared and run on the same handle, as the layer runs a
    // statement it does not keep.
    Answer Direct(const std::string& jet) {
        Answer a;
        progressCalls = 0;
        stopped = false;
        sqlite3_stmt* stmt = nullptr;
        try {
            const orv::db::jet::Translation t = orv::db::jet::Translator::TranslateUncached(jet, *cn.impl().schema, db);
            int rc = sqlite3_prepare_v2(db, t.sql.c_str(), static_cast<int>(t.sql.size()), &stmt, nullptr);
            if (rc != SQLITE_OK) throw orv::db::SqliteError(db, rc);
            if (!stmt) throw orv::RuntimeError(orv::db::dberr::SyntaxError, "The SQL statement is empty.");
            if (sqlite3_bind_parameter_count(stmt) != 0) throw orv::RuntimeError(orv::db::dberr::UnknownColumn, "");
            rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw orv::db::SqliteError(db, rc);
            const orv::db::Columns columns = orv::db::ColumnsOf(stmt, t);
            for (const auto& c : columns->list) a.columns += c.name + "|";
            for (int row = 0; row < kMaxRows && rc == SQLITE_ROW; ++row) {
                for (size_t col = 0; col < columns->list.size(); ++col)
                    a.rows += Shown(orv::db::ReadColumnValue(stmt, static_cast<int>(col), columns->list[col].kind)) + "|";
                rc = sqlite3_step(stmt);
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw orv::db::SqliteError(db, rc);
            }
        } catch (const orv::RuntimeError& e) {
            a.error = e.Number();
            a.columns.clear();
            a.rows.clear();
        }
        sqlite3_finalize(stmt);
        a.stopped = stopped;
        return a;
    }
};

Database& Db() {
    static Database database;
    return database;
}

// The statement with each quoted text replaced by another ("01", which the rows hold, or "").
std::string WithOtherValues(const orv::db::TextShape& shape) {
    std::string other;
    size_t value = 0;
    for (size_t i = 0; i < shape.text.size(); ++i) {
        if (shape.text[i] != '\x01') {
            other += shape.text[i];
            continue;
        }
        i = shape.text.find('\x01', i + 1);  // past the marker's number
        other += shape.values[value++] == "01" ? "" : "01";
    }
    return other;
}

void Compare(const Answer& through, const Answer& direct, const char* what) {
    if (through.stopped || direct.stopped) return;
    if (through.error != direct.error || through.columns != direct.columns || through.rows != direct.rows) {
        std::fprintf(stderr, "%s\nthrough: %ld %s\n%s\ndirect: %ld %s\n%s\n", what, through.error,
                     through.columns.c_str(), through.rows.c_str(), direct.error, direct.columns.c_str(),
                     direct.rows.c_str());
        FUZZ_CHECK(false, "a statement answers through the statement store as its own translation does");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string jet(reinterpret_cast<const char*>(data), size);
    Database& d = Db();
    d.cn.impl().handle->ForgetStatements();  // each input from an empty store
    if (const auto shape = orv::db::ShapeOf(jet)) {
        const std::string other = WithOtherValues(*shape);
        Compare(d.Through(other), d.Direct(other), "with other quoted texts");
    }
    const Answer direct = d.Direct(jet);
    Compare(d.Through(jet), direct, "after other quoted texts");
    Compare(d.Through(jet), direct, "again");
    return 0;
}
