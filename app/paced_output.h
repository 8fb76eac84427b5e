#pragma once
// The window's outgoing traffic through the pacer: ports the window marks as
// paced (those with a MIDI cable behind them) get their messages at the
// cable's rate, released by a timer when credit is back; every other port
// (the built-in virtual device, test services) gets them at once.

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "midi/pacer.h"

namespace app {

class PacedOutput : public QObject {
 public:
  // Puts one message on the port for real (and logs it); may raise.
  using Sink = std::function<void(int port, const midi::Pacer::Message& message)>;
  using ErrorSink = std::function<void(const std::string& text)>;

  PacedOutput(Sink sink, ErrorSink onError, QObject* parent = nullptr);

  // Decides per output port whether it is paced; without one nothing is.
  void setPaced(std::function<bool(int port)> paced) { paced_ = std::move(paced); }
  // Replaces the pacer's clock (tests drive time); what waits is forgotten.
  void setClock(midi::Pacer::Now now);

  // Sends at once on an unpaced port (a failure raises to the caller); on a
  // paced port queues the message and sends what the credit allows now.
  void send(int port, midi::Pacer::Message message);
  // Sends what is due now and sets the timer for the next; the timer's
  // handler. A failed send is reported through the error sink.
  void releaseDue();
  // Forgets what waits for a port that was closed.
  void drop(int port) { pacer_.drop(port); }
  // The output ports were numbered anew (see Pacer::renumber).
  void renumber(const std::vector<int>& from) {
    pacer_.renumber(from);
    schedule();
  }

  std::size_t waiting() const { return pacer_.waiting(); }
  QTimer& timer() { return timer_; }

 private:
  void schedule();

  Sink sink_;
  ErrorSink onError_;
  std::function<bool(int port)> paced_;
  midi::Pacer pacer_;
  QTimer timer_;
};

}  // namespace app
