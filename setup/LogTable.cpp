/*
 * Stores the request log's cells packed in two parallel row-major arrays: one kind byte and one
 * eight-byte value per cell, with each text replaced by its number in a shared Texts list. Set and
 * Value convert between Variant or query values and that form through Store and View. AppendRows
 * and MoveRowsTo copy cells between tables. They copy raw when both tables share one Texts and
 * renumber texts otherwise, and an empty target first takes the source's Texts so its copies stay
 * raw. QuickSort ranks a column's distinct values once and permutes whole rows.
 */
#include "LogTable.h"

#include <algorithm>
#include <bit>

#include "platform/Memory.h"
#include "platform/RuntimeError.h"
#include "platform/table/RowOrder.h"

namespace orv {

// Texts are only ever added; only Clear's new list lets them go, so rows moved away leave their
// texts counted.
std::uint32_t LogTable::Texts::NumberOf(std::string_view text) {
    if (const auto found = numbers.find(text); found != numbers.end()) return found->second;
    const auto number = static_cast<std::uint32_t>(list.size());
    list.emplace_back(text);
    // The map's key views the deque's own copy, which stays put as the deque grows at its end.
    numbers.emplace(list.back(), number);
    // The text, and its entry in the index (a node of two words and a number, and its bucket).
    bytes += sizeof(std::string) + (text.size() > 15 ? text.size() + 1 : 0) + 48;
    return number;
}

LogTable::LogTable(int columns) : columns_(columns), texts_(std::make_shared<Texts>()) {}

void LogTable::Clear() {
    rows_ = 0;
    // Swapping with empty vectors gives their memory back, which clear() would keep; tables still
    // sharing the old Texts keep it, as this table only takes a new one.
    std::vector<std::uint8_t>().swap(kinds_);
    std::vector<std::uint64_t>().swap(values_);
    texts_ = std::make_shared<Texts>();
}

void LogTable::ReserveRows(int rows) {
    if (rows <= rows_) return;
    const auto cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns_);
    kinds_.reserve(cells);
    values_.reserve(cells);
    // Rows about to be written for the first time: the values of a hundred thousand rows in
    // large pages.
    PreferLargePages(values_.data() + values_.size(), (values_.capacity() - values_.size()) * sizeof(std::uint64_t));
}

int LogTable::AppendRow() {
    kinds_.resize(kinds_.size() + static_cast<std::size_t>(columns_), static_cast<std::uint8_t>(VarType::Empty));
    values_.resize(values_.size() + static_cast<std::size_t>(columns_));
    return rows_++;
}

std::size_t LogTable::At(int row, int col) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(col);
}

void LogTable::Check(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= columns_) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
}

db::ColumnValue LogTable::View(std::size_t at) const {
    db::ColumnValue v;
    v.type = static_cast<VarType>(kinds_[at]);
    const std::uint64_t value = values_[at];
    switch (v.type) {
    // Numbers and dates are kept as their double's bits and read back bit for bit; every other
    // kind, Boolean, Empty and Null included, is a whole number.
    case VarType::Single: case VarType::Double: case VarType::Date: v.number = std::bit_cast<double>(value); break;
    case VarType::String: v.text = texts_->list[static_cast<std::size_t>(value)]; break;
    default: v.whole = static_cast<std::int64_t>(value); break;
    }
    return v;
}

void LogTable::Store(std::size_t at, const db::ColumnValue& v) {
    kinds_[at] = static_cast<std::uint8_t>(v.type);
    switch (v.type) {
    case VarType::Single: case VarType::Double: case VarType::Date: values_[at] = std::bit_cast<std::uint64_t>(v.number); break;
    // The text is numbered in this table's Texts, added if new; the cell holds only that number.
    case VarType::String: values_[at] = texts_->NumberOf(v.text); break;
    default: values_[at] = static_cast<std::uint64_t>(v.whole); break;
    }
}

Variant LogTable::Value(int row, int col) const {
    Check(row, col);
    return View(At(row, col)).ToVariant();
}

void LogTable::Set(int row, int col, const db::ColumnValue& v) {
    Check(row, col);
    Store(At(row, col), v);
}

