/*
 * Starts the log viewer: names the application, passes NoScreen() to the message boxes' unattended
 * setting, sets a Tahoma 9 font, builds the window on the executable's folder and runs the event
 * loop.
 */
#include <QApplication>
#include <QFont>

#include "logviewer/frmOrvandelMobileLog.h"
#include "widgets/MessageBoxes.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvandelMobileLog"));
    orv::MessageBoxes::SetUnattended(orv::MessageBoxes::NoScreen());
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));

    orv::frmOrvandelMobileLog window(QCoreApplication::applicationDirPath().toStdString());
    // A failed start-up check ends the program with status 0, before the window is shown or the
    // event loop starts.
    if (!window.Form_Load()) return 0;
    window.show();
    return QApplication::exec();
}
