#pragma once
#include <QHeaderView>

namespace orv {

// Record selectors: a narrow column left of the rows, pointing at the current row; a click
// selects the row.
class RecordSelectorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RecordSelectorHeader(QWidget* parent = nullptr);
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QMetaObject::Connection currentRowWatch_;
};

}  // namespace orv
