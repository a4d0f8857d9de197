#pragma once
#include <QTableView>
#include <QVector>

namespace orv {

// A grid of the setup window: edits cells in place and can commit the cell being edited. A cell
// whose text is cut shows it whole as a tip.
class EditGrid : public QTableView {
    Q_OBJECT
public:
    explicit EditGrid(QWidget* parent = nullptr);

    // Writes the open cell editor, if any, into the model and closes it.
    void CommitPending();
    // True when the widget is the grid or one of its parts (viewport, cell editor).
    bool Holds(const QWidget* widget) const;

    // The column that takes the room a wider grid gains (a path column); the others keep the
    // widths KeepColumnWidths took while the grid has room for them and every heading.
    void SetGrowingColumn(int column);
    // Takes the columns' present widths as their starting widths.
    void KeepColumnWidths();

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void FitGrowingColumn();
    void ColumnResized(int column, int newWidth);

    int growing_ = -1;
    QVector<int> widths_;
    bool fitting_ = false;
};

}  // namespace orv
