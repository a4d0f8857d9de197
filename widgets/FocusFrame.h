#pragma once
#include <QObject>

class QFrame;
class QWidget;

namespace orv {

// A frame of the selection's colour round a grid while the keyboard is in it or in one of its
// parts (a cell editor, the filter bar's boxes), so that the user sees where the keys go. It
// is drawn over the grid's own frame, outside the cells, so that scrolling leaves it in place.
// Made with the grid as its parent, it lives as long as the grid.
class FocusFrame : public QObject {
    Q_OBJECT
public:
    explicit FocusFrame(QFrame* grid);

    // True when the widget is the grid or one of its parts.
    bool Holds(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* grid_;
};

}  // namespace orv