void LogTable::Set(int row, int col, const Variant& v) {
    db::ColumnValue value;
    value.type = v.Type();
    switch (v.Type()) {
    case VarType::Empty: case VarType::Null: break;
    // Booleans are stored as 1 or 0; Empty and Null carry no value.
    case VarType::Boolean: value.whole = v.RawBool() ? 1 : 0; break;
    case VarType::Single: case VarType::Double: case VarType::Date: value.number = v.RawDouble(); break;
    case VarType::String: value.text = v.RawString(); break;
    default: value.whole = v.RawInt(); break;
    }
    Set(row, col, value);
}

void LogTable::CopyCell(std::size_t to, const LogTable& source, std::size_t from) {
    // Raw copying holds only when both tables number texts in one list, or the cell is no text;
    // otherwise the text is read from the source's list and numbered afresh here, so source number
    // 4 may become 0.
    if (source.texts_ == texts_ || static_cast<VarType>(source.kinds_[from]) != VarType::String) {
        kinds_[to] = source.kinds_[from];
        values_[to] = source.values_[from];
    } else {
        Store(to, source.View(from));
    }
}

void LogTable::AppendRows(const LogTable& source, int start, int count) {
    if (count <= 0) return;
    if (source.columns_ != columns_) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
    // Both the first and the last row asked for must exist, checked before any row is appended.
    source.Check(start, 0);
    source.Check(start + count - 1, 0);
    // An empty table takes the texts of the one it is filled from: its rows are then copied
    // as they lie.
    if (rows_ == 0 && &source != this) texts_ = source.texts_;
    ReserveRows(rows_ + count);
    for (int i = 0; i < count; ++i) {
        const int row = AppendRow();
        for (int c = 0; c < columns_; ++c) CopyCell(At(row, c), source, source.At(start + i, c));
    }
}

void LogTable::MoveRowsTo(const std::vector<int>& rows, LogTable& target) {
    if (rows.empty() || &target == this) return;
    if (target.columns_ != columns_) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
    if (target.rows_ == 0) target.texts_ = texts_;
    target.ReserveRows(target.rows_ + static_cast<int>(rows.size()));
    for (const int row : rows) {
        // Each row is checked when reached: a bad one raises error 9 after the rows before it were
        // appended to target, while this table still holds them all.
        Check(row, 0);
        const int to = target.AppendRow();
        for (int c = 0; c < columns_; ++c) target.CopyCell(target.At(to, c), *this, At(row, c));
    }
    // The rows left close up in one pass.
    const auto width = static_cast<std::size_t>(columns_);
    int kept = 0;
    std::size_t next = 0;
    for (int row = 0; row < rows_; ++row) {
        // The walk relies on the list being ascending without repeats; e.g. moving {1, 3} out of
        // five rows copies row 2 to 1 and row 4 to 2, leaving three.
        if (next < rows.size() && rows[next] == row) {
            ++next;
            continue;
        }
        if (kept != row) {
            std::copy_n(kinds_.begin() + static_cast<std::ptrdiff_t>(At(row, 0)), width, kinds_.begin() + static_cast<std::ptrdiff_t>(At(kept, 0)));
            std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(At(row, 0)), width, values_.begin() + static_cast<std::ptrdiff_t>(At(kept, 0)));
        }
        ++kept;
    }
    rows_ = kept;
    kinds_.resize(At(kept, 0));
    values_.resize(At(kept, 0));
}

