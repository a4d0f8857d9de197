#pragma once
#include <QHeaderView>
#include <QList>

class QLineEdit;

namespace orv {

// Column headings with a filter bar under them: one text box per column, kept under its
// heading as columns are sized and scrolled. Headings take two text lines.
class FilterHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit FilterHeader(QWidget* parent = nullptr);

    // One box per column; the columns in pWithoutFilter get no usable box.
    void SetFilterColumns(int pCount, const QList<int>& pWithoutFilter = {});
    QString FilterText(int pColumn) const;
    void SetFilterText(int pColumn, const QString& pText);
    QLineEdit* FilterBox(int pColumn) const;
    // The column whose box has the keyboard focus, or -1.
    int FocusedFilterColumn() const;
    // The height of the headings alone, above the filter bar.
    int HeadingHeight() const;

    QSize sizeHint() const override;

signals:
    void filterChanged(int column);

protected:
    void updateGeometries() override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void PlaceBoxes();
    int BoxHeight() const;
    QList<QLineEdit*> boxes_;
};

}  // namespace orv
