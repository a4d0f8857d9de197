#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ConnectionImpl.h"
#include "DbError.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Cp1252.h"
#include "sqlite/SqliteExtensions.h"
#include "sqlite/SqliteValue.h"

namespace orv::db {

// Open reads the rows whole when the query opens (as a client-side cursor does), so no read
// lock outlives Open and closing the connection cannot disturb an open recordset; OpenForward
// leaves the current row in the statement, reads a column of it only when it is asked for
// (most of a wide row never is), and steps to the next as the walk moves. Rows are kept packed: a
// fixed-size cell per value and every text in one buffer, so that a query of a hundred
// thousand rows costs a few allocations rather than one or more per value; a Variant is
// built only for the value asked for.
struct Recordset::Impl {
    struct Cell {
        VarType type = VarType::Null;
        std::uint32_t size = 0;   // a text's length (SQLite keeps none over 2^31 - 1 bytes)
        std::uint64_t value = 0;  // a whole number, a number's bits, or a text's offset
    };

    bool open = false;
    // A forward walk's current row is the pending statement's: no cells, its values read from
    // the statement where SQLite holds them, until the next step (a text is not copied, as most
    // are read once, into the answer).
    bool live = false;
    std::optional<Statement> pending;  // the statement while rows remain to be read
    Columns columnInfo;  // the statement's, shared
    std::vector<Cell> cells;  // row after row
    std::string texts;
    size_t columns = 0;
    size_t rows = 0;
    size_t current = 0;

