/*
 * Keeps a table of Variants as one row-major vector with movable lower bounds, and counts its
 * changes so that indexes built on it can tell when they are stale. Each table object draws a
 * process-wide id from NewTable. edits_ rises on every change, shapeEdited_ records the last
 * change of bounds, rows or order, and columnEdited_ the last write handed out per column.
 * Edited(col) combines these, and RowsWithText rebuilds its per-thread index whenever that
 * revision differs. QuickSort sorts row numbers first, then moves whole rows through
 * ApplyRowOrder.
 */
#include "XArray.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>
#include <unordered_map>

#include "../RuntimeError.h"
#include "RowOrder.h"

namespace orv {

namespace {

// Three-way comparison squeezed to -1, 0 or 1. Without case, bytes are folded with std::tolower
// one by one and compared as unsigned. When one text is a prefix of the other the shorter sorts
// first, so "ab" against "abc" gives -1.
int CompareTexts(std::string_view x, std::string_view y, bool noCase) {
    if (!noCase) {
        const int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const int a = std::tolower(static_cast<unsigned char>(x[i]));
        const int b = std::tolower(static_cast<unsigned char>(y[i]));
        if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b) ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

}  // namespace

// The counter is shared by every table in the process and is atomic, so tables made on different
// threads draw different ids; the first id is 1.
std::uint64_t XArray::NewTable() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// A copy starts a table of its own, at its first revision; the table moved from is left empty.
XArray::XArray(const XArray& other)
    : rowLB_(other.rowLB_), colLB_(other.colLB_), rows_(other.rows_), cols_(other.cols_), cells_(other.cells_),
      columnEdited_(static_cast<size_t>(cols_)) {}

// The new table takes a fresh id from table_'s initializer and starts at edit 0. The moved-from
// table keeps its bounds and columns but has no rows, and ShapeEdited moves its revision on so an
// index built on its old cells no longer matches.
XArray::XArray(XArray&& other) noexcept
    : rowLB_(other.rowLB_), colLB_(other.colLB_), rows_(other.rows_), cols_(other.cols_),
      cells_(std::move(other.cells_)), columnEdited_(static_cast<size_t>(cols_)) {
    other.rows_ = 0;
    other.cells_.clear();
    other.ShapeEdited();
}

XArray& XArray::operator=(const XArray& other) {
    if (this != &other) *this = XArray(other);
    return *this;
}

// The id is renewed because the counters restart at 0: with the old id, a revision from before the
// assignment could come back equal while the cells differ.
XArray& XArray::operator=(XArray&& other) noexcept {
    if (this == &other) return *this;
    rowLB_ = other.rowLB_, colLB_ = other.colLB_, rows_ = other.rows_, cols_ = other.cols_;
    cells_ = std::move(other.cells_);
    table_ = NewTable();
    edits_ = shapeEdited_ = 0;
    columnEdited_.assign(static_cast<size_t>(cols_), 0);
    other.rows_ = 0;
    other.cells_.clear();
    other.ShapeEdited();
    return *this;
}

// A column outside the bounds answers the shape revision alone. Otherwise the later of the shape
// change and the column's last write counts: with shapeEdited_ 3 and that column written at edit
// 5, the answer holds edits 5.
XArray::Revision XArray::Edited(int col) const {
    const int c = col - colLB_;
    if (c < 0 || c >= cols_) return {table_, shapeEdited_};
    return {table_, std::max(shapeEdited_, columnEdited_[static_cast<size_t>(c)])};
}

// Called first so that resetting columnEdited_ to zeros below cannot take a column's revision back
// to an earlier value: shapeEdited_ now exceeds every earlier number.
void XArray::ReDim(int rowLB, int rowUB, int colLB, int colUB) {
    ShapeEdited();
    // An upper bound below the lower one gives zero rows or columns, which Clear relies on.
    const int rows = std::max(0, rowUB - rowLB + 1);
    const int cols = std::max(0, colUB - colLB + 1);
    if (rowLB == rowLB_ && colLB == colLB_ && cols == cols_) {
        // The same columns from the same first row: rows are added or dropped at the end.
        cells_.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
        if (rows == 0) cells_.shrink_to_fit();
    } else {
        std::vector<Variant> next(static_cast<size_t>(rows) * static_cast<size_t>(cols));
        for (int r = 0; r < rows; ++r) {
            // The old row of new row r: with old rowLB_ 1 and new rowLB 0, r 0 maps to -1 and
            // stays Empty, and r 1 takes old row 0.
            const int oldR = rowLB + r - rowLB_;
            if (oldR < 0 || oldR >= rows_) continue;
            for (int c = 0; c < cols; ++c) {
                const int oldC = colLB + c - colLB_;
                if (oldC < 0 || oldC >= cols_) continue;
                next[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] =
                    std::move(cells_[static_cast<size_t>(oldR) * static_cast<size_t>(cols_) + static_cast<size_t>(oldC)]);
            }
        }
        cells_ = std::move(next);
    }
    rowLB_ = rowLB;
    colLB_ = colLB;
    rows_ = rows;
    cols_ = cols;
    columnEdited_.assign(static_cast<size_t>(cols), 0);
}

void XArray::CheckCell(int row, int col) const {
    if (row < rowLB_ || row >= rowLB_ + rows_ || col < colLB_ || col >= colLB_ + cols_)
        throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
}

const Variant& XArray::Value(int row, int col) const {
    CheckCell(row, col);
    return cells_[At(row, col)];
}

Variant& XArray::Value(int row, int col) {
    CheckCell(row, col);
    // The column is marked before the reference is handed out, since the caller may write through
    // it; a plain read through this overload also makes indexes on that column rebuild.
    columnEdited_[static_cast<size_t>(col - colLB_)] = ++edits_;
    return cells_[At(row, col)];
}

int XArray::AppendRow() {
    ShapeEdited();
    // With no columns no cells are added, but the row count still grows.
    cells_.resize(cells_.size() + static_cast<size_t>(cols_));
    ++rows_;
    return UpperBound(1);
}

void XArray::ReserveRows(int rows) {
    if (rows > rows_) cells_.reserve(static_cast<size_t>(rows) * static_cast<size_t>(cols_));
}

void XArray::InsertRows(int at, int count) {
    if (count <= 0) return;
    // The revision moves on before the bounds are checked, so a call that throws still makes
    // indexes rebuild.
    ShapeEdited();
    // at may be one past the last row, which inserts at the end.
    if (at < rowLB_ || at > rowLB_ + rows_) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(at - rowLB_) * static_cast<size_t>(cols_)),
                  static_cast<size_t>(count) * static_cast<size_t>(cols_), Variant());
    rows_ += count;
}

