#include "EditGrid.h"

#include <QChildEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>
#include <numeric>

#include "widgets/CellTips.h"
#include "widgets/FocusFrame.h"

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
    new FocusFrame(this);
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
    updateGeometry();
}

void EditGrid::SetWholeColumn(int column) {
    whole_.push_back(column);
    FitGrowingColumn();
    updateGeometry();
}

QSize EditGrid::minimumSizeHint() const {
    QSize size = QTableView::minimumSizeHint();
    if (widths_.isEmpty()) return size;
    const QVector<int> least = LeastWidths();
    int width = std::accumulate(least.begin(), least.end(), 0) + 2 * frameWidth() +
                style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (!verticalHeader()->isHidden()) width += verticalHeader()->sizeHint().width();
    size.setWidth(std::max(size.width(), width));
    return size;
}

bool EditGrid::viewportEvent(QEvent* event) {
    // A cell editor shows its keys to the grid's receivers first.
    if (event->type() == QEvent::ChildAdded) static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    const bool result = QTableView::viewportEvent(event);
    if (event->type() == QEvent::Resize) FitGrowingColumn();
    return result;
}

bool EditGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != viewport() && watched->parent() == viewport() &&
        TakenByReceiver(static_cast<QKeyEvent*>(event)))
        return true;
    return QTableView::eventFilter(watched, event);
}

void EditGrid::keyPressEvent(QKeyEvent* event) {
    if (!TakenByReceiver(event)) QTableView::keyPressEvent(event);
}

bool EditGrid::TakenByReceiver(QKeyEvent* event) {
    event->ignore();
    emit KeyPress(event);
    return event->isAccepted();
}

QVector<int> EditGrid::LeastWidths() const {
    const int columns = static_cast<int>(widths_.size());
    QVector<int> least(columns);
    for (int c = 0; c < columns; ++c) {
        const int heading = horizontalHeader()->sectionSizeHint(c);
        least[c] = whole_.contains(c) ? std::max(heading, widths_[c]) : std::min(heading, widths_[c]);
    }
    if (growing_ >= 0 && growing_ < columns) least[growing_] = horizontalHeader()->sectionSizeHint(growing_);
    return least;
}

// The columns take their kept widths and the growing column the room left, at least its
// heading. When the kept widths leave no such room, the widest columns give it up first, none
// narrower than its heading (a whole column not at all), so that every heading stays in sight;
// what is cut is elided and shown whole in the cell's tip.
void EditGrid::FitGrowingColumn() {
    if (growing_ < 0 || growing_ >= widths_.size()) return;
    const int columns = static_cast<int>(widths_.size());
    const QVector<int> least = LeastWidths();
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
