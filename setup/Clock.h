#pragma once

namespace orv {

// Local date and time as a serial date (30 Dec 1899 = 0, the fraction the time of day).
// Tests hand in their own clock so that names and stamps that depend on "now" are fixed.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};

// The computer's local time, to the second.
class SystemClock : public Clock {
public:
    double Now() const override;
};

// A clock that stands still until it is set or moved; for tests.
class ManualClock : public Clock {
public:
    explicit ManualClock(double now = 0) : now_(now) {}
    double Now() const override { return now_; }
    void Set(double now) { now_ = now; }
    void AddSeconds(double seconds) { now_ += seconds / 86400.0; }

private:
    double now_;
};

}  // namespace orv
