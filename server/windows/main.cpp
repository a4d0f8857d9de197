// OrvandelMobileClient: the mobile data server. Runs from its install folder
// .../KESTROVALE/OrvandelMobileClient; knows one switch, /TestMode.
#include <QApplication>

#include "frmOrvandelMobileClient.h"
#include "SignalCloser.h"
#include "platform/Memory.h"
#include "widgets/MessageBoxes.h"

int main(int argc, char** argv) {
    orv::KeepFreedMemoryForReuse();
    // Qt's own event loop rather than GLib's: GLib wakes its loop with a write for every change
    // of the sockets it watches and for every posted event, where Qt's wakes once a pass. The server's window needs nothing of GLib.
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("OrvandelMobileClient");
    QCoreApplication::setApplicationVersion(ORVANDEL_VERSION);
    orv::MessageBoxes::SetUnattended(orv::MessageBoxes::NoScreen());

    orv::frmOrvandelMobileClient window(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1));
    if (!window.Load()) return window.ExitCode();
    orv::SignalCloser closer;
    QObject::connect(&closer, &orv::SignalCloser::CloseRequested, &window, &orv::frmOrvandelMobileClient::CloseFor);
    window.show();
    const int code = app.exec();
    return code != 0 ? code : window.ExitCode();
}
