#pragma once
#include <QApplication>
#include <QTimer>

#include "logviewer/frmMemo.h"

namespace orv::bench {

// Runs open, which opens the viewer's text window modally; once the window is up it is drawn,
// handed to drawn (which takes its figures) and closed, so that open returns.
template <typename Open, typename Drawn>
void OpenTextWindow(Open open, Drawn drawn) {
    QTimer watch;  // until the window is open
    watch.start(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* memo = qobject_cast<frmMemo*>(QApplication::activeModalWidget());
        if (!memo) return;
        watch.stop();
        memo->repaint();
        drawn(*memo);
        memo->close();
    });
    open();
}

}  // namespace orv::bench
