/*
 * Holds the wait cursor from construction to destruction; overrides stack, so nested ones unwind
 * in order.
 */
#include "BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace orv {

BusyCursor::BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace orv
