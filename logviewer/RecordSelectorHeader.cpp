/*
 * Draws the narrow vertical header of the log grid as empty sections, with a right-pointing arrow
 * only in the section of the current row. A fixed width and fixed section sizes keep the column
 * narrow, and a watch on the selection model's current row repaints the header whenever that row
 * moves.
 */
#include "RecordSelectorHeader.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QStyleOption>

namespace orv {

namespace {
constexpr int kWidth = 16;
}

RecordSelectorHeader::RecordSelectorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

void RecordSelectorHeader::setSelectionModel(QItemSelectionModel* selectionModel) {
    // Drops the watch on any earlier model, so a replaced model no longer triggers repaints; with
    // no earlier connection this does nothing.
    disconnect(currentRowWatch_);
    QHeaderView::setSelectionModel(selectionModel);
    if (selectionModel)
        currentRowWatch_ = connect(selectionModel, &QItemSelectionModel::currentRowChanged, this,
                                   [this] { viewport()->update(); });
}

QSize RecordSelectorHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setWidth(kWidth);
    return size;
}

void RecordSelectorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The empty section, without the row number a vertical header would show.
    QStyleOptionHeader header;
    initStyleOption(&header);
    header.rect = rect;
    header.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &header, painter, this);
    // With no model, or on any row but the current one, the section stays blank.
    if (!selectionModel() || selectionModel()->currentIndex().row() != logicalIndex) return;
    QStyleOption arrow;
    arrow.initFrom(this);
    // The arrow box is 9 by 9 pixels, from centre minus 4 to centre plus 4, so it sits centred in
    // the section.
    arrow.rect = QRect(rect.center().x() - 4, rect.center().y() - 4, 9, 9);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, painter, this);
}

}  // namespace orv
