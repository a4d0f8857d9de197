/*
 * Prepares one INSERT for a table, with a placeholder per column in the table's column order, and
 * keeps a name-to-position map. Set overloads fill a buffered row of variants, turning Money, Qty
 * and Day into REAL; Insert binds every position, steps, resets the statement, counts the row and
 * refills the buffer with defaults. A row is built by Set calls followed by one Insert. table_ is
 * a reference, so the TableDef must outlive the writer.
 */
#include "TableWriter.h"

#include <sqlite3.h>

#include "demo/SqliteFile.h"
#include "platform/RuntimeError.h"

namespace orv::demo {

namespace {
constexpr long kSqliteError = 3000;
}

TableWriter::TableWriter(SqliteFile& file, const TableDef& table) : table_(table) {
    // No column list is named, so the placeholders must follow the table's column order, which
    // this loop keeps.
    std::string sql = "INSERT INTO [" + table.name + "] VALUES (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        sql += i ? ", ?" : "?";
        // emplace keeps the first position if a name repeats.
        index_.emplace(table.columns[i].name, static_cast<int>(i));
    }
    sql += ")";
    if (db::PrepareStatement(file.Handle(), sql, stmt_) != SQLITE_OK)
        throw RuntimeError(kSqliteError, "Cannot prepare insert into " + table.name + ": " +
                                             sqlite3_errmsg(file.Handle()));
    // Fills the buffer so a column never Set still has its default.
    Reset();
}

int TableWriter::Column(std::string_view name) const {
    auto it = index_.find(name);
    // The transparent hash and equal_to<> let find take the string_view without building a
    // std::string.
    if (it == index_.end())
        throw RuntimeError(kSqliteError, "Table " + table_.name + " has no column " + std::string(name));
    return it->second;
}

void TableWriter::Reset() {
    row_.assign(table_.columns.size(), Value{});
    for (size_t i = 0; i < row_.size(); ++i)
        row_[i] = IsTextType(table_.columns[i].type) ? Value{std::string()} : Value{std::int64_t{0}};
}

TableWriter& TableWriter::Set(std::string_view column, const std::string& text) {
    row_[Column(column)] = text;
    return *this;
}

TableWriter& TableWriter::Set(std::string_view column, int number) {
    row_[Column(column)] = std::int64_t{number};
    return *this;
}

TableWriter& TableWriter::Set(std::string_view column, double number) {
    row_[Column(column)] = number;
    return *this;
}

TableWriter& TableWriter::Set(std::string_view column, Money money) {
    // For example paise 1250 is stored as 12.5.
    row_[Column(column)] = static_cast<double>(money.paise) / 100.0;
    return *this;
}

TableWriter& TableWriter::Set(std::string_view column, Qty quantity) {
    // For example milli 1500 is stored as 1.5.
    row_[Column(column)] = static_cast<double>(quantity.milli) / 1000.0;
    return *this;
}

TableWriter& TableWriter::Set(std::string_view column, Day day) {
    row_[Column(column)] = static_cast<double>(day.serial);
    return *this;
}

TableWriter& TableWriter::SetNull(std::string_view column) {
    // The monostate is bound as NULL in Insert.
    row_[Column(column)] = std::monostate{};
    return *this;
}

void TableWriter::Insert() {
    for (size_t i = 0; i < row_.size(); ++i) {
        int p = static_cast<int>(i) + 1;
        const Value& v = row_[i];
        if (std::holds_alternative<std::int64_t>(v)) sqlite3_bind_int64(stmt_.get(), p, std::get<std::int64_t>(v));
        else if (std::holds_alternative<double>(v)) sqlite3_bind_double(stmt_.get(), p, std::get<double>(v));
        else if (std::holds_alternative<std::string>(v)) {
            const std::string& s = std::get<std::string>(v);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on row_
            // later.
            sqlite3_bind_text(stmt_.get(), p, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        } else sqlite3_bind_null(stmt_.get(), p);
    }
    int rc = sqlite3_step(stmt_.get());
    // Reset before the check leaves the statement reusable even when the step failed; a failed row
    // keeps its values and is not counted.
    sqlite3_reset(stmt_.get());
    if (rc != SQLITE_DONE)
        throw RuntimeError(kSqliteError, "Cannot insert into " + table_.name + ": " +
                                             sqlite3_errmsg(sqlite3_db_handle(stmt_.get())));
    ++rows_;
    Reset();
}

}  // namespace orv::demo
