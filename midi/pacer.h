#pragma once
// Paced sending: holds outgoing messages per output port so that a port
// never carries more than the MIDI cable's rate (31250 baud, 3125 bytes a
// second) over any stretch of time, beyond a small burst allowance that
// lets single edits leave at once. No Qt: the clock is given, so tests
// drive time themselves.
//
// While messages wait, a newer parameter change to the same address
// (device byte, module, side, offset), or a newer control change for the
// same controller (status and controller number), makes its waiting
// predecessor unnecessary: the predecessor is dropped and the newer one
// queued last, as it was sent. A predecessor stays when anything other
// than parameter and control changes waits after it (a program change, a
// request, a dump), because such a message may read or overwrite the value
// it sets. Nothing else is dropped, and what remains leaves in the order
// it was sent, across ports too.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "midi/hex.h"

namespace midi {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  static constexpr std::int64_t kBytesPerSecond = 3125;
  static constexpr std::int64_t kBurstBytes = 256;

  struct Message {
    Bytes bytes;
    // The sender's own text for the message (the hex text it logs); carried
    // along unchanged, replaced with the bytes when coalesced.
    std::string text;
  };
  using Release = std::function<void(int port, const Message& message)>;

  explicit Pacer(Now now, std::int64_t bytesPerSecond = kBytesPerSecond, std::int64_t burstBytes = kBurstBytes);

  // Queues a message for `port`, or replaces the waiting one it supersedes.
  void push(int port, Message message);
  // Hands every message whose time has come to `release`, in the order the
  // messages were pushed, across all ports. A message is released when its
  // port's credit covers it (a message longer than the burst allowance
  // needs the full allowance); a port without credit holds back only its
  // own messages.
  void releaseDue(const Release& release);
  // Time from now until the next waiting message can go; none when nothing
  // waits.
  std::optional<Clock::duration> nextDue() const;

  std::size_t waiting() const;
  std::size_t waiting(int port) const;
  // Forgets what waits for `port` (it was closed).
  void drop(int port);
  // The ports were numbered anew: port k was port from[k] (-1: a new one).
  // What waits moves with its port; what waits for a port no longer
  // numbered is forgotten.
  void renumber(const std::vector<int>& from);

 private:
  struct Waiting {
    Message message;
    std::uint64_t order;  // when it was pushed, across all ports
  };
  struct Port {
    std::deque<Waiting> queue;
    // Cable time the port may still use at once, in nanoseconds; at most the
    // burst allowance, below zero after a message longer than it.
    std::int64_t credit;
    Clock::time_point updated;
  };
  Port& port(int index);
  void refill(Port& port, Clock::time_point now) const;
  std::int64_t cost(const Message& message) const;
  std::int64_t needed(const Message& message) const;

  Now now_;
  std::int64_t nanosPerByte_;
  std::int64_t burst_;  // nanoseconds of cable time
  std::map<int, Port> ports_;
  std::uint64_t pushed_ = 0;
};

// The key under which a waiting message may be replaced by a newer one: the
// address of a parameter change, the controller of a control change; none
// for anything else.
std::optional<std::uint64_t> coalescingKey(const Bytes& message);

}  // namespace midi
