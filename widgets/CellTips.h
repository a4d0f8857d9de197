#pragma once
#include <QObject>

class QAbstractItemView;

namespace orv {

// Cell tips for a grid: resting the mouse on a cell whose text does not fit shows the whole
// text as a tip, after pDelayMs (the style's usual delay when it is negative).
class CellTips : public QObject {
    Q_OBJECT
public:
    explicit CellTips(QAbstractItemView* view, int pDelayMs = -1);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    QObject* viewport_;
};

}  // namespace orv
