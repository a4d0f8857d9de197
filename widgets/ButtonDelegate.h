#pragma once
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace orv {

// Draws the cells of a column as push buttons captioned with the cell's text; a click (or the
// space bar on the current cell) reports the cell.
class ButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ButtonDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void clicked(const QModelIndex& index);

private:
    QPersistentModelIndex pressed_;
};

}  // namespace orv
