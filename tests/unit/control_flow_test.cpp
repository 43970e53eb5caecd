/*
 * Runs wait and standby statements through RunComnd with clocks that advance only inside Sleep, so
 * long waits finish at once and the time slept can be measured. Some of the clocks also raise
 * StopRequested from within Sleep, to end a wait from inside.
 */
#include <gtest/gtest.h>

#include "run/executor.h"
#include "run/run_loop.h"
#include "core/runtime.h"
#include "platform/clock.h"

using namespace vorn;

namespace {

// A clock that only moves when the program sleeps, starting wherever a test puts it.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(double start) : now_(start) {}
    double SecondsOfDay() override { return now_; }
    void Sleep(int milliseconds) override {
        now_ += milliseconds / 1000.0;
        // The time of day wraps at midnight but the total slept does not: from 86395, ten seconds
        // of sleep give a time of 5 and a total of 10.
        if (now_ >= 86400) now_ -= 86400;
        slept_ += milliseconds / 1000.0;
    }
    double Slept() const { return slept_; }

  private:
    double now_;
    double slept_ = 0;
};

}  // namespace

TEST(Wait, WaitsTheGivenSecondsAlsoAcrossMidnight) {
    const struct {
        double start;
        const char16_t* statement;
        double seconds;
    } cases[] = {
        {12 * 3600.0, u"0.5を待て", 0.5},
        {86400.0 - 5, u"10を待て", 10},  // 23:59:55 → 00:00:05
        {86400.0 - 0.005, u"1を待て", 1},
    };
    for (const auto& c : cases) {
        Runtime rt;
        FakeClock clock(c.start);
        rt.TimeSource = &clock;
        RunComnd(rt, QString::fromUtf16(c.statement));
        // The tolerance leaves room for a wait that sleeps in small slices and overshoots its end
        // a little.
        EXPECT_NEAR(clock.Slept(), c.seconds, 0.011)
            << QString::fromUtf16(c.statement).toStdString();
    }
}

TEST(Wait, EndsEarlyWhenTheRunIsStopped) {
    Runtime rt;
    // Stopping from inside the wait, as an event procedure or the host would.
    class StoppingClock final : public Clock {
      public:
        explicit StoppingClock(Runtime& rt) : rt_(rt) {}
        double SecondsOfDay() override { return now_; }
        void Sleep(int milliseconds) override {
            now_ += milliseconds / 1000.0;
            // The stop comes after one second of a sixty-second wait. The limit of 1.1 below means
            // it has to be noticed within a tenth of a second.
            if (now_ >= 1.0) rt_.StopRequested = kTrue;
        }
        double now_ = 0;

      private:
        Runtime& rt_;
    } clock(rt);
    rt.TimeSource = &clock;
    RunComnd(rt, QStringLiteral("60を待て"));
    EXPECT_LT(clock.now_, 1.1);
}

TEST(Standby, WaitsUntilStopped) {
    Runtime rt;
    struct StopAfter final : Clock {
        Runtime& rt;
        int sleeps = 0;
        explicit StopAfter(Runtime& r) : rt(r) {}
        // The time of day stands still, so standby cannot end because time has passed, only
        // because of the stop.
        double SecondsOfDay() override { return 0; }
        void Sleep(int) override {
            if (++sleeps == 5) rt.StopRequested = kTrue;
        }
    } stopper(rt);
    rt.TimeSource = &stopper;
    RunComnd(rt, QStringLiteral("待機"));
    // Exactly five, so no further sleep follows the one that asked for the stop.
    EXPECT_EQ(stopper.sleeps, 5);
}
