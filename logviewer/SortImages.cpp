/*
 * Builds the two sort-arrow icons once, when the object is constructed, and hands them out by key.
 * It also works out how much a heading grows to make room for an arrow.
 */
#include "SortImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "widgets/Twips.h"

namespace orv {

namespace {
// A small filled triangle, pointing up or down, in the heading's text colour.
QIcon Arrow(bool up) {
    QPixmap pixmap(SortImages::kWidth, SortImages::kWidth);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (up) {
        path.moveTo(8, 4);
        path.lineTo(13, 11);
        path.lineTo(3, 11);
    } else {
        path.moveTo(3, 5);
        path.lineTo(13, 5);
        path.lineTo(8, 12);
    }
    path.closeSubpath();
    painter.fillPath(path, QColor(64, 64, 64));
    return QIcon(pixmap);
}
}  // namespace

int SortImages::HeadingGrowth(const QWidget* widget) {
    // Adding 48, half of 96, before dividing rounds to the nearest unit: (16 × 2540 + 48) / 96 =
    // 40688 / 96, which gives 423.
    constexpr int kHiMetricWidth = (kWidth * 2540 + 48) / 96;  // at 96 dots per inch
    return TwipsToPixels(kHiMetricWidth, widget);
}

SortImages::SortImages() : ascending_(Arrow(true)), descending_(Arrow(false)) {}

QIcon SortImages::Image(const QString& pKey) const {
    // Any other key gives an empty icon.
    if (pKey == QLatin1String("ImgSortAsc")) return ascending_;
    if (pKey == QLatin1String("ImgSortDesc")) return descending_;
    return {};
}

}  // namespace orv
