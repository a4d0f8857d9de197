#include "FocusFrame.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QPainter>

#include <algorithm>

namespace orv {

FocusFrame::FocusFrame(QFrame* grid) : QObject(grid), grid_(grid) {
    grid->installEventFilter(this);
    // The frame follows the keyboard into and out of the grid.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (Holds(old) != Holds(now)) grid_->update();
    });
}

bool FocusFrame::Holds(const QWidget* widget) const {
    return widget && (widget == grid_ || grid_->isAncestorOf(widget));
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_ || event->type() != QEvent::Paint || !Holds(QApplication::focusWidget()))
        return QObject::eventFilter(watched, event);
    // The grid draws itself first (its frame among it); the frame goes over it.
    static_cast<QObject*>(grid_)->event(event);
    QPainter painter(grid_);
    painter.setPen(grid_->palette().color(QPalette::Highlight));
    for (int i = 0; i < std::max(1, grid_->frameWidth()); ++i)
        painter.drawRect(grid_->rect().adjusted(i, i, -1 - i, -1 - i));
    return true;
}

}  // namespace orv
