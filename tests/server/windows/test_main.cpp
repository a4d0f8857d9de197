#include <gtest/gtest.h>

#include <QApplication>

// The window tests share one application object, named as the server program; it must end
// before the process's static objects do.
int main(int argc, char** argv) {
    // Never a display: also the listing of the tests at build time runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("OrvandelMobileClient");
    QCoreApplication::setApplicationVersion("1.0.0");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
