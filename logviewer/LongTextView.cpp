/*
 * Shows a read-only, possibly very large UTF-8 text on a fixed-pitch grid without holding a
 * QString of the whole text. SetUtf8Text notes every kBlock-th line start and the widest line,
 * LineStart walks on from the nearest noted start, and painting converts only the lines in sight.
 * Positions are byte offsets into text_, while columns are UTF-16 units within a line. anchor_ and
 * cursor_ hold the selection as byte offsets, and MoveCursor keeps cursor_ off continuation bytes
 * and scrolls it into sight. The font metrics taken in changeEvent drive the scroll ranges and
 * every mapping between pixels and positions.
 */
#include "LongTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>


namespace orv {

namespace {
constexpr int kMargin = 4;  // pixels left of the text
}

LongTextView::LongTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // Called with no event so that the starting font's metrics are taken; changeEvent then skips
    // the base call.
    changeEvent(nullptr);
}

void LongTextView::setPlainText(const QString& text) { SetUtf8Text(text.toStdString()); }

void LongTextView::SetUtf8Text(std::string text) {
    text_ = std::move(text);
    // One pass over the text: its lines counted, every kBlock-th start noted.
    blockStarts_.clear();
    // Asks to release the capacity that a longer previous text left behind.
    blockStarts_.shrink_to_fit();
    blockStarts_.push_back(0);
    lineCount_ = 1;
    widestLine_ = 0;
    // A line has no more characters than bytes: only one longer than the widest so far is
    // counted, and the others are passed at the speed of the search for their ends.
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    for (const char* start = begin;;) {
        const auto* feed = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
        const char* const lineEnd = feed ? feed : end;
        if (lineEnd - start > widestLine_) {
            int characters = 0;
            for (const char* i = start; i < lineEnd; ++i) {
                // Counting only bytes that are not 10xxxxxx gives one per character: e.g. "é"
                // (0xC3 0xA9) counts 1.
                const auto byte = static_cast<unsigned char>(*i);
                if ((byte & 0xC0) != 0x80) characters += byte >= 0xF0 ? 2 : 1;  // beyond 16 bits: two columns' text
            }
            widestLine_ = std::max(widestLine_, characters);
        }
        if (!feed) break;
        start = feed + 1;
        // lineCount_ is incremented after the test, and its old value is the index of the line
        // that begins at start, so blockStarts_[k] holds the start of line k*kBlock.
        if (lineCount_++ % kBlock == 0) blockStarts_.push_back(static_cast<std::uint32_t>(start - begin));
    }
    // A new text drops any selection and returns the view to the top left.
    anchor_ = cursor_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

qsizetype LongTextView::LineStart(int line) const {
    // Jumps to the block's noted start, then skips up to kBlock-1 line feeds; line must be below
    // LineCount().
    size_t at = blockStarts_[static_cast<size_t>(line / kBlock)];
    for (int skip = line % kBlock; skip > 0; --skip) at = text_.find('\n', at) + 1;
    return static_cast<qsizetype>(at);
}

qsizetype LongTextView::LineEnd(int line) const {
    const size_t start = static_cast<size_t>(LineStart(line));
    // find gives npos on the last line, and min turns that into the text's end.
    qsizetype end = static_cast<qsizetype>(std::min(text_.find('\n', start), text_.size()));
    // A carriage return before the feed is left out, so CRLF and LF lines end at the same column.
    if (end > static_cast<qsizetype>(start) && text_[static_cast<size_t>(end - 1)] == '\r') --end;
    return end;
}

QString LongTextView::Line(int line) const {
    return QString::fromUtf8(text_.data() + LineStart(line), LineEnd(line) - LineStart(line));
}

int LongTextView::LineOf(qsizetype position) const {
    // upper_bound minus one is the last block starting at or before position; blockStarts_[0] is
    // 0, so such a block exists for any position from 0 up.
    const auto block = std::upper_bound(blockStarts_.begin(), blockStarts_.end(), static_cast<std::uint32_t>(position)) - 1;
    int line = static_cast<int>(block - blockStarts_.begin()) * kBlock;
    // The lines of the block that begin at or before the position.
    for (size_t at = *block;; ++line) {
        const size_t feed = text_.find('\n', at);
        if (feed == std::string::npos || static_cast<qsizetype>(feed) >= position || line + 1 >= lineCount_) return line;
        at = feed + 1;
    }
}

int LongTextView::ColumnOf(qsizetype position) const {
    const qsizetype start = LineStart(LineOf(position));
    // The line's bytes up to the position, converted and counted in UTF-16 units: "é" is two bytes
    // but one column.
    return static_cast<int>(QString::fromUtf8(text_.data() + start, position - start).size());
}

qsizetype LongTextView::PositionOf(int line, int column) const {
    const QString text = Line(line);
    // The inverse of ColumnOf: the first column units, clamped to the line's length, are
    // re-encoded and counted as bytes.
    return LineStart(line) + QStringView(text).left(std::clamp(column, 0, static_cast<int>(text.size()))).toUtf8().size();
}

QString LongTextView::SelectedText() const {
    const qsizetype from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    return QString::fromUtf8(text_.data() + from, to - from);
}

void LongTextView::SelectAll() {
    anchor_ = 0;
    cursor_ = static_cast<qsizetype>(text_.size());
    viewport()->update();
}

void LongTextView::Copy() const {
    if (anchor_ != cursor_) QApplication::clipboard()->setText(SelectedText());
}

// At least one, so a viewport shorter than a line still scrolls and pages by lines.
int LongTextView::LinesInSight() const { return std::max(1, viewport()->height() / lineHeight_); }

void LongTextView::UpdateScrollBars() {
    QScrollBar* v = verticalScrollBar();
    // The vertical bar counts lines, while the horizontal one counts pixels.
    v->setRange(0, std::max(0, LineCount() - LinesInSight()));
    v->setPageStep(LinesInSight());
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    // One column more than the widest line, so a caret after that line's last character can be
    // scrolled into sight.
    const int width = kMargin + (widestLine_ + 1) * charWidth_;
    h->setRange(0, std::max(0, width - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(charWidth_);
}

void LongTextView::changeEvent(QEvent* event) {
    if (event) QAbstractScrollArea::changeEvent(event);
    if (event && event->type() != QEvent::FontChange) return;
    const QFontMetrics metrics(font());
    // The width of M stands for every character, which holds for a fixed-pitch font; the max with
    // 1 keeps the divisions by it defined.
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
    // One line past those that fit wholly, so a partly shown bottom line is drawn too.
    const int last = std::min(LineCount() - 1, first + LinesInSight());
    const int scrolled = horizontalScrollBar()->value();
    // The characters in sight of each line: a fixed-pitch font puts character i at i widths.
    const int firstChar = std::max(0, (scrolled - kMargin) / charWidth_);
    // Two extra characters cover partly shown columns at both edges.
    const int chars = viewport()->width() / charWidth_ + 2;
    const qsizetype selFrom = std::min(anchor_, cursor_), selTo = std::max(anchor_, cursor_);
    const QPalette& pal = palette();
    auto xOf = [&](int column) { return kMargin + column * charWidth_ - scrolled; };
    for (int line = first; line <= last; ++line) {
        const int y = (line - first) * lineHeight_;
        const QString text = Line(line);
        const int length = static_cast<int>(text.size());
        // The selection on this line in columns, its line break counted as one more.
        int a = 0, b = 0;
        // The selection touches this line when it starts no later than the line's end and ends
        // after the line's start.
        if (selFrom < selTo && selFrom <= LineEnd(line) && selTo > LineStart(line)) {
            // The highlight runs from the line start when the selection began on an earlier line.
            a = selFrom <= LineStart(line) ? 0 : ColumnOf(selFrom);
            b = selTo > LineEnd(line) ? length + 1 : ColumnOf(selTo);
            painter.fillRect(xOf(a), y, (b - a) * charWidth_, lineHeight_, pal.highlight());
        }
        if (length > firstChar) {
            painter.setPen(pal.text().color());
            // Only the part in sight is drawn, starting at firstChar's x, which may lie a little
            // left of the viewport.
            painter.drawText(xOf(firstChar), y + metrics.ascent(), text.mid(firstChar, chars));
            // The selected characters again, in the highlight's text colour.
            const int from = std::max(a, firstChar), to = std::min({b, length, firstChar + chars});
            if (from < to) {
                painter.setPen(pal.highlightedText().color());
                painter.drawText(xOf(from), y + metrics.ascent(), text.mid(from, to - from));
            }
        }
    }
    if (hasFocus()) {
        const int line = LineOf(cursor_);
        // The caret is a one-pixel bar, drawn only while the view has the focus and only when its
        // line is in sight.
        if (line >= first && line <= last)
            painter.fillRect(xOf(ColumnOf(cursor_)), (line - first) * lineHeight_, 1, lineHeight_, pal.text());
    }
}

qsizetype LongTextView::PositionAt(const QPoint& point) const {
    // The row under the point, clamped to the text's lines.
    const int line = std::clamp(verticalScrollBar()->value() + point.y() / lineHeight_, 0, LineCount() - 1);
    const int x = point.x() + horizontalScrollBar()->value() - kMargin;
    // Adding half a character width rounds to the nearest gap between characters: with width 8, x
    // 13 gives (13+4)/8 = column 2.
    return PositionOf(line, (x + charWidth_ / 2) / charWidth_);
}

void LongTextView::MoveCursor(qsizetype position, bool keepAnchor) {
    // Clamped to the text, then moved back to the lead byte of the character it falls in.
    cursor_ = std::clamp<qsizetype>(position, 0, static_cast<qsizetype>(text_.size()));
    // Never inside a character's bytes.
    while (cursor_ > 0 && cursor_ < static_cast<qsizetype>(text_.size()) &&
           (static_cast<unsigned char>(text_[static_cast<size_t>(cursor_)]) & 0xC0) == 0x80)
        --cursor_;
    // Without keepAnchor the selection collapses onto the cursor.
    if (!keepAnchor) anchor_ = cursor_;
    EnsureCursorVisible();
    viewport()->update();
}

void LongTextView::EnsureCursorVisible() {
    const int line = LineOf(cursor_);
    QScrollBar* v = verticalScrollBar();
    // Scrolls only as far as needed, putting the caret's line at the top when above or at the
    // bottom when below.
    if (line < v->value()) v->setValue(line);
    else if (line >= v->value() + LinesInSight()) v->setValue(line - LinesInSight() + 1);
    QScrollBar* h = horizontalScrollBar();
    const int x = kMargin + ColumnOf(cursor_) * charWidth_;
    // Once the caret is left of the view, the scroll goes one margin further, so at column 0 the
    // margin shows as well.
    if (x < h->value()) h->setValue(std::max(0, x - kMargin));
    else if (x + charWidth_ > h->value() + viewport()->width()) h->setValue(x + charWidth_ - viewport()->width());
}

void LongTextView::keyPressEvent(QKeyEvent* event) {
    // Matched as standard key sequences, so the platform's own shortcuts for copy and select-all
    // apply.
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
    auto toLine = [&](int target) {
        // Up and Down keep the column, which PositionOf clamps to the target line's length.
        MoveCursor(PositionOf(std::clamp(target, 0, LineCount() - 1), ColumnOf(cursor_)), extend);
    };
    auto step = [&](int direction) {
        qsizetype at = cursor_ + direction;
        // Over a character's bytes, and over a line break's return and feed as one.
        while (at > 0 && at < static_cast<qsizetype>(text_.size()) &&
               (static_cast<unsigned char>(text_[static_cast<size_t>(at)]) & 0xC0) == 0x80)
            at += direction;
        // Right at a line's end goes to the next line's start, passing a CR and LF together; Left
        // at a line's start goes to the previous line's end.
        if (direction > 0 && cursor_ == LineEnd(line) && line + 1 < LineCount()) at = LineStart(line + 1);
        if (direction < 0 && cursor_ == LineStart(line) && line > 0) at = LineEnd(line - 1);
        MoveCursor(at, extend);
    };
    switch (event->key()) {
    case Qt::Key_Left: step(-1); break;
    case Qt::Key_Right: step(1); break;
    case Qt::Key_Up: toLine(line - 1); break;
    case Qt::Key_Down: toLine(line + 1); break;
    case Qt::Key_PageUp: toLine(line - LinesInSight()); break;
    case Qt::Key_PageDown: toLine(line + LinesInSight()); break;
    // With Control, Home and End go to the start or end of the whole text.
    case Qt::Key_Home: MoveCursor(control ? 0 : LineStart(line), extend); break;
    case Qt::Key_End: MoveCursor(control ? static_cast<qsizetype>(text_.size()) : LineEnd(line), extend); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

void LongTextView::mousePressEvent(QMouseEvent* event) {
    // Only the left button moves the caret; Shift extends the selection from the anchor.
    if (event->button() != Qt::LeftButton) return;
    MoveCursor(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LongTextView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with the left button held extends the selection from the anchor set at the press.
    if (event->buttons() & Qt::LeftButton) MoveCursor(PositionAt(event->position().toPoint()), true);
}

void LongTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The word under the pointer.
    const qsizetype at = PositionAt(event->position().toPoint());
    const int line = LineOf(at);
    const QString text = Line(line);
    // Letters, digits and underscores make up a word.
    auto inWord = [&](int i) { return text[i].isLetterOrNumber() || text[i] == QLatin1Char('_'); };
    int from = ColumnOf(at), to = from;
    while (from > 0 && inWord(from - 1)) --from;
    while (to < text.size() && inWord(to)) ++to;
    // Set before MoveCursor, which keeps this anchor because keepAnchor is true.
    anchor_ = PositionOf(line, from);
    MoveCursor(PositionOf(line, to), true);
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &LongTextView::Copy);
    // Copy is offered only while a selection exists.
    copy->setEnabled(anchor_ != cursor_);
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &LongTextView::SelectAll);
    menu.exec(event->globalPos());
}

void LongTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Repainted so the caret appears with the focus.
    viewport()->update();
}

void LongTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Repainted so the caret disappears with the focus.
    viewport()->update();
}

}  // namespace orv
