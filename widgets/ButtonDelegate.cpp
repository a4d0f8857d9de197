/*
 * Paints each cell as a push button and turns mouse and Space presses into a clicked signal.
 * editorEvent records the pressed cell in pressed_, and paint reads it to draw that one button
 * sunken. A release clears it and reports the cell only when it lands on the cell the press began
 * on.
 */
#include "ButtonDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace orv {

namespace {
// Builds the style option that both paint and sizeHint use, inset one pixel on each side so
// neighbouring buttons do not touch; always enabled, and sunken only while pressed.
QStyleOptionButton ButtonOption(const QStyleOptionViewItem& option, const QModelIndex& index, bool pressed) {
    QStyleOptionButton button;
    button.rect = option.rect.adjusted(1, 1, -1, -1);
    button.text = index.data(Qt::DisplayRole).toString();
    button.fontMetrics = option.fontMetrics;
    button.palette = option.palette;
    button.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    return button;
}

// The view's own style when there is one, so the buttons match the grid's look.
QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}
}  // namespace

ButtonDelegate::ButtonDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The row's selection shows behind the button, as in the other cells.
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.highlight());
    const QStyleOptionButton button = ButtonOption(option, index, pressed_ == index);
    StyleOf(option)->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

// The size the style wants for a button holding the cell's text on one line, its padding included.
QSize ButtonDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionButton button = ButtonOption(option, index, false);
    const QSize text = option.fontMetrics.size(Qt::TextSingleLine, button.text);
    return StyleOf(option)->sizeFromContents(QStyle::CT_PushButton, &button, text, option.widget);
}

bool ButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Other mouse buttons return false and get the default handling.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        pressed_ = index;
        return true;
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        // Pressing one cell and releasing over another, or outside the cell, clicks nothing; the
        // press is cleared either way.
        const bool hit = pressed_ == index && option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        pressed_ = QPersistentModelIndex();
        if (hit) emit clicked(index);
        return true;
    }
    case QEvent::KeyPress:
        // Space clicks at once, with no sunken state drawn.
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) return false;
        emit clicked(index);
        return true;
    default:
        return false;
    }
}

}  // namespace orv
