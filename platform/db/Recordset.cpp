#include <sqlite3.h>

#include "ConnectionImpl.h"
#include "DbError.h"
#include "SqliteExtensions.h"
#include "SqliteValue.h"

namespace orv::db {

// The rows are read whole when the query opens (as a client-side cursor does), so no read
// lock outlives Open and closing the connection cannot disturb an open recordset.
struct Recordset::Impl {
    bool open = false;
    std::vector<ColumnInfo> columnInfo;
    std::vector<Variant> cells;  // row after row
    size_t columns = 0;
    size_t rows = 0;
    size_t current = 0;

    void RequireOpen() const {
        if (!open) throw RuntimeError(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    }
    const Variant& Cell(size_t col) const {
        RequireOpen();
        if (current >= rows)
            throw RuntimeError(dberr::NoCurrentRecord,
                               "Either BOF or EOF is True, or the current record has been deleted.");
        return cells[current * columns + col];
    }
    // Where two columns share the name, the one named with AS wins.
    size_t IndexOf(const std::string& name) const {
        RequireOpen();
        size_t found = columns;
        for (size_t i = 0; i < columns; ++i) {
            const std::string& n = columnInfo[i].name;
            if (CompareNoCase(n.data(), static_cast<int>(n.size()), name.data(), static_cast<int>(name.size())) != 0)
                continue;
            if (columnInfo[i].aliased) return i;
            if (found == columns) found = i;
        }
        if (found < columns) return found;
        throw RuntimeError(dberr::ItemNotFound,
                           "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    }
};

Recordset::Recordset() : impl_(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

void Recordset::Open(const std::string& jetSql, Connection& connection, const std::vector<Variant>& params) {
    if (impl_->open) throw RuntimeError(dberr::ObjectOpen, "Operation is not allowed when the object is open.");
    auto stmt = connection.impl().Prepare(jetSql);
    stmt->Bind(params);
    sqlite3_stmt* s = stmt->get();
    Impl next;
    bool row = stmt->Step();  // the columns are final after the first step
    next.columnInfo = stmt->columns();
    next.columns = next.columnInfo.size();
    for (; row; row = stmt->Step()) {
        for (size_t i = 0; i < next.columns; ++i)
            next.cells.push_back(ReadColumn(s, static_cast<int>(i), next.columnInfo[i].kind));
        ++next.rows;
    }
    next.open = true;
    *impl_ = std::move(next);
}

ObjectState Recordset::State() const { return impl_->open ? ObjectState::Open : ObjectState::Closed; }

void Recordset::Close() { *impl_ = Impl(); }

bool Recordset::Eof() const {
    impl_->RequireOpen();
    return impl_->current >= impl_->rows;
}

void Recordset::MoveNext() {
    impl_->RequireOpen();
    if (impl_->current >= impl_->rows)
        throw RuntimeError(dberr::NoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
    ++impl_->current;
}

Variant Recordset::Field(const std::string& name) const { return impl_->Cell(impl_->IndexOf(name)); }

int Recordset::FieldCount() const {
    impl_->RequireOpen();
    return static_cast<int>(impl_->columns);
}

std::string Recordset::FieldName(int index) const {
    impl_->RequireOpen();
    if (index < 0 || static_cast<size_t>(index) >= impl_->columns)
        throw RuntimeError(dberr::ItemNotFound,
                           "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return impl_->columnInfo[static_cast<size_t>(index)].name;
}

Variant Recordset::FieldValue(int index) const {
    FieldName(index);
    return impl_->Cell(static_cast<size_t>(index));
}

XArray Recordset::GetRows() {
    impl_->RequireOpen();
    Impl& r = *impl_;
    int count = static_cast<int>(r.rows - std::min(r.current, r.rows));
    XArray out(0, count - 1, 0, static_cast<int>(r.columns) - 1);
    for (int row = 0; row < count; ++row, ++r.current)
        for (size_t c = 0; c < r.columns; ++c) out(row, static_cast<int>(c)) = std::move(r.cells[r.current * r.columns + c]);
    return out;
}

}  // namespace orv::db
