/*
 * Makes Return and Enter click the focused button through an event filter owned by the button
 * itself.
 */
#include "KeyboardButtons.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace orv {

void KeyboardButtons::PressOnEnter(QAbstractButton* button) { button->installEventFilter(new KeyboardButtons(button)); }

bool KeyboardButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Only a bare Enter counts: the keypad modifier is masked off so keypad Enter passes, while
    // Shift or Ctrl leave the key alone.
    if (!button || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    button->click();
    return true;
}

}  // namespace orv
