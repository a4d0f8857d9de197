#include "EditGrid.h"

#include <QEvent>
#include <QHeaderView>

#include "widgets/CellTips.h"

namespace orv {

EditGrid::EditGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);  // folder paths differ at their ends
    setTabKeyNavigation(false);  // Tab moves on to the next control, as in the other boxes
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newWidth) { ColumnResized(column, newWidth); });
    new CellTips(this);
}

void EditGrid::CommitPending() {
    if (state() != QAbstractItemView::EditingState) return;
    // The open cell editor is the viewport's visible child.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible()) continue;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
}

bool EditGrid::Holds(const QWidget* widget) const { return widget && (widget == this || isAncestorOf(widget)); }

void EditGrid::SetGrowingColumn(int column) {
    growing_ = column;
    FitGrowingColumn();
}

void EditGrid::KeepColumnWidths() {
    widths_.clear();
    const int columns = model() ? model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c) widths_.push_back(columnWidth(c));
    FitGrowingColumn();
}

bool EditGrid::viewportEvent(QEvent* event) {
    const bool result = QTableView::viewportEvent(event);
    if (event->type() == QEvent::Resize) FitGrowingColumn();
    return result;
}

void EditGrid::FitGrowingColumn() {
    if (growing_ < 0 || growing_ >= widths_.size()) return;
    int others = 0;
    for (int c = 0; c < widths_.size(); ++c)
        if (c != growing_) others += widths_[c];
    fitting_ = true;
    setColumnWidth(growing_, std::max(widths_[growing_], viewport()->width() - others));
    fitting_ = false;
}

// A column the user widens or narrows keeps its new width; the growing column gives or takes the room.
void EditGrid::ColumnResized(int column, int newWidth) {
    if (fitting_ || column < 0 || column >= widths_.size()) return;
    widths_[column] = newWidth;
    if (column != growing_) FitGrowingColumn();
}

}  // namespace orv
