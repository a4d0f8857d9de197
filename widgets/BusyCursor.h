#pragma once

namespace orv {

// The wait cursor over the program's windows while the window's own work runs (reading the
// log, a long text), so that the user sees the click was taken. Boxes shown meanwhile have the
// ordinary cursor (MessageBoxes).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace orv
