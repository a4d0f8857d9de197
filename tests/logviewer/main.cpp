#include <gtest/gtest.h>

#include <QApplication>

// The windows need one application object for the whole run, gone before the program ends.
int main(int argc, char** argv) {
    // No display is needed, also when the test list is read.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvandelMobileLog"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
