#pragma once
#include <string>
#include <vector>

namespace orv::demo {

// The Jet column types, written into SQLite as the declared type of each column.
enum class JetType { Text, Memo, Byte, Integer, Long, Single, Double, Currency, DateTime, YesNo, Counter };

const char* JetTypeName(JetType type);
bool IsTextType(JetType type);

struct ColumnDef {
    std::string name;
    JetType type;
};

struct IndexDef {
    std::vector<std::string> columns;
    bool unique = false;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;

    int ColumnIndex(const std::string& column) const;  // -1 when the table lacks it
};

// The tables of a company database. The balance tables carry one total column per month
// of the company file (Month1Total.., Month1TotalQuantity..).
std::vector<TableDef> CompanyTables(int months);

// The request-log template's table and the package settings' folder table.
TableDef LogDataTable();
TableDef FolderLocationsTable();

// The table of that name; error when the list lacks it.
const TableDef& FindTable(const std::vector<TableDef>& tables, const std::string& name);

std::string CreateTableSql(const TableDef& table);
std::vector<std::string> CreateIndexSql(const TableDef& table);

}  // namespace orv::demo
