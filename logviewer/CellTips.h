#pragma once
#include <QObject>

class QAbstractItemView;

namespace orv {

// Cell tips for a grid: resting the mouse for pDelayMs on a cell whose text does not fit shows
// the whole text as a tip.
class CellTips : public QObject {
    Q_OBJECT
public:
    CellTips(QAbstractItemView* view, int pDelayMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    QObject* viewport_;
};

}  // namespace orv
