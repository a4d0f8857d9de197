#include "EditGrid.h"

#include <QEvent>
#include <QHeaderView>

#include <algorithm>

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

// The columns take their kept widths and the growing column the room left, at least its
// heading. When the kept widths leave no such room, the widest columns give it up first, none
// narrower than its heading, so that every heading stays in sight; what is cut is elided and
// shown whole in the cell's tip.
void EditGrid::FitGrowingColumn() {
    if (growing_ < 0 || growing_ >= widths_.size()) return;
    const int columns = static_cast<int>(widths_.size());
    QVector<int> least(columns);
    for (int c = 0; c < columns; ++c) least[c] = std::min(horizontalHeader()->sectionSizeHint(c), widths_[c]);
    least[growing_] = horizontalHeader()->sectionSizeHint(growing_);
    QVector<int> fitted = widths_;
    int others = 0;
    for (int c = 0; c < columns; ++c)
        if (c != growing_) others += widths_[c];
    const int room = viewport()->width() - least[growing_];
    if (others > room) {
        // The least cap at which the other columns fit in the room, found by halving.
        int low = 0, high = *std::max_element(widths_.begin(), widths_.end());
        auto total = [&](int cap) {
            int sum = 0;
            for (int c = 0; c < columns; ++c)
                if (c != growing_) sum += std::max(least[c], std::min(widths_[c], cap));
            return sum;
        };
        while (low < high) {
            const int cap = (low + high + 1) / 2;
            if (total(cap) <= room)
                low = cap;
            else
                high = cap - 1;
        }
        others = 0;
        for (int c = 0; c < columns; ++c) {
            if (c == growing_) continue;
            fitted[c] = std::max(least[c], std::min(widths_[c], low));
            others += fitted[c];
        }
    }
    fitted[growing_] = std::max(least[growing_], viewport()->width() - others);
    fitting_ = true;
    for (int c = 0; c < columns; ++c)
        if (columnWidth(c) != fitted[c]) setColumnWidth(c, fitted[c]);
    fitting_ = false;
}

// A column the user widens or narrows keeps its new width; the growing column gives or takes the room.
void EditGrid::ColumnResized(int column, int newWidth) {
    if (fitting_ || column < 0 || column >= widths_.size()) return;
    widths_[column] = newWidth;
    if (column != growing_) FitGrowingColumn();
}

}  // namespace orv
