#pragma once
#include <QTableView>
#include <QVector>

namespace orv {

// A grid of the setup window: edits cells in place and can commit the cell being edited. A cell
// whose text is cut shows it whole as a tip. While the keyboard is in the grid (or in its cell
// editor) a frame of the selection's colour runs round it.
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
    // A column whose values show whole (dates): it never gets narrower than its kept width.
    void SetWholeColumn(int column);
    // Room for every heading and every whole column, besides the scroll bar.
    QSize minimumSizeHint() const override;

signals:
    // A key pressed in the grid or in its open cell editor, before either acts on it; a
    // receiver that takes the key accepts the event.
    void KeyPress(QKeyEvent* event);

protected:
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The least width of each column: its heading's, or its kept width for a whole column.
    QVector<int> LeastWidths() const;
    void FitGrowingColumn();
    void ColumnResized(int column, int newWidth);
    bool TakenByReceiver(QKeyEvent* event);

    int growing_ = -1;
    QVector<int> widths_;
    QVector<int> whole_;
    bool fitting_ = false;
};

}  // namespace orv