    // Closed, keeping the buffers' room within reason: a request opens one query after
    // another on its recordset, and their rows need not be allocated afresh each time.
    void Reset() {
        open = false;
        live = false;
        pending.reset();
        columnInfo.reset();
        constexpr size_t kKeptRoom = 64 * 1024;
        if (cells.capacity() * sizeof(Cell) > kKeptRoom) std::vector<Cell>().swap(cells);
        if (texts.capacity() > kKeptRoom) std::string().swap(texts);
        cells.clear();
        texts.clear();
        columns = rows = current = 0;
    }
    void RequireOpen() const {
        if (!open) throw RuntimeError(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    }
    // The statement's current row added to the cells.
    void AddRow() {
        sqlite3_stmt* s = pending->get();
        const std::vector<ColumnInfo>& info = columnInfo->list;
        const size_t first = cells.size();
        cells.resize(first + columns);
        for (size_t i = 0; i < columns; ++i) Set(cells[first + i], ReadColumnValue(s, static_cast<int>(i), info[i].kind));
        ++rows;
    }
    // Steps to further rows and adds them, at most limit; the statement goes when its last
    // row has been read, and with it its lock.
    void Read(size_t limit) {
        for (size_t read = 0; read < limit; ++read) {
            if (!pending->Step()) {
                pending.reset();
                return;
            }
            AddRow();
        }
    }
    // The next row of a forward walk in place of the current one.
    void ReadNext() {
        rows = 0;  // none current when the step fails
        if (pending->Step()) {
            rows = 1;
            return;
        }
        pending.reset();
    }
    void Set(Cell& c, const ColumnValue& v) {
        c.type = v.type;
        switch (v.type) {
        case VarType::Single: case VarType::Double: case VarType::Date:
            c.value = std::bit_cast<std::uint64_t>(v.number);
            break;
        case VarType::String:
            c.size = static_cast<std::uint32_t>(v.text.size());
            c.value = texts.size();
            texts.append(v.text);
            break;
        default:
            c.value = static_cast<std::uint64_t>(v.whole);
            break;
        }
    }
    ColumnValue View(const Cell& c) const {
        ColumnValue v;
        v.type = c.type;
        switch (c.type) {
        case VarType::Single: case VarType::Double: case VarType::Date:
            v.number = std::bit_cast<double>(c.value);
            break;
        case VarType::String:
            v.text = std::string_view(texts).substr(static_cast<size_t>(c.value), c.size);
            break;
        default:
            v.whole = static_cast<std::int64_t>(c.value);
            break;
        }
        return v;
    }
    // The current row's value of a column found by Column or IndexOf (which tell a closed
    // recordset).
    ColumnValue Current(size_t col) const {
        if (current >= rows)
            throw RuntimeError(dberr::NoCurrentRecord,
                               "Either BOF or EOF is True, or the current record has been deleted.");
        if (live) return ReadColumnValue(pending->get(), static_cast<int>(col), columnInfo->list[col].kind);
        return View(cells[current * columns + col]);
    }
    Variant CellValue(size_t col) const { return Current(col).ToVariant(); }
    // A column's index given from outside, checked.
    size_t Column(int index) const {
        RequireOpen();
        if (index < 0 || static_cast<size_t>(index) >= columns)
            throw RuntimeError(dberr::ItemNotFound,
                               "Item cannot be found in the collection corresponding to the requested name or ordinal.");
        return static_cast<size_t>(index);
    }
    size_t IndexOf(std::string_view name) const {
        const size_t found = Find(name);
        if (found < columns) return found;
        throw RuntimeError(dberr::ItemNotFound,
                           "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    }
    // Where two columns share the name, the one named with AS wins; columns when none has it.
    size_t Find(std::string_view name) const {
        RequireOpen();
        const ColumnSet& set = *columnInfo;
        if (const auto found = set.FindPlain(name)) return *found;
        const bool asciiName = cp1252::SameInBoth(name);
        // An ASCII name matches an ASCII column only with the same length: most columns are
        // passed over without a comparison.
        size_t found = columns;
        for (size_t i = 0; i < columns; ++i) {
            const ColumnInfo& c = set.list[i];
            const bool same = asciiName && c.ascii ? SameAsciiNoCase(c.name, name)
                                                   : CompareNoCase(c.name.data(), static_cast<int>(c.name.size()),
                                                                   name.data(), static_cast<int>(name.size())) == 0;
            if (!same) continue;
            if (c.aliased) return i;
            if (found == columns) found = i;
        }
        return found;
    }
};

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

void Recordset::Open(const std::string& jetSql, Connection& connection, const std::vector<Variant>& params) {
    OpenRows(jetSql, connection, params, false);
}

void Recordset::OpenForward(const std::string& jetSql, Connection& connection, const std::vector<Variant>& params) {
    OpenRows(jetSql, connection, params, true);
}

void Recordset::OpenRows(const std::string& jetSql, Connection& connection, const std::vector<Variant>& params,
                         bool forward) {
    if (impl_->open) throw RuntimeError(dberr::ObjectOpen, "Operation is not allowed when the object is open.");
    Impl& r = *impl_;
    try {
        r.pending.emplace(connection.impl().Prepare(jetSql));
        r.pending->Bind(params);
        const bool row = r.pending->Step();  // the columns are final after the first step
        r.columnInfo = r.pending->columns();
        r.columns = r.columnInfo->list.size();
        if (row && forward) {
            r.live = true;
            r.rows = 1;
        } else if (row) {
            r.AddRow();
            r.Read(std::numeric_limits<size_t>::max());
        } else {
            r.pending.reset();
        }
    } catch (...) {
        r.Reset();
        throw;
    }
    r.open = true;
}

ObjectState Recordset::State() const { return impl_->open ? ObjectState::Open : ObjectState::Closed; }

void Recordset::Close() { impl_->Reset(); }

bool Recordset::Eof() const {
    impl_->RequireOpen();
    return impl_->current >= impl_->rows;
}

void Recordset::MoveNext() {
    impl_->RequireOpen();
    if (impl_->current >= impl_->rows)
        throw RuntimeError(dberr::NoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
    if (impl_->pending) impl_->ReadNext();
    else ++impl_->current;
}

Variant Recordset::Field(std::string_view name) const { return impl_->CellValue(impl_->IndexOf(name)); }

int Recordset::FieldIndex(std::string_view name) const { return static_cast<int>(impl_->IndexOf(name)); }

int Recordset::FindField(std::string_view name) const {
    const size_t found = impl_->Find(name);
    return found < impl_->columns ? static_cast<int>(found) : -1;
}

bool Recordset::PlainFieldNames() const {
    impl_->RequireOpen();
    return impl_->columnInfo->plain;
}

int Recordset::FieldCount() const {
    impl_->RequireOpen();
    return static_cast<int>(impl_->columns);
}

std::string Recordset::FieldName(int index) const {
    const size_t column = impl_->Column(index);
    return impl_->columnInfo->list[column].name;
}

Variant Recordset::FieldValue(int index) const { return impl_->CellValue(impl_->Column(index)); }

ColumnValue Recordset::FieldView(int index) const { return impl_->Current(impl_->Column(index)); }

XArray Recordset::GetRows() {
    impl_->RequireOpen();
    Impl& r = *impl_;
    if (r.pending) {  // the rest of a forward walk, from its current row on, into cells
        const bool row = r.current < r.rows;
        r.live = false;
        r.rows = r.current = 0;
        if (row) r.AddRow();
        r.Read(std::numeric_limits<size_t>::max());
    }
    int count = static_cast<int>(r.rows - std::min(r.current, r.rows));
    XArray out(0, count - 1, 0, static_cast<int>(r.columns) - 1);
    for (int row = 0; row < count; ++row, ++r.current)
        for (size_t c = 0; c < r.columns; ++c) out(row, static_cast<int>(c)) = r.View(r.cells[r.current * r.columns + c]).ToVariant();
    return out;
}

}  // namespace orv::db
