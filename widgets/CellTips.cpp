#include "CellTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>

namespace orv {

namespace {
// The application asks the style of the widget under the mouse how long to wait for a tip.
class TipDelayStyle : public QProxyStyle {
public:
    explicit TipDelayStyle(int delayMs) : delayMs_(delayMs) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return delayMs_;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int delayMs_;
};
}  // namespace

CellTips::CellTips(QAbstractItemView* view, int pDelayMs) : QObject(view), view_(view), viewport_(view->viewport()) {
    viewport_->installEventFilter(this);
    if (pDelayMs < 0) return;
    // The grid paints with its own style; the viewport's is asked only for the tip delay.
    auto* style = new TipDelayStyle(pDelayMs);
    style->setParent(this);
    view->viewport()->setStyle(style);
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
