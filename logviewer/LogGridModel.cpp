/*
 * Shows a LogTable read-only through ColumnsModel. Rows come from Count(1) and cell text from
 * XArrayModel::CellText on the column's tableColumn. Bind wraps the table swap in a model reset,
 * so attached views read everything again.
 */
#include "LogGridModel.h"

#include "widgets/XArrayModel.h"

namespace orv {

LogGridModel::LogGridModel(const LogTable* table, QVector<Column> columns, QObject* parent)
    : ColumnsModel(std::move(columns), parent), table_(table) {}

void LogGridModel::Bind(const LogTable* table) {
    beginResetModel();
    table_ = table;
    endResetModel();
}

int LogGridModel::rowCount(const QModelIndex& parent) const {
    // Without a table the grid is empty; the model is a flat list, so a valid parent never has
    // rows.
    return parent.isValid() || !table_ ? 0 : table_->Count(1);
}

QVariant LogGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_ || index.row() >= table_->Count(1)) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const Column& c = columns_[index.column()];
    // A button column shows fixed text, not table data.
    if (c.kind == Kind::Button) return QStringLiteral("Click Button");
    return XArrayModel::CellText(table_->Value(TableRow(index.row()), c.tableColumn), c.kind);
}

Qt::ItemFlags LogGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace orv
