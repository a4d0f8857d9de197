#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/table/XArray.h"

namespace orv {

// The rows of the request log as the viewer shows them, packed: a cell is its kind (one byte)
// and eight bytes of value (a number, a date as its serial, or the number of a text), and
// every distinct text is kept once, however many rows show it. A row of the log takes 81 bytes
// whatever its texts; a text shown in a hundred thousand rows (a folder, an address, an
// action) is held once.
// Rows count from 0 and columns from 0 to Count(2) - 1, as an XArray's; a cell reads as the
// Variant it was given.
class LogTable {
public:
    explicit LogTable(int columns = 9);

    int LowerBound(int /*dim*/) const { return 0; }
    int UpperBound(int dim) const { return Count(dim) - 1; }
    int Count(int dim) const { return dim == 1 ? rows_ : columns_; }
    bool Empty() const { return rows_ == 0; }
    // No rows; the texts held go too.
    void Clear();
    // Room for this many rows in all, so that rows appended up to it are not moved.
    void ReserveRows(int rows);
    // Adds a row of Empty cells after the last one; returns its index.
    int AppendRow();

    Variant Value(int row, int col) const;
    Variant operator()(int row, int col) const { return Value(row, col); }
    void Set(int row, int col, const Variant& v);
    // The same for a value read in place from a query: a text is copied only when it is new.
    void Set(int row, int col, const db::ColumnValue& v);

    // Moves the given rows (ascending, without repeats) to the end of target in their order,
    // closing up the rows left here.
    void MoveRowsTo(const std::vector<int>& rows, LogTable& target);
    // Appends count rows of source from row start on (source may be this very table).
    void AppendRows(const LogTable& source, int start, int count);
    // Sorts rows rowStart..rowEnd on one column as XArray::QuickSort does (equal cells keep
    // their order, XArray::Compare's rules).
    void QuickSort(int rowStart, int rowEnd, int col, XArray::SortOrder order,
                   XArray::CompareType type = XArray::CompareType::Default);

    // Bytes held for the rows (cells and the texts once each), for the memory a grid costs.
    std::size_t BytesHeld() const;

private:
    // The distinct texts, each kept once and numbered in the order first met; shared by the
    // tables that rows move between.
    struct Texts {
        std::deque<std::string> list;  // a deque: the texts stay where they are as it grows
        std::unordered_map<std::string_view, std::uint32_t> numbers;
        std::size_t bytes = 0;
        std::uint32_t NumberOf(std::string_view text);
    };

    std::size_t At(int row, int col) const;
    void Check(int row, int col) const;
    db::ColumnValue View(std::size_t at) const;
    void Store(std::size_t at, const db::ColumnValue& v);
    // Cells of another table copied here, their texts numbered in this table's list.
    void CopyCell(std::size_t to, const LogTable& source, std::size_t from);

    int columns_ = 0, rows_ = 0;
    std::vector<std::uint8_t> kinds_;    // VarType of each cell, row after row
    std::vector<std::uint64_t> values_;  // the value of each cell: a whole number, a number's bits, a text's number
    std::shared_ptr<Texts> texts_;
};

}  // namespace orv
