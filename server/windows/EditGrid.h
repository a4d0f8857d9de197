#pragma once
#include <QTableView>

namespace orv {

// A grid of the setup window: edits cells in place and can commit the cell being edited.
class EditGrid : public QTableView {
    Q_OBJECT
public:
    explicit EditGrid(QWidget* parent = nullptr);

    // Writes the open cell editor, if any, into the model and closes it.
    void CommitPending();
    // True when the widget is the grid or one of its parts (viewport, cell editor).
    bool Holds(const QWidget* widget) const;
};

}  // namespace orv
