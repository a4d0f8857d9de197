#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QVector>

#include "setup/LogTable.h"
#include "widgets/XArrayModel.h"

namespace orv {

// The log grid's view of the request log's rows in place (no copy): read-only, the texts of
// the cells made only for the rows in sight.
class LogGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Kind = XArrayModel::Kind;
    using Column = XArrayModel::Column;

    LogGridModel(const LogTable* table, QVector<Column> columns, QObject* parent = nullptr);

    // Binds the model to a table (the same object or another) and re-reads it.
    void Bind(const LogTable* table);
    const LogTable* Table() const { return table_; }
    // The table row of a model row.
    int TableRow(int modelRow) const { return modelRow; }
    const QVector<Column>& Columns() const { return columns_; }
    // A picture in a column heading (a null icon removes it).
    void SetHeaderIcon(int section, const QIcon& icon);
    bool HasHeaderIcon(int section) const { return headerIcons_.contains(section); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const LogTable* table_;
    QVector<Column> columns_;
    QMap<int, QIcon> headerIcons_;
};

}  // namespace orv
