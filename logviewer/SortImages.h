#pragma once
#include <QIcon>
#include <QString>

class QWidget;

namespace orv {

// The two sort arrows of the log grid's headings, 16 by 16 pixels, by key:
// "ImgSortAsc" and "ImgSortDesc".
class SortImages {
public:
    SortImages();
    QIcon Image(const QString& pKey) const;
    // The arrows' size in pixels.
    static constexpr int kWidth = 16;
    // What a heading grows by while it shows an arrow, in pixels on the widget's screen: the
    // arrow's width in hundredths of a millimetre (423 for 16 pixels) counted as twips, which
    // leaves the arrow a margin beside the caption.
    static int HeadingGrowth(const QWidget* widget);

private:
    QIcon ascending_, descending_;
};

}  // namespace orv
