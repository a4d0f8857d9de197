#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../Variant.h"

namespace orv {

// Rows x columns of Variants with movable lower bounds, as the grids and tables use them.
// An empty table has UpperBound(1) == LowerBound(1) - 1.
class XArray {
public:
    enum class SortOrder { Ascending, Descending };
    // Default compares by kind (numbers by value, texts exactly); Date compares as dates;
    // TextNoCase compares texts without regard to case.
    enum class CompareType { Default, Date, TextNoCase };

    XArray() = default;
    XArray(int rowLB, int rowUB, int colLB, int colUB) { ReDim(rowLB, rowUB, colLB, colUB); }
    // A copy is a table of its own (see Revision).
    XArray(const XArray& other);
    XArray(XArray&& other) noexcept;
    XArray& operator=(const XArray& other);
    XArray& operator=(XArray&& other) noexcept;

    // Tells whether the table may have changed: it moves on with every change of bounds or
    // rows, every cell handed out for writing (the non-const Value, also when it is only
    // read) and every assignment. Two equal revisions, even of two tables, mean the same
    // cells, so an index built on a table knows whether it still holds.
    struct Revision {
        std::uint64_t table = 0, edits = 0;
        bool operator==(const Revision&) const = default;
    };
    Revision Edited() const { return {table_, edits_}; }
    // The same for the cells of one column: cells of other columns handed out for writing
    // leave it as it is.
    Revision Edited(int col) const;

    // Changes the bounds, keeping every cell that stays inside them.
    void ReDim(int rowLB, int rowUB, int colLB, int colUB);
    int LowerBound(int dim) const { return dim == 1 ? rowLB_ : colLB_; }
    int UpperBound(int dim) const { return dim == 1 ? rowLB_ + rows_ - 1 : colLB_ + cols_ - 1; }
    int Count(int dim) const { return dim == 1 ? rows_ : cols_; }
    bool Empty() const { return rows_ == 0; }

    const Variant& Value(int row, int col) const;
    Variant& Value(int row, int col);
    void SetValue(int row, int col, const Variant& v) { Value(row, col) = v; }
    const Variant& operator()(int row, int col) const { return Value(row, col); }
    Variant& operator()(int row, int col) { return Value(row, col); }

    // Adds a row of Empty cells after the last one; returns its index.
    int AppendRow();
    // Room for this many rows in all, so that rows appended up to it are not moved.
    void ReserveRows(int rows);
    void InsertRows(int at, int count);
    void DeleteRows(int at, int count);
    void Clear() { ReDim(rowLB_, rowLB_ - 1, colLB_, UpperBound(2)); }

    // The first row from startRow on whose cell in col equals v; -1 (below the bounds) when none.
    int Find(int startRow, int col, const Variant& v, CompareType type = CompareType::Default) const;
    // Sorts rows rowStart..rowEnd on one column; equal cells keep their order.
    void QuickSort(int rowStart, int rowEnd, int col, SortOrder order, CompareType type = CompareType::Default);

    // Three-way comparison used by Find and QuickSort; Null and Empty sort first.
    static int Compare(const Variant& a, const Variant& b, CompareType type);

private:
    void CheckCell(int row, int col) const;
    size_t At(int row, int col) const {
        return static_cast<size_t>(row - rowLB_) * static_cast<size_t>(cols_) + static_cast<size_t>(col - colLB_);
    }
    static std::uint64_t NewTable();
    int rowLB_ = 0, colLB_ = 0, rows_ = 0, cols_ = 0;
    // The cells row after row, in one block: a table of a hundred thousand rows is one
    // allocation, not one per row.
    std::vector<Variant> cells_;
    std::uint64_t table_ = NewTable();
    std::uint64_t edits_ = 0;       // counts every change; each one below is one of its values
    std::uint64_t shapeEdited_ = 0;  // the last change of bounds, rows or order
    std::vector<std::uint64_t> columnEdited_;  // the last cell of each column handed out for writing
    void ShapeEdited() { shapeEdited_ = ++edits_; }
};

// The rows whose cell in col reads exactly as text (Variant::ToText), in table order, found
// without comparing every row. The column is indexed again whenever it may have changed (its
// Revision), so an edit made in place is seen by the next lookup. One index is kept per
// thread, for the table and column looked up last.
const std::vector<int>& RowsWithText(const XArray& table, int col, const std::string& text);

}  // namespace orv
