#pragma once
// Keeps "process pending events" cheap: a statement loop may ask for it millions of
// times, so events are processed at most once per interval and otherwise the call is a
// clock read.

#include <time.h>
#include <QCoreApplication>
#include <QElapsedTimer>

namespace vorn {

class EventPump {
  public:
    explicit EventPump(qint64 intervalMs = 5) : intervalMs_(intervalMs) {
#ifdef CLOCK_MONOTONIC_COARSE
        // The coarse clock is read without the time stamp counter, several times
        // faster than the precise one. It advances in ticks; waiting one tick more than
        // the interval keeps the interval a lower bound.
        timespec resolution{};
        if (clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) == 0 && resolution.tv_sec == 0) {
            coarse_ = true;
            intervalNs_ = intervalMs * 1000000 + resolution.tv_nsec;
            last_ = CoarseNs();
            return;
        }
#endif
        clock_.start();
    }

    void Pump() {
        if (coarse_) {
            const qint64 now = CoarseNs();
            if (now - last_ < intervalNs_) return;
            last_ = now;
        } else {
            if (clock_.elapsed() < intervalMs_) return;
            clock_.restart();
        }
        if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
    }

  private:
    static qint64 CoarseNs() {
#ifdef CLOCK_MONOTONIC_COARSE
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
#else
        return 0;
#endif
    }

    QElapsedTimer clock_;
    qint64 intervalMs_;
    bool coarse_ = false;
    qint64 intervalNs_ = 0;
    qint64 last_ = 0;
};

}  // namespace vorn
