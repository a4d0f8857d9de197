#include <QApplication>
#include <QFont>

#include "logviewer/frmOrvandelMobileLog.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvandelMobileLog"));
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));

    orv::frmOrvandelMobileLog window(QCoreApplication::applicationDirPath().toStdString());
    if (!window.Form_Load()) return 0;
    window.show();
    return QApplication::exec();
}
