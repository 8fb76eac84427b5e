/*
 * Implements per-port pacing in which credit is measured in nanoseconds of cable time. Credit
 * refills with elapsed clock time up to the burst allowance, and each released message debits its
 * bytes times nanosPerByte_. push coalesces and queues each message with a global order number.
 * releaseDue repeatedly picks the oldest front message, across ports, that has credit, and nextDue
 * computes the shortest wait without changing any state.
 */
#include "midi/pacer.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace midi {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// F0 00 20 32 <device> 12 22 <module> <side> <offset> <len> <value> [<value2>] F7
bool isParamChange(const Bytes& m) {
  return m.size() >= 13 && m[0] == 0xF0 && m[1] == 0x00 && m[2] == 0x20 && m[3] == 0x32 && m[5] == 0x12 &&
         m[6] == 0x22 && m.back() == 0xF7;
}

}  // namespace

std::optional<std::uint64_t> coalescingKey(const Bytes& m) {
  if (isParamChange(m)) {
    // A leading tag of 1 or 2 keeps parameter and control keys apart; parameter keys pack the
    // device, module, side and offset bytes. For example, control change B0 07 vv gives (2 << 32)
    // | 0xB007.
    return (std::uint64_t{1} << 32) | (std::uint64_t{m[4]} << 24) | (std::uint64_t{m[7]} << 16) |
           (std::uint64_t{m[8]} << 8) | m[9];
  }
  if (m.size() == 3 && (m[0] & 0xF0) == 0xB0) return (std::uint64_t{2} << 32) | (std::uint64_t{m[0]} << 8) | m[1];
  return std::nullopt;
}

// With the defaults, nanosPerByte_ is 1e9 / 3125 = 320000 and burst_ is 256 * 320000 = 81,920,000
// ns; rates and bursts below 1 are taken as 1.
Pacer::Pacer(Now now, std::int64_t bytesPerSecond, std::int64_t burstBytes)
    : now_(std::move(now)),
      nanosPerByte_(kNanosPerSecond / std::max<std::int64_t>(1, bytesPerSecond)),
      burst_(std::max<std::int64_t>(1, burstBytes) * nanosPerByte_) {}

Pacer::Port& Pacer::port(int index) {
  auto it = ports_.find(index);
  // A port first seen starts with a full burst, so its first messages leave at once.
  if (it == ports_.end()) it = ports_.emplace(index, Port{{}, burst_, now_()}).first;
  return it->second;
}

void Pacer::refill(Port& p, Clock::time_point now) const {
  // A clock reading not later than the last update adds nothing.
  if (now <= p.updated) return;
  const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - p.updated).count();
  p.credit = std::min(burst_, p.credit + elapsed);
  p.updated = now;
}

std::int64_t Pacer::cost(const Message& message) const {
  return static_cast<std::int64_t>(message.bytes.size()) * nanosPerByte_;
}

// Capping at the burst lets a message longer than the allowance go once credit is full; for
// example, 1000 bytes cost 320 ms against 81.92 ms, leaving credit near -238 ms.
std::int64_t Pacer::needed(const Message& message) const { return std::min(cost(message), burst_); }

void Pacer::push(int index, Message message) {
  Port& p = port(index);
  if (const auto key = coalescingKey(message.bytes)) {
    // Back from the newest: the predecessor goes only if every message
    // after it is itself a parameter or control change.
    for (auto it = p.queue.rbegin(); it != p.queue.rend(); ++it) {
      const auto waitingKey = coalescingKey(it->message.bytes);
      if (!waitingKey) break;
      if (*waitingKey == *key) {
        // std::next(it).base() is the forward iterator to the element that it points at.
        p.queue.erase(std::next(it).base());
        break;
      }
    }
  }
  p.queue.push_back({std::move(message), pushed_++});
}

void Pacer::releaseDue(const Release& release) {
  const Clock::time_point now = now_();
  for (auto& [index, p] : ports_) refill(p, now);
  for (;;) {
    // The oldest message whose port has the credit for it.
    Port* next = nullptr;
    int nextIndex = 0;
    for (auto& [index, p] : ports_) {
      if (p.queue.empty() || p.credit < needed(p.queue.front().message)) continue;
      // Comparing order across ports keeps the global push order among the ports that can send.
      if (!next || p.queue.front().order < next->queue.front().order) {
        next = &p;
        nextIndex = index;
      }
    }
    if (!next) return;
    Message message = std::move(next->queue.front().message);
    next->queue.pop_front();
    next->credit -= cost(message);
    release(nextIndex, message);
  }
}

std::optional<Pacer::Clock::duration> Pacer::nextDue() const {
  const Clock::time_point now = now_();
  std::optional<Clock::duration> due;
  for (const auto& [index, p] : ports_) {
    if (p.queue.empty()) continue;
    // A copy is refilled because nextDue is const and must not move credit or updated.
    Port copy{{}, p.credit, p.updated};
    refill(copy, now);
    const std::int64_t wait = std::max<std::int64_t>(0, needed(p.queue.front().message) - copy.credit);
    const Clock::duration d = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(wait));
    if (!due || d < *due) due = d;
  }
  return due;
}

std::size_t Pacer::waiting() const {
  std::size_t n = 0;
  for (const auto& [index, p] : ports_) n += p.queue.size();
  return n;
}

std::size_t Pacer::waiting(int index) const {
  const auto it = ports_.find(index);
  return it == ports_.end() ? 0 : it->second.queue.size();
}

void Pacer::drop(int index) {
  // The credit stays: the cable's recent use still counts when it reopens.
  const auto it = ports_.find(index);
  if (it != ports_.end()) it->second.queue.clear();
}

}  // namespace midi

namespace midi {

void Pacer::renumber(const std::vector<int>& from) {
  std::map<int, Port> ports;
  for (std::size_t k = 0; k < from.size(); ++k) {
    // An entry of -1, or a port with no record, leaves the new index without an entry; port()
    // later creates it with a full burst.
    const auto it = from[k] >= 0 ? ports_.find(from[k]) : ports_.end();
    if (it != ports_.end()) ports.emplace(static_cast<int>(k), std::move(it->second));
  }
  ports_ = std::move(ports);
}

}  // namespace midi
