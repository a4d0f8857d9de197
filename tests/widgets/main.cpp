#include <gtest/gtest.h>

#include <QApplication>

// One application object for the whole run, gone before the process's static objects are.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("OrvandelMobileClient");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
