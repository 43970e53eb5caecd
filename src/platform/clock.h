#pragma once
// The time of day that waits measure, behind a seam so tests can drive it (midnight
// included) without sleeping.

namespace vorn {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since local midnight.
    virtual double SecondsOfDay() = 0;
    virtual void Sleep(int milliseconds) = 0;
};

// The real clock.
Clock& SystemClock();

}  // namespace vorn
