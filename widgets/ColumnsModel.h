#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QVector>

namespace orv {

// What a grid's table models share: their columns (which table column each shows, its
// caption and kind) and the pictures in their headings.
class ColumnsModel : public QAbstractTableModel {
public:
    // Date shows the day only (day first); DateTime shows the value's own text, date and time.
    enum class Kind { Text, Check, Date, DateTime, Button };
    struct Column {
        int tableColumn;  // column index in the table shown
        QString caption;
        Kind kind = Kind::Text;
        bool editable = false;
    };

    const QVector<Column>& Columns() const { return columns_; }
    // A picture in a column heading (a null icon removes it).
    void SetHeaderIcon(int section, const QIcon& icon) {
        if (icon.isNull())
            headerIcons_.remove(section);
        else
            headerIcons_.insert(section, icon);
        emit headerDataChanged(Qt::Horizontal, section, section);
    }
    bool HasHeaderIcon(int section) const { return headerIcons_.contains(section); }

    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_.size(); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::DecorationRole && orientation == Qt::Horizontal) return headerIcons_.value(section);
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Horizontal) return section < columns_.size() ? columns_[section].caption : QVariant();
        return {};
    }

protected:
    ColumnsModel(QVector<Column> columns, QObject* parent) : QAbstractTableModel(parent), columns_(std::move(columns)) {}

    QVector<Column> columns_;

private:
    QMap<int, QIcon> headerIcons_;
};

}  // namespace orv
