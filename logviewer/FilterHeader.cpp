/*
 * Puts a row of line edits under a horizontal header's sections. SetFilterColumns rebuilds the
 * row, and PlaceBoxes lays each box under its section whenever a section is resized or the
 * header's geometries are updated. paintSection draws a heading only in the upper part. sizeHint
 * adds the box height to the heading height, so the header keeps room for both. Each box's text
 * change is passed on as filterChanged with its column.
 */
#include "FilterHeader.h"

#include <QLineEdit>
#include <QPainter>

namespace orv {

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::PlaceBoxes);
}

void FilterHeader::SetFilterColumns(int pCount, const QList<int>& pWithoutFilter) {
    // Old boxes are deleted rather than reused, so a smaller count leaves none of them behind.
    qDeleteAll(boxes_);
    boxes_.clear();
    for (int col = 0; col < pCount; ++col) {
        // Children of the viewport move with it when the grid scrolls sideways.
        auto* box = new QLineEdit(viewport());
        box->setFrame(true);
        if (pWithoutFilter.contains(col)) {
            box->setEnabled(false);
            box->setFocusPolicy(Qt::NoFocus);
        }
        // The column is captured by value, so each box reports its own index.
        connect(box, &QLineEdit::textChanged, this, [this, col] { emit filterChanged(col); });
        box->show();
        boxes_.append(box);
    }
    updateGeometry();
    PlaceBoxes();
}

QString FilterHeader::FilterText(int pColumn) const {
    return pColumn >= 0 && pColumn < boxes_.size() ? boxes_[pColumn]->text() : QString();
}

void FilterHeader::SetFilterText(int pColumn, const QString& pText) {
    if (pColumn >= 0 && pColumn < boxes_.size()) boxes_[pColumn]->setText(pText);
}

QLineEdit* FilterHeader::FilterBox(int pColumn) const {
    return pColumn >= 0 && pColumn < boxes_.size() ? boxes_[pColumn] : nullptr;
}

int FilterHeader::FocusedFilterColumn() const {
    for (int col = 0; col < boxes_.size(); ++col)
        if (boxes_[col]->hasFocus()) return col;
    return -1;
}

// With no boxes the header holds headings only; the first box's hint stands for all of them.
int FilterHeader::BoxHeight() const { return boxes_.isEmpty() ? 0 : boxes_.first()->sizeHint().height(); }

int FilterHeader::HeadingHeight() const {
    // Two text lines plus 8 pixels: e.g. a line spacing of 15 gives 38, used unless the base hint
    // is taller.
    const int twoLines = 2 * fontMetrics().lineSpacing() + 8;
    return std::max(QHeaderView::sizeHint().height(), twoLines);
}

QSize FilterHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(HeadingHeight() + BoxHeight());
    return size;
}

void FilterHeader::updateGeometries() {
    QHeaderView::updateGeometries();
    PlaceBoxes();
}

void FilterHeader::PlaceBoxes() {
    const int top = HeadingHeight();
    const int height = BoxHeight();
    for (int col = 0; col < boxes_.size(); ++col)
        boxes_[col]->setGeometry(sectionViewportPosition(col), top, sectionSize(col), height);
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QRect heading = rect;
    heading.setHeight(HeadingHeight());
    // Only the heading part is painted as a section; the strip below it is left to the boxes.
    QHeaderView::paintSection(painter, heading, logicalIndex);
}

}  // namespace orv