void LogTable::QuickSort(int rowStart, int rowEnd, int col, XArray::SortOrder order, XArray::CompareType type) {
    rowStart = std::max(rowStart, 0);
    // Clamped to the table, so an empty table (rowEnd -1) or a single row returns without error.
    rowEnd = std::min(rowEnd, rows_ - 1);
    if (rowEnd <= rowStart) return;
    // Checked only for two rows or more; raises error 9 for a column out of range.
    Check(rowStart, col);
    const int count = rowEnd - rowStart + 1;
    auto cell = [&](int i) { return At(rowStart + i, col); };
    // The column's distinct values (a text is one number however many rows show it) are ranked
    // once by XArray::Compare, values it finds equal sharing a rank; the rows are then sorted on
    // their ranks, which keeps XArray's order exactly.
    std::vector<int> byValue(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) byValue[static_cast<std::size_t>(i)] = i;
    auto key = [&](int i) { return std::pair(kinds_[cell(i)], values_[cell(i)]); };
    // Same kind and bits means the same value: within one table a text always has one number, so
    // grouping compares no text.
    std::sort(byValue.begin(), byValue.end(), [&](int x, int y) { return key(x) < key(y); });
    std::vector<int> distinctOf(static_cast<std::size_t>(count));
    std::vector<Variant> distinct;
    for (std::size_t i = 0; i < byValue.size(); ++i) {
        if (i == 0 || key(byValue[i]) != key(byValue[i - 1])) distinct.push_back(View(cell(byValue[i])).ToVariant());
        distinctOf[static_cast<std::size_t>(byValue[i])] = static_cast<int>(distinct.size()) - 1;
    }
    std::vector<int> ranked(distinct.size());
    for (std::size_t d = 0; d < distinct.size(); ++d) ranked[d] = static_cast<int>(d);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](int x, int y) { return XArray::Compare(distinct[static_cast<std::size_t>(x)], distinct[static_cast<std::size_t>(y)], type) < 0; });
    std::vector<int> rank(distinct.size());
    for (std::size_t i = 0, r = 0; i < ranked.size(); ++i) {
        // Adjacent distinct values that Compare finds equal share a rank, so cells of different
        // raw form that Compare calls equal sort as ties.
        if (i > 0 && XArray::Compare(distinct[static_cast<std::size_t>(ranked[i - 1])], distinct[static_cast<std::size_t>(ranked[i])], type) != 0) ++r;
        rank[static_cast<std::size_t>(ranked[i])] = static_cast<int>(r);
    }
    std::vector<int> rowRank(static_cast<std::size_t>(count));
    // E.g. cells 3, 1, 3, 2 get ranks 2, 0, 2, 1; ascending gives sorted = 1, 3, 0, 2 and
    // descending 0, 2, 3, 1, the two 3s keeping their order both ways.
    for (int i = 0; i < count; ++i) rowRank[static_cast<std::size_t>(i)] = rank[static_cast<std::size_t>(distinctOf[static_cast<std::size_t>(i)])];
    std::vector<int> sorted(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) sorted[static_cast<std::size_t>(i)] = i;
    const bool ascending = order == XArray::SortOrder::Ascending;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int x, int y) {
        const int a = rowRank[static_cast<std::size_t>(x)], b = rowRank[static_cast<std::size_t>(y)];
        return ascending ? a < b : a > b;
    });
    // Each row is moved once.
    const auto width = static_cast<std::ptrdiff_t>(columns_);
    std::vector<std::uint8_t> heldKinds(static_cast<std::size_t>(width));
    std::vector<std::uint64_t> heldValues(static_cast<std::size_t>(width));
    auto kindsOf = [&](int i) { return kinds_.begin() + static_cast<std::ptrdiff_t>(At(rowStart + i, 0)); };
    auto valuesOf = [&](int i) { return values_.begin() + static_cast<std::ptrdiff_t>(At(rowStart + i, 0)); };
    // ApplyRowOrder gets three callbacks, positions counted from rowStart: one copies a whole row
    // aside, one copies one row over another, and the last writes the row set aside back.
    ApplyRowOrder(
        sorted,
        [&](int i) {
            std::copy_n(kindsOf(i), width, heldKinds.begin());
            std::copy_n(valuesOf(i), width, heldValues.begin());
        },
        [&](int from, int to) {
            std::copy_n(kindsOf(from), width, kindsOf(to));
            std::copy_n(valuesOf(from), width, valuesOf(to));
        },
        [&](int to) {
            std::copy_n(heldKinds.begin(), width, kindsOf(to));
            std::copy_n(heldValues.begin(), width, valuesOf(to));
        });
}

std::size_t LogTable::BytesHeld() const {
    // Capacities, not sizes, so reserved rows count; a Texts shared with other tables is counted
    // in full by each of them.
    return kinds_.capacity() + values_.capacity() * sizeof(std::uint64_t) + texts_->bytes;
}

}  // namespace orv
