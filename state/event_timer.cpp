#include "state/event_timer.h"

namespace state {

EventTimer::EventTimer(const QString& name, int intervalMs, QObject* parent) : QObject(parent) {
  setObjectName(name);
  timer_.setInterval(intervalMs);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (onTimer_) onTimer_();
  });
}

void EventTimer::start() {
  if (!timer_.isActive()) timer_.start();
}

void EventTimer::elapse() {
  if (!timer_.isActive()) return;
  // The interval starts again, as after a real expiry.
  timer_.start();
  if (onTimer_) onTimer_();
}

}  // namespace state
