#include "EventDisplay.h"

#include <QScrollBar>
#include <QTextCursor>

namespace orv {

namespace {
const QString kCRLF = QStringLiteral("\r\n");
}

EventDisplay::EventDisplay(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void EventDisplay::DisplayEvent(const QString& text) {
    // One line at most is dropped per call, so a text of several lines may leave more for a while.
    if (!text_.isEmpty() && text_.count(kCRLF) > kLineBreaksKept) text_.remove(0, text_.indexOf(kCRLF) + 2);
    text_ += text + kCRLF;
    setPlainText(QString(text_).replace(kCRLF, QStringLiteral("\n")));
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

}  // namespace orv
