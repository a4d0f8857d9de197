#include "EditGrid.h"

#include <QHeaderView>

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
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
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

}  // namespace orv
