#include "LogGridModel.h"

namespace orv {

LogGridModel::LogGridModel(const LogTable* table, QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)) {}

void LogGridModel::Bind(const LogTable* table) {
    beginResetModel();
    table_ = table;
    endResetModel();
}

int LogGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !table_ ? 0 : table_->Count(1);
}

int LogGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_.size(); }

QVariant LogGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_ || index.row() >= table_->Count(1)) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const Column& c = columns_[index.column()];
    if (c.kind == Kind::Button) return QStringLiteral("Click Button");
    return XArrayModel::CellText(table_->Value(TableRow(index.row()), c.tableColumn), c.kind);
}

void LogGridModel::SetHeaderIcon(int section, const QIcon& icon) {
    if (icon.isNull())
        headerIcons_.remove(section);
    else
        headerIcons_.insert(section, icon);
    emit headerDataChanged(Qt::Horizontal, section, section);
}

QVariant LogGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DecorationRole && orientation == Qt::Horizontal) return headerIcons_.value(section);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < columns_.size() ? columns_[section].caption : QVariant();
    return {};
}

Qt::ItemFlags LogGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace orv
