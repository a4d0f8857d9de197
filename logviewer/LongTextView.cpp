#include "LongTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace orv {

namespace {
constexpr int kMargin = 4;  // pixels left of the text
}

LongTextView::LongTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    changeEvent(nullptr);
}

void LongTextView::setPlainText(const QString& text) {
    text_ = text;
    starts_.assign(1, 0);
    widestLine_ = 0;
    const QChar* data = text_.constData();
    const qsizetype size = text_.size();
    qsizetype begin = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != QLatin1Char('\n')) continue;
        widestLine_ = std::max(widestLine_, static_cast<int>(i - begin));
        begin = i + 1;
        starts_.push_back(static_cast<std::uint32_t>(begin));
    }
    widestLine_ = std::max(widestLine_, static_cast<int>(size - begin));
    starts_.shrink_to_fit();
    anchor_ = cursor_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

int LongTextView::LineLength(int line) const {
    const qsizetype end = line + 1 < LineCount() ? LineStart(line + 1) - 1 : text_.size();
    qsizetype length = end - LineStart(line);
    if (length > 0 && text_[LineStart(line) + length - 1] == QLatin1Char('\r')) --length;
    return static_cast<int>(length);
}

QString LongTextView::Line(int line) const { return text_.mid(LineStart(line), LineLength(line)); }

int LongTextView::LineOf(qsizetype position) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::uint32_t>(position));
    return static_cast<int>(it - starts_.begin()) - 1;
}

QString LongTextView::SelectedText() const {
    const qsizetype from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    return text_.mid(from, to - from);
}

void LongTextView::SelectAll() {
    anchor_ = 0;
    cursor_ = text_.size();
    viewport()->update();
}

void LongTextView::Copy() const {
    if (anchor_ != cursor_) QApplication::clipboard()->setText(SelectedText());
}

int LongTextView::LinesInSight() const { return std::max(1, viewport()->height() / lineHeight_); }

void LongTextView::UpdateScrollBars() {
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, LineCount() - LinesInSight()));
    v->setPageStep(LinesInSight());
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    const int width = kMargin + (widestLine_ + 1) * charWidth_;
    h->setRange(0, std::max(0, width - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(charWidth_);
}

void LongTextView::changeEvent(QEvent* event) {
    if (event) QAbstractScrollArea::changeEvent(event);
    if (event && event->type() != QEvent::FontChange) return;
    const QFontMetrics metrics(font());
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    lineHeight_ = std::max(1, metrics.lineSpacing());
    UpdateScrollBars();
    viewport()->update();
}

void LongTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void LongTextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int first = verticalScrollBar()->value();
    const int last = std::min(LineCount() - 1, first + LinesInSight());
    const int scrolled = horizontalScrollBar()->value();
    // The characters in sight of each line: a fixed-pitch font puts character i at i widths.
    const int firstChar = std::max(0, (scrolled - kMargin) / charWidth_);
    const int chars = viewport()->width() / charWidth_ + 2;
    const qsizetype selFrom = std::min(anchor_, cursor_), selTo = std::max(anchor_, cursor_);
    const QPalette& pal = palette();
    for (int line = first; line <= last; ++line) {
        const int y = (line - first) * lineHeight_;
        const qsizetype start = LineStart(line);
        const int length = LineLength(line);
        const int shown = std::clamp(length - firstChar, 0, chars);
        const int x = kMargin + firstChar * charWidth_ - scrolled;
        // The selection on this line, its line break counted as one character.
        const qsizetype from = std::max(selFrom, start), to = std::min(selTo, start + length + 1);
        if (from < to) {
            const int left = kMargin + static_cast<int>(from - start) * charWidth_ - scrolled;
            painter.fillRect(left, y, static_cast<int>(to - from) * charWidth_, lineHeight_, pal.highlight());
        }
        if (shown > 0) {
            painter.setPen(pal.text().color());
            painter.drawText(x, y + metrics.ascent(), text_.mid(start + firstChar, shown));
            if (from < to) {
                // The selected characters again, in the highlight's text colour.
                const int a = std::max(firstChar, static_cast<int>(from - start));
                const int b = std::min(firstChar + shown, static_cast<int>(to - start));
                if (a < b) {
                    painter.setPen(pal.highlightedText().color());
                    painter.drawText(kMargin + a * charWidth_ - scrolled, y + metrics.ascent(), text_.mid(start + a, b - a));
                }
            }
        }
    }
    if (hasFocus()) {
        const int line = LineOf(cursor_);
        if (line >= first && line <= last) {
            const int x = kMargin + static_cast<int>(cursor_ - LineStart(line)) * charWidth_ - scrolled;
            painter.fillRect(x, (line - first) * lineHeight_, 1, lineHeight_, pal.text());
        }
    }
}

