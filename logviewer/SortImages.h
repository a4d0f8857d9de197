#pragma once
#include <QIcon>
#include <QString>

namespace orv {

// The two sort arrows of the log grid's headings, 16 by 16 pixels, by key:
// "ImgSortAsc" and "ImgSortDesc".
class SortImages {
public:
    SortImages();
    QIcon Image(const QString& pKey) const;
    // The width a heading grows by when it shows an arrow, in pixels.
    static constexpr int kWidth = 16;

private:
    QIcon ascending_, descending_;
};

}  // namespace orv
