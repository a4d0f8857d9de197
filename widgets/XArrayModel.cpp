/*
 * Serves an XArray's cells to a view through the shared column list, reading and writing the table
 * itself. Model rows count from zero, and TableRow shifts them by the table's lower bound in
 * dimension 1. An optional add-new row past the end shows nothing until an edit appends a real
 * table row. Bind and SetAddNewRow reset the whole model, so views drop their indexes.
 */
#include "XArrayModel.h"

#include "platform/RuntimeError.h"

namespace orv {

XArrayModel::XArrayModel(XArray* table, QVector<Column> columns, QObject* parent)
    : ColumnsModel(std::move(columns), parent), table_(table) {}

void XArrayModel::Bind(XArray* table) {
    beginResetModel();
    table_ = table;
    endResetModel();
}

void XArrayModel::SetAddNewRow(bool on) {
    beginResetModel();
    addNewRow_ = on;
    endResetModel();
}

// Rows are dimension 1 of the table; with no table there are no rows.
int XArrayModel::TableRows() const { return table_ ? table_->Count(1) : 0; }

// With a lower bound of 1, model row 0 is table row 1.
int XArrayModel::TableRow(int modelRow) const { return (table_ ? table_->LowerBound(1) : 0) + modelRow; }

int XArrayModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return TableRows() + (addNewRow_ ? 1 : 0);
}

QString XArrayModel::CellText(const Variant& v, Kind kind) {
    // Null and empty values show blank in every kind.
    if (v.IsNull() || v.IsEmpty()) return {};
    if (kind == Kind::DateTime) return QString::fromStdString(v.ToText());
    // Date-typed values show as dd/mm/yyyy in any column that is not DateTime.
    if (kind == Kind::Date || v.Type() == VarType::Date) {
        try {
            DateParts p = SplitDate(v.ToDate());
            return QString::asprintf("%02d/%02d/%04d", p.day, p.month, p.year);
        } catch (const RuntimeError&) {
            // A value that does not convert to a date shows its own text.
            return QString::fromStdString(v.ToText());
        }
    }
    return QString::fromStdString(v.ToText());
}

QVariant XArrayModel::data(const QModelIndex& index, int role) const {
    // The add-new row and indexes past the table return no data, so that row shows blank.
    if (!index.isValid() || !table_ || index.row() >= TableRows()) return {};
    const Column& c = columns_[index.column()];
    const Variant& v = table_->Value(TableRow(index.row()), c.tableColumn);
    if (c.kind == Kind::Check) {
        if (role == Qt::CheckStateRole) {
            bool on = false;
            // Values that cannot convert to a flag show unchecked.
            try { on = !v.IsNull() && !v.IsEmpty() && v.ToBool(); } catch (const RuntimeError&) {}
            return on ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Button cells show a fixed caption instead of the cell's value.
        if (c.kind == Kind::Button) return QStringLiteral("Click Button");
        return CellText(v, c.kind);
    }
    return {};
}

bool XArrayModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !table_) return false;
    const Column& c = columns_[index.column()];
    if (!c.editable) return false;
    if (c.kind == Kind::Check ? role != Qt::CheckStateRole : role != Qt::EditRole) return false;
    // An editor that closes writes its value back even when nothing was typed (a box taking the
    // keyboard closes it): the value the cell already shows is no edit, and the add-new row left
    // empty adds nothing.
    const QVariant shown = data(index, role);
    // Check cells compare only checked against not checked; other cells compare their text.
    if (c.kind == Kind::Check ? (shown.toInt() == Qt::Checked) == (value.toInt() == Qt::Checked)
                              : shown.toString() == value.toString())
        return true;
    if (index.row() >= TableRows()) {
        // Typing into the add-new row appends a row to the table first.
        beginInsertRows({}, TableRows() + 1, TableRows() + 1);
        // A table with no columns in dimension 2 is first re-dimensioned with that dimension
        // running 0 to 0, keeping its row bounds.
        if (table_->Count(2) == 0) table_->ReDim(table_->LowerBound(1), table_->UpperBound(1), 0, 0);
        table_->AppendRow();
        endInsertRows();
    }
    Variant& cell = table_->Value(TableRow(index.row()), c.tableColumn);
    // Check cells store a boolean, other cells the edited text as a string, whatever the value
    // held before.
    if (c.kind == Kind::Check)
        cell = Variant(value.toInt() == Qt::Checked);
    else
        cell = Variant(value.toString().toStdString());
    emit dataChanged(index, index);
    // cellUpdated follows dataChanged, and only for a value that differs from the one shown.
    emit cellUpdated(index.row(), index.column());
    return true;
}

Qt::ItemFlags XArrayModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column& c = columns_[index.column()];
    // Editable check columns toggle through the check box, not through an editor.
    if (c.editable) f |= c.kind == Kind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool XArrayModel::removeRows(int row, int count, const QModelIndex& parent) {
    // Only rows of the table can be removed; a range reaching into the add-new row is refused.
    if (parent.isValid() || !table_ || row < 0 || count <= 0 || row + count > TableRows()) return false;
    beginRemoveRows({}, row, row + count - 1);
    table_->DeleteRows(TableRow(row), count);
    endRemoveRows();
    return true;
}

}  // namespace orv
