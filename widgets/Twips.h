#pragma once
#include <QWidget>
#include <QtMath>

namespace orv {

// Window sizes given in twips (1/1440 inch) as pixels on the widget's screen.
inline int TwipsToPixels(int twips, const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return qRound(twips * dpi / 1440.0);
}

}  // namespace orv
