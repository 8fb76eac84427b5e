/*
 * Holds the messages for paced ports in a midi::Pacer and lets them out through one single-shot
 * precise timer; unpaced ports go straight to the sink. releaseDue sends what the pacer says is
 * due, sets the timer for the next message, and only then reports the first failure.
 */
#include "app/paced_output.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace app {

PacedOutput::PacedOutput(Sink sink, ErrorSink onError, QObject* parent)
    : QObject(parent),
      sink_(std::move(sink)),
      onError_(std::move(onError)),
      pacer_([] { return midi::Pacer::Clock::now(); }) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { releaseDue(); });
}

void PacedOutput::setClock(midi::Pacer::Now now) {
  // The timer is stopped because the new pacer starts empty; the messages the old one held are
  // gone, so a pending timeout has nothing left to release.
  timer_.stop();
  pacer_ = midi::Pacer(std::move(now));
}

void PacedOutput::send(int port, midi::Pacer::Message message) {
  // Without a predicate no port is paced. Here a sink exception reaches the caller rather than the
  // error sink.
  if (!paced_ || !paced_(port)) {
    sink_(port, message);
    return;
  }
  pacer_.push(port, std::move(message));
  // Released at once, so a message that already has credit does not wait for the next timeout.
  releaseDue();
}

void PacedOutput::releaseDue() {
  std::string firstError;
  pacer_.releaseDue([&](int port, const midi::Pacer::Message& message) {
    try {
      sink_(port, message);
    } catch (const std::exception& e) {
      if (firstError.empty()) firstError = e.what();
    }
  });
  // The timer is set before the error is reported, so the messages still waiting keep their
  // timeout whatever the error handler does.
  schedule();
  if (!firstError.empty() && onError_) onError_(firstError);
}

void PacedOutput::schedule() {
  const auto due = pacer_.nextDue();
  if (!due) {
    timer_.stop();
    return;
  }
  // Whole milliseconds, rounded up, so the timer never fires early.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due).count();
  // At least 1 ms: a due time of 0 or 0.2 ms gives 1, and 2.3 ms gives 3.
  timer_.start(static_cast<int>(std::max<std::int64_t>(1, ms)));
}

}  // namespace app
