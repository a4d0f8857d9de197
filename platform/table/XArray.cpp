#include "XArray.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <unordered_map>

#include "../RuntimeError.h"

namespace orv {

std::uint64_t XArray::NewTable() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// A copy starts a table of its own, at its first revision; the table moved from is left empty.
XArray::XArray(const XArray& other)
    : rowLB_(other.rowLB_), colLB_(other.colLB_), rows_(other.rows_), cols_(other.cols_), data_(other.data_),
      columnEdited_(static_cast<size_t>(cols_)) {}

XArray::XArray(XArray&& other) noexcept
    : rowLB_(other.rowLB_), colLB_(other.colLB_), rows_(other.rows_), cols_(other.cols_),
      data_(std::move(other.data_)), columnEdited_(static_cast<size_t>(cols_)) {
    other.rows_ = 0;
    other.data_.clear();
    other.ShapeEdited();
}

XArray& XArray::operator=(const XArray& other) {
    if (this != &other) *this = XArray(other);
    return *this;
}

XArray& XArray::operator=(XArray&& other) noexcept {
    if (this == &other) return *this;
    rowLB_ = other.rowLB_, colLB_ = other.colLB_, rows_ = other.rows_, cols_ = other.cols_;
    data_ = std::move(other.data_);
    table_ = NewTable();
    edits_ = shapeEdited_ = 0;
    columnEdited_.assign(static_cast<size_t>(cols_), 0);
    other.rows_ = 0;
    other.data_.clear();
    other.ShapeEdited();
    return *this;
}

XArray::Revision XArray::Edited(int col) const {
    const int c = col - colLB_;
    if (c < 0 || c >= cols_) return {table_, shapeEdited_};
    return {table_, std::max(shapeEdited_, columnEdited_[static_cast<size_t>(c)])};
}

void XArray::ReDim(int rowLB, int rowUB, int colLB, int colUB) {
    ShapeEdited();
    int rows = std::max(0, rowUB - rowLB + 1);
    int cols = std::max(0, colUB - colLB + 1);
    std::vector<std::vector<Variant>> next(static_cast<size_t>(rows), std::vector<Variant>(static_cast<size_t>(cols)));
    for (int r = 0; r < rows; ++r) {
        int oldR = rowLB + r - rowLB_;
        if (oldR < 0 || oldR >= rows_) continue;
        for (int c = 0; c < cols; ++c) {
            int oldC = colLB + c - colLB_;
            if (oldC < 0 || oldC >= cols_) continue;
            next[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                std::move(data_[static_cast<size_t>(oldR)][static_cast<size_t>(oldC)]);
        }
    }
    data_ = std::move(next);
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
    return data_[static_cast<size_t>(row - rowLB_)][static_cast<size_t>(col - colLB_)];
}

Variant& XArray::Value(int row, int col) {
    CheckCell(row, col);
    columnEdited_[static_cast<size_t>(col - colLB_)] = ++edits_;
    return data_[static_cast<size_t>(row - rowLB_)][static_cast<size_t>(col - colLB_)];
}

int XArray::AppendRow() {
    ShapeEdited();
    data_.emplace_back(static_cast<size_t>(cols_));
    ++rows_;
    return UpperBound(1);
}

void XArray::InsertRows(int at, int count) {
    if (count <= 0) return;
    ShapeEdited();
    if (at < rowLB_ || at > rowLB_ + rows_) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
    data_.insert(data_.begin() + (at - rowLB_), static_cast<size_t>(count), std::vector<Variant>(static_cast<size_t>(cols_)));
    rows_ += count;
}

void XArray::DeleteRows(int at, int count) {
    if (count <= 0) return;
    ShapeEdited();
    if (at < rowLB_ || at + count > rowLB_ + rows_) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
    data_.erase(data_.begin() + (at - rowLB_), data_.begin() + (at - rowLB_ + count));
    rows_ -= count;
}

int XArray::Compare(const Variant& a, const Variant& b, CompareType type) {
    bool an = a.IsNull() || a.IsEmpty(), bn = b.IsNull() || b.IsEmpty();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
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
    if (aNum && bNum && type != CompareType::TextNoCase) {
        double x = a.ToDouble(), y = b.ToDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    std::string x = a.ToText(), y = b.ToText();
    if (type == CompareType::TextNoCase) {
        auto lower = [](std::string s) {
            for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        x = lower(std::move(x));
        y = lower(std::move(y));
    }
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int XArray::Find(int startRow, int col, const Variant& v, CompareType type) const {
    for (int r = std::max(startRow, rowLB_); r < rowLB_ + rows_; ++r) {
        const Variant& cell = Value(r, col);
        if (type == CompareType::Default ? cell.Equals(v) : Compare(cell, v, type) == 0) return r;
    }
    return -1;
}

void XArray::QuickSort(int rowStart, int rowEnd, int col, SortOrder order, CompareType type) {
    rowStart = std::max(rowStart, rowLB_);
    rowEnd = std::min(rowEnd, rowLB_ + rows_ - 1);
    if (rowEnd <= rowStart) return;
    CheckCell(rowStart, col);
    ShapeEdited();
    size_t c = static_cast<size_t>(col - colLB_);
    auto first = data_.begin() + (rowStart - rowLB_);
    auto last = data_.begin() + (rowEnd - rowLB_ + 1);
    std::stable_sort(first, last, [&](const std::vector<Variant>& x, const std::vector<Variant>& y) {
        int r = Compare(x[c], y[c], type);
        return order == SortOrder::Ascending ? r < 0 : r > 0;
    });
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
    if (!index.built || index.revision != table.Edited(col) || index.col != col) {
        index.built = false;
        index.rows.clear();
        for (int r = table.LowerBound(1); r <= table.UpperBound(1); ++r) index.rows[table(r, col).ToText()].push_back(r);
        index.revision = table.Edited(col);
        index.col = col;
        index.built = true;
    }
    const auto found = index.rows.find(text);
    return found == index.rows.end() ? none : found->second;
}

}  // namespace orv