qsizetype LongTextView::PositionAt(const QPoint& point) const {
    const int line = std::clamp(verticalScrollBar()->value() + point.y() / lineHeight_, 0, LineCount() - 1);
    const int x = point.x() + horizontalScrollBar()->value() - kMargin;
    const int column = std::clamp((x + charWidth_ / 2) / charWidth_, 0, LineLength(line));
    return LineStart(line) + column;
}

void LongTextView::MoveCursor(qsizetype position, bool keepAnchor) {
    cursor_ = std::clamp<qsizetype>(position, 0, text_.size());
    if (!keepAnchor) anchor_ = cursor_;
    EnsureCursorVisible();
    viewport()->update();
}

void LongTextView::EnsureCursorVisible() {
    const int line = LineOf(cursor_);
    QScrollBar* v = verticalScrollBar();
    if (line < v->value()) v->setValue(line);
    else if (line >= v->value() + LinesInSight()) v->setValue(line - LinesInSight() + 1);
    QScrollBar* h = horizontalScrollBar();
    const int x = kMargin + static_cast<int>(cursor_ - LineStart(line)) * charWidth_;
    if (x < h->value()) h->setValue(std::max(0, x - kMargin));
    else if (x + charWidth_ > h->value() + viewport()->width()) h->setValue(x + charWidth_ - viewport()->width());
}

void LongTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int line = LineOf(cursor_);
    const int column = static_cast<int>(cursor_ - LineStart(line));
    auto toLine = [&](int target) {
        target = std::clamp(target, 0, LineCount() - 1);
        MoveCursor(LineStart(target) + std::min(column, LineLength(target)), extend);
    };
    switch (event->key()) {
    case Qt::Key_Left: MoveCursor(cursor_ - 1, extend); break;
    case Qt::Key_Right: MoveCursor(cursor_ + 1, extend); break;
    case Qt::Key_Up: toLine(line - 1); break;
    case Qt::Key_Down: toLine(line + 1); break;
    case Qt::Key_PageUp: toLine(line - LinesInSight()); break;
    case Qt::Key_PageDown: toLine(line + LinesInSight()); break;
    case Qt::Key_Home: MoveCursor(control ? 0 : LineStart(line), extend); break;
    case Qt::Key_End: MoveCursor(control ? text_.size() : LineStart(line) + LineLength(line), extend); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

void LongTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    MoveCursor(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LongTextView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) MoveCursor(PositionAt(event->position().toPoint()), true);
}

void LongTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The word under the pointer.
    const qsizetype at = PositionAt(event->position().toPoint());
    const int line = LineOf(at);
    const qsizetype begin = LineStart(line), end = begin + LineLength(line);
    auto inWord = [this](qsizetype i) { return text_[i].isLetterOrNumber() || text_[i] == QLatin1Char('_'); };
    qsizetype from = at, to = at;
    while (from > begin && inWord(from - 1)) --from;
    while (to < end && inWord(to)) ++to;
    anchor_ = from;
    MoveCursor(to, true);
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &LongTextView::Copy);
    copy->setEnabled(anchor_ != cursor_);
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &LongTextView::SelectAll);
    menu.exec(event->globalPos());
}

void LongTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LongTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace orv
