#pragma once
#include <QApplication>

namespace orv::test {

// The application object of the window test program, made by its main.
inline QApplication& App() { return *qApp; }

}  // namespace orv::test
