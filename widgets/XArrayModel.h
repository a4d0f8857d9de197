#pragma once
#include <QString>
#include <QVector>

#include "platform/table/XArray.h"
#include "widgets/ColumnsModel.h"

namespace orv {

// A grid's view of an XArray in place: cells are read from and written into the very table
// (no copy), so edits are seen by everyone who holds it. Boolean columns are check boxes.
class XArrayModel : public ColumnsModel {
    Q_OBJECT
public:
    XArrayModel(XArray* table, QVector<Column> columns, QObject* parent = nullptr);

    // Binds the model to a table (the same object or another) and re-reads it.
    void Bind(XArray* table);
    XArray* Table() const { return table_; }
    // Shows an empty row after the last one; typing into it adds a row to the table.
    void SetAddNewRow(bool on);
    // The table row of a model row (rows are shown from the table's lower bound on).
    int TableRow(int modelRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // The text a cell shows (dates day-first, flags as True/False).
    static QString CellText(const Variant& v, Kind kind);

signals:
    // A cell was changed by an edit (model row, model column).
    void cellUpdated(int row, int column);

private:
    int TableRows() const;
    XArray* table_;
    bool addNewRow_ = false;
};

}  // namespace orv
