#pragma once
// Keeps "process pending events" cheap: a statement loop may ask for it millions of
// times, so events are processed at most once per interval and otherwise the call is a
// clock read.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace vorn {

class EventPump {
  public:
    explicit EventPump(qint64 intervalMs = 5) : intervalMs_(intervalMs) { clock_.start(); }

    void Pump() {
        if (clock_.elapsed() < intervalMs_) return;
        clock_.restart();
        if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
    }

  private:
    QElapsedTimer clock_;
    qint64 intervalMs_;
};

}  // namespace vorn
