/*
 * Reads local time through Qt in milliseconds, so seconds carry a fraction and restart from 0 at
 * midnight; sleeping blocks the calling thread.
 */
#include "platform/clock.h"

#include <QThread>
#include <QTime>

namespace vorn {

namespace {

class RealClock final : public Clock {
  public:
    double SecondsOfDay() override { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }
    void Sleep(int milliseconds) override {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
};

}  // namespace

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

}  // namespace vorn