void XArray::DeleteRows(int at, int count) {
    if (count <= 0) return;
    ShapeEdited();
    if (at < rowLB_ || at + count > rowLB_ + rows_) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(at - rowLB_) * static_cast<size_t>(cols_));
    cells_.erase(first, first + static_cast<std::ptrdiff_t>(static_cast<size_t>(count) * static_cast<size_t>(cols_)));
    rows_ -= count;
}

int XArray::Compare(const Variant& a, const Variant& b, CompareType type) {
    // Null and Empty count as equal to each other and sort before every other value.
    bool an = a.IsNull() || a.IsEmpty(), bn = b.IsNull() || b.IsEmpty();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    // Under Date, two values that both convert compare as dates; when only one converts it sorts
    // after the other; when neither does, the rules below decide.
    if (type == CompareType::Date) {
        double x = 0, y = 0;
        bool xo = true, yo = true;
        try { x = a.ToDate(); } catch (const RuntimeError&) { xo = false; }
        try { y = b.ToDate(); } catch (const RuntimeError&) { yo = false; }
        if (xo && yo) return x < y ? -1 : (x > y ? 1 : 0);
        if (xo != yo) return xo ? 1 : -1;
    }
    bool aNum = a.IsNumberKind() || a.Type() == VarType::Date || a.Type() == VarType::Boolean;
    bool bNum = b.IsNumberKind() || b.Type() == VarType::Date || b.Type() == VarType::Boolean;
    // Numbers, dates and Booleans compare by their double value unless TextNoCase asks for texts.
    if (aNum && bNum && type != CompareType::TextNoCase) {
        double x = a.ToDouble(), y = b.ToDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const bool noCase = type == CompareType::TextNoCase;
    // Texts are compared where they lie: a sort compares each cell many times.
    if (a.Type() == VarType::String && b.Type() == VarType::String) return CompareTexts(a.RawString(), b.RawString(), noCase);
    return CompareTexts(a.ToText(), b.ToText(), noCase);
}

int XArray::Find(int startRow, int col, const Variant& v, CompareType type) const {
    // Rows are read through the const Value, so a search marks no column as edited; rows before
    // the lower bound are skipped.
    for (int r = std::max(startRow, rowLB_); r < rowLB_ + rows_; ++r) {
        const Variant& cell = Value(r, col);
        if (type == CompareType::Default ? cell.Equals(v) : Compare(cell, v, type) == 0) return r;
    }
    return -1;
}

void XArray::QuickSort(int rowStart, int rowEnd, int col, SortOrder sortOrder, CompareType type) {
    // The range is clamped to the bounds and fewer than two rows return at once; CheckCell then
    // throws when col lies outside the columns.
    rowStart = std::max(rowStart, rowLB_);
    rowEnd = std::min(rowEnd, rowLB_ + rows_ - 1);
    if (rowEnd <= rowStart) return;
    CheckCell(rowStart, col);
    // Rows are moved through cells_ directly rather than Value, so the shape revision is what
    // tells indexes of every column that the order changed.
    ShapeEdited();
    // The rows' order is found on their numbers, then each row is moved once.
    const int count = rowEnd - rowStart + 1;
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
    // For Descending the comparison is turned around rather than the result reversed, so equal
    // cells keep their order in both directions.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int r = Compare(cells_[At(rowStart + x, col)], cells_[At(rowStart + y, col)], type);
        return sortOrder == SortOrder::Ascending ? r < 0 : r > 0;
    });
    const auto width = static_cast<std::ptrdiff_t>(cols_);
    std::vector<Variant> held(static_cast<size_t>(cols_));
    auto row = [&](int i) { return cells_.begin() + static_cast<std::ptrdiff_t>(At(rowStart + i, colLB_)); };
    // Each row is a block of cols_ cells. For order {2,0,1}: row 0 is held, row 2 moves to place
    // 0, row 1 to place 2, and the held row goes to place 1.
    ApplyRowOrder(
        order, [&](int i) { std::move(row(i), row(i) + width, held.begin()); },
        [&](int from, int to) { std::move(row(from), row(from) + width, row(to)); },
        [&](int to) { std::move(held.begin(), held.end(), row(to)); });
}

const std::vector<int>& RowsWithText(const XArray& table, int col, const std::string& text) {
    struct Index {
        bool built = false;
        XArray::Revision revision;
        int col = 0;
        std::unordered_map<std::string, std::vector<int>> rows;
    };
    thread_local Index index;
    static const std::vector<int> none;
    // The revision carries the table's id, so a lookup on another table, or after any change to
    // the column or the shape, rebuilds.
    if (!index.built || index.revision != table.Edited(col) || index.col != col) {
        // Cleared first, so an exception while rebuilding leaves the index marked as not built.
        index.built = false;
        index.rows.clear();
        // The table is const here, so reading its cells marks nothing and the revision taken after
        // the build still matches.
        for (int r = table.LowerBound(1); r <= table.UpperBound(1); ++r) index.rows[table(r, col).ToText()].push_back(r);
        index.revision = table.Edited(col);
        index.col = col;
        index.built = true;
    }
    const auto found = index.rows.find(text);
    // The reference holds only until the next call on this thread rebuilds the index; a text not
    // found answers the shared empty list.
    return found == index.rows.end() ? none : found->second;
}

}  // namespace orv
