#pragma once
#include <QVector>

#include "setup/LogTable.h"
#include "widgets/ColumnsModel.h"

namespace orv {

// The log grid's view of the request log's rows in place (no copy): read-only, the texts of
// the cells made only for the rows in sight.
class LogGridModel : public ColumnsModel {
    Q_OBJECT
public:
    LogGridModel(const LogTable* table, QVector<Column> columns, QObject* parent = nullptr);

    // Binds the model to a table (the same object or another) and re-reads it.
    void Bind(const LogTable* table);
    const LogTable* Table() const { return table_; }
    // The table row of a model row.
    int TableRow(int modelRow) const { return modelRow; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const LogTable* table_;
};

}  // namespace orv
