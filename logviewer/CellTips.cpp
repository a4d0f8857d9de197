#include "CellTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace orv {

CellTips::CellTips(QAbstractItemView* view) : QObject(view), view_(view), viewport_(view->viewport()) {
    viewport_->installEventFilter(this);
}

bool CellTips::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the pointer kept, not asked of the view, which may be half destroyed.
    if (event->type() != QEvent::ToolTip || watched != viewport_) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view_->indexAt(help->pos());
    const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    const QRect cell = view_->visualRect(index);
    // A little room for the cell's own margins.
    if (text.isEmpty() || view_->fontMetrics().horizontalAdvance(text) + 8 <= cell.width()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(help->globalPos(), text, view_->viewport(), cell);
    return true;
}

}  // namespace orv
