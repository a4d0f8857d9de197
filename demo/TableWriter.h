#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "demo/JetSchema.h"
#include "platform/db/sqlite/StatementPtr.h"

namespace orv::demo {

class SqliteFile;

// Exact amounts and quantities for the generator: money in paise, quantities in
// thousandths, dates as whole serial days. They become the stored REAL values.
struct Money {
    std::int64_t paise = 0;
};
struct Qty {
    std::int64_t milli = 0;
};
struct Day {
    int serial = 0;
};

// Inserts rows into one table through one prepared statement. Columns not set in a row
// get the empty value of their Jet type ("" for text, 0 for numbers, flags and dates).
class TableWriter {
public:
    TableWriter(SqliteFile& file, const TableDef& table);

    TableWriter& Set(std::string_view column, const std::string& text);
    TableWriter& Set(std::string_view column, const char* text) { return Set(column, std::string(text)); }
    TableWriter& Set(std::string_view column, int number);
    TableWriter& Set(std::string_view column, double number);
    TableWriter& Set(std::string_view column, bool flag) { return Set(column, flag ? 1 : 0); }
    TableWriter& Set(std::string_view column, Money money);
    TableWriter& Set(std::string_view column, Qty quantity);
    TableWriter& Set(std::string_view column, Day day);
    TableWriter& SetNull(std::string_view column);
    void Insert();

    long long Rows() const { return rows_; }

private:
    using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    int Column(std::string_view name) const;
    void Reset();

    const TableDef& table_;
    db::StatementPtr stmt_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> index_;
    std::vector<Value> row_;
    long long rows_ = 0;
};

}  // namespace orv::demo
