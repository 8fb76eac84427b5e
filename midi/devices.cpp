#include "midi/devices.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include <QSocketNotifier>
#include <QTimer>

namespace midi {

// ---------------------------------------------------------------- MidiPorts

MidiPorts::MidiPorts(MidiService& service, std::string className)
    : service_(service), className_(std::move(className)) {}

bool MidiPorts::isOpen(int index) const {
  return index >= 0 && index < count() && handles_[static_cast<std::size_t>(index)] != kNoHandle;
}

void MidiPorts::CloseAll() {
  for (int i = 0; i < count(); ++i) Close(i);
}

void MidiPorts::CheckMidiResult(MidiResult code) {
  fMidiResult_ = code;
  if (code == kOk) return;
  // A code the service has no text for is only recorded.
  if (auto text = service_.errorText(code)) throw MidiError(*text);
}

MidiPorts::PortListChange MidiPorts::Refresh() {
  const std::vector<PortCaps> now = servicePorts();
  // Each port listed before is found again by its name.
  std::vector<int> found(names_.size(), -1);
  std::vector<bool> taken(now.size(), false);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    for (std::size_t s = 0; s < now.size(); ++s) {
      if (taken[s] || now[s].name != names_[i]) continue;
      taken[s] = true;
      found[i] = static_cast<int>(s);
      break;
    }
  }
  struct Entry {
    int from;
    int service;
  };
  std::vector<Entry> order;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (found[i] >= 0) order.push_back({static_cast<int>(i), found[i]});
  }
  for (std::size_t s = 0; s < now.size(); ++s) {
    if (taken[s]) continue;
    auto at = order.begin();
    for (auto it = order.begin(); it != order.end(); ++it) {
      if (it->service < static_cast<int>(s)) at = it + 1;
    }
    order.insert(at, {-1, static_cast<int>(s)});
  }

  PortListChange change;
  change.changed = order.size() != names_.size();
  for (std::size_t k = 0; k < order.size(); ++k) {
    change.from.push_back(order[k].from);
    change.changed = change.changed || order[k].from != static_cast<int>(k);
  }
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (found[i] >= 0 || !isOpen(static_cast<int>(i))) continue;
    change.closed.push_back(names_[i]);
    try {
      Close(static_cast<int>(i));
    } catch (const std::exception& e) {
      if (change.error.empty()) change.error = e.what();
    }
  }

  std::vector<PortCaps> caps;
  for (const Entry& e : order) caps.push_back(now[static_cast<std::size_t>(e.service)]);
  reorder(change.from, caps);
  std::vector<std::string> names;
  std::vector<Handle> handles;
  serviceIndex_.clear();
  for (const Entry& e : order) {
    names.push_back(now[static_cast<std::size_t>(e.service)].name);
    handles.push_back(e.from >= 0 ? handles_[static_cast<std::size_t>(e.from)] : kNoHandle);
    serviceIndex_.push_back(e.service);
  }
  names_ = std::move(names);
  handles_ = std::move(handles);
  return change;
}

Handle MidiPorts::GetDeviceHandle(int index) const {
  if (index < 0 || index > count() - 1) {
    throw MidiError(className_ + ": Device index out of bounds! (" + std::to_string(index) + ")");
  }
  return handles_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- MidiInputs

// The receive slot of one input port. midiBytes runs on the service's
// thread and touches only the ring and the owner's atomics; everything else
// runs on the UI thread.
class MidiInputs::Slot final : public InputSink, private InputAssembler::Receiver {
 public:
  Slot(MidiInputs& owner, int index, std::size_t capacity) : owner_(owner), index_(index), capacity_(capacity) {}
  // The port's place in the list (it moves when the list is read again).
  void setIndex(int index) { index_ = index; }
  std::size_t capacity() const { return capacity_; }

  void midiBytes(std::span<const std::uint8_t> bytes) noexcept override {
    ring_->push(owner_.nextSeq_.fetch_add(1, std::memory_order_relaxed), bytes);
    owner_.wake();
  }

  // The ring is made when the port is first opened, before the service can
  // write into it, and kept until the list goes.
  void makeRing() {
    if (!ring_) ring_ = std::make_unique<InputRing>(capacity_);
  }
  InputRing* ring() { return ring_.get(); }
  const InputRing* ring() const { return ring_.get(); }
  void feed(std::span<const std::uint8_t> bytes) { assembler_.feed(bytes, *this); }
  // Hands out an unfinished SysEx as a last piece.
  void flush() { assembler_.flush(*this); }

 private:
  void shortMessage(std::uint32_t packed) override {
    owner_.pending_.push_back({Pending::Kind::Short, index_, packed, {}, {}});
  }
  void sysExMessage(Bytes bytes) override {
    owner_.pending_.push_back({Pending::Kind::SysEx, index_, 0, std::move(bytes), {}});
  }

  MidiInputs& owner_;
  int index_;
  const std::size_t capacity_;
  std::unique_ptr<InputRing> ring_;
  InputAssembler assembler_;
};

MidiInputs::MidiInputs(MidiService& service, std::size_t ringCapacity) : MidiPorts(service, "TMidiInput") {
  for (const PortCaps& caps : service_.inputPorts()) {
    names_.push_back(caps.name);
    handles_.push_back(kNoHandle);
    slots_.push_back(std::make_unique<Slot>(*this, static_cast<int>(slots_.size()), ringCapacity));
    serviceIndex_.push_back(static_cast<int>(serviceIndex_.size()));
  }
  ringCapacity_ = ringCapacity;
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ >= 0) {
    auto notifier = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] {
      std::uint64_t count = 0;
      if (::read(wakeFd_, &count, sizeof count) < 0) {
        // Nothing to read: an earlier drain has taken the wake-up's bytes.
      }
      drain();
    });
    waker_ = std::move(notifier);
  } else {
    // Without an event counter the UI thread looks by itself.
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this] {
      if (wakePending_.load(std::memory_order_relaxed)) drain();
    });
    timer->start(4);
    waker_ = std::move(timer);
  }
}

MidiInputs::~MidiInputs() {
  // No slot may be released while the service can still write into it.
  for (int i = 0; i < count(); ++i) {
    if (!isOpen(i)) continue;
    try {
      Close(i);
    } catch (...) {
      service_.closeInput(handles_[static_cast<std::size_t>(i)]);
    }
  }
  waker_.reset();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void MidiInputs::Open(int index) {
  if (GetDeviceHandle(index) != kNoHandle) return;
  Slot& slot = *slots_[static_cast<std::size_t>(index)];
  slot.makeRing();
  Handle handle = kNoHandle;
  const MidiResult result = service_.openInput(serviceIndex(index), &slot, handle);
  CheckMidiResult(result);
  if (result == kOk) setHandle(index, handle);
}

void MidiInputs::Close(int index) {
  const Handle handle = GetDeviceHandle(index);
  if (handle == kNoHandle) return;
  CheckMidiResult(service_.closeInput(handle));
  // What came in before, and what the port had begun of a SysEx as a last
  // piece, still go out through the event loop.
  pull();
  slots_[static_cast<std::size_t>(index)]->flush();
  setHandle(index, kNoHandle);
  if (!pending_.empty()) wake();
}

void MidiInputs::reorder(const std::vector<int>& from, const std::vector<PortCaps>&) {
  std::vector<int> to(slots_.size(), -1);
  for (std::size_t k = 0; k < from.size(); ++k) {
    if (from[k] >= 0) to[static_cast<std::size_t>(from[k])] = static_cast<int>(k);
  }
  std::vector<std::unique_ptr<Slot>> moved;
  for (std::size_t k = 0; k < from.size(); ++k) {
    if (from[k] >= 0) {
      moved.push_back(std::move(slots_[static_cast<std::size_t>(from[k])]));
      moved.back()->setIndex(static_cast<int>(k));
    } else {
      moved.push_back(std::make_unique<Slot>(*this, static_cast<int>(k), ringCapacity_));
    }
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] && handles_[i] != kNoHandle) retired_.push_back(std::move(slots_[i]));
  }
  slots_ = std::move(moved);
  // What waits for the handlers keeps its port (-1 for one that went away).
  for (Pending& p : pending_) {
    if (p.index >= 0 && p.index < static_cast<int>(to.size())) p.index = to[static_cast<std::size_t>(p.index)];
  }
}

void MidiInputs::wake() noexcept {
  // Sequentially consistent with frameElapsed: either it sees this
  // delivery's mark or this delivery sees the hold lifted.
  if (wakePending_.exchange(true)) return;
  // Within a paced frame the frame's end takes it.
  if (holding_.load()) return;
  if (wakeFd_ < 0) return;
  wakeUps_.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t one = 1;
  if (::write(wakeFd_, &one, sizeof one) < 0) {
    // Only a counter at its limit refuses, and then a wake-up is due anyway.
  }
}

void MidiInputs::drain() {
  if (frameMs_ > 0) {
    // Hold before the reset: what comes in from here on waits for the
    // frame's end instead of waking the UI thread.
    holding_.store(true, std::memory_order_release);
    auto* timer = static_cast<QTimer*>(frameTimer_.get());
    if (!timer->isActive()) timer->start();
  }
  // Reset first: bytes that come in from here on wake the UI thread again.
  wakePending_.exchange(false, std::memory_order_acq_rel);
  try {
    pull();
  } catch (const std::exception& e) {
    pending_.push_back({Pending::Kind::Error, -1, 0, {}, e.what()});
  }
  deliverPending();
  if (OnDrained) {
    try {
      OnDrained();
    } catch (const std::exception& e) {
      reportError(e.what());
    }
  }
}

void MidiInputs::setFramePacing(int intervalMs) {
  frameMs_ = std::max(intervalMs, 0);
  if (frameMs_ == 0) {
    frameTimer_.reset();
    frameElapsed();
    return;
  }
  if (!frameTimer_) {
    auto timer = std::make_unique<QTimer>();
    timer->setObjectName("midiFrameTimer");
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this] { frameElapsed(); });
    frameTimer_ = std::move(timer);
  }
  static_cast<QTimer*>(frameTimer_.get())->setInterval(frameMs_);
}

void MidiInputs::frameElapsed() {
  if (frameTimer_) static_cast<QTimer*>(frameTimer_.get())->stop();
  holding_.store(false);
  // What came in during the frame (its delivery saw the hold and did not
  // wake the UI thread) is taken now.
  if (wakePending_.load()) drain();
}

std::size_t MidiInputs::oldestRecord(std::uint64_t stop) const {
  const std::size_t none = slots_.size();
  std::size_t best = none;
  std::uint64_t bestSeq = 0;
  // Until two passes agree: whatever one thread wrote before the record
  // seen in a pass is visible in the pass after it, so a port's earlier
  // record is not overtaken by another port's later one.
  for (;;) {
    std::size_t found = none;
    std::uint64_t foundSeq = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const InputRing* ring = slots_[i]->ring();
      std::uint64_t seq = 0;
      if (ring && ring->peekSeq(ring->published(), seq) && seq < stop && (found == none || seq < foundSeq)) {
        found = i;
        foundSeq = seq;
      }
    }
    if (found == best && foundSeq == bestSeq) return found;
    best = found;
    bestSeq = foundSeq;
  }
}

void MidiInputs::pull() {
  // Only what has come in up to now; what comes in meanwhile wakes the UI
  // thread again.
  const std::uint64_t stop = nextSeq_.load(std::memory_order_acquire);
  InputRing::Record record;
  for (;;) {
    const std::size_t next = oldestRecord(stop);
    if (next == slots_.size()) break;
    Slot& slot = *slots_[next];
    slot.ring()->pop(slot.ring()->published(), record);
    if (record.lost > 0) {
      // Bytes are missing here: what had begun goes out as it is.
      slot.flush();
      lost(static_cast<int>(next), record.lost);
      continue;
    }
    try {
      slot.feed(record.bytes);
    } catch (const std::exception& e) {
      pending_.push_back({Pending::Kind::Error, static_cast<int>(next), 0, {}, e.what()});
    }
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    InputRing* ring = slots_[i]->ring();
    if (!ring) continue;
    if (const std::uint64_t count = ring->takeUnmarkedLoss()) lost(static_cast<int>(i), count);
  }
}

void MidiInputs::lost(int index, std::uint64_t count) {
  lostBytes_ += count;
  ++overflows_;
  pending_.push_back({Pending::Kind::Error, index, 0, {},
                      names_[static_cast<std::size_t>(index)] + ": MIDI input overflow, " + std::to_string(count) +
                          " bytes lost"});
}

void MidiInputs::deliverPending() {
  // One at a time from the front: a handler that runs the event loop (or
  // closes a port) finds the rest still in order.
  while (!pending_.empty()) {
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    switch (p.kind) {
      case Pending::Kind::Short:
        deliverShort(p.index, p.packed);
        break;
      case Pending::Kind::SysEx:
        deliverSysEx(p.index, p.bytes);
        break;
      case Pending::Kind::Error:
        reportError(p.text);
        break;
    }
  }
}

void MidiInputs::deliverShort(int index, std::uint32_t packed) {
  if (!OnMidiData) return;
  try {
    OnMidiData(index, packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
  } catch (const std::exception& e) {
    reportError(e.what());
  }
}

void MidiInputs::deliverSysEx(int index, const Bytes& message) {
  if (!OnSysExData) return;
  try {
    OnSysExData(index, message);
  } catch (const std::exception& e) {
    reportError(e.what());
  }
}

void MidiInputs::reportError(const std::string& text) {
  if (OnError) OnError(text);
}

// ---------------------------------------------------------------- MidiOutputs

MidiOutputs::MidiOutputs(MidiService& service) : MidiPorts(service, "TMidiOutput") {
  for (const PortCaps& caps : service_.outputPorts()) {
    names_.push_back(caps.name);
    handles_.push_back(kNoHandle);
    hardware_.push_back(caps.hardware);
    serviceIndex_.push_back(static_cast<int>(serviceIndex_.size()));
  }
}

void MidiOutputs::reorder(const std::vector<int>&, const std::vector<PortCaps>& caps) {
  hardware_.clear();
  for (const PortCaps& c : caps) hardware_.push_back(c.hardware);
}

MidiOutputs::~MidiOutputs() {
  for (int i = 0; i < count(); ++i) {
    if (isOpen(i)) service_.closeOutput(handles_[static_cast<std::size_t>(i)]);
  }
}

bool MidiOutputs::isHardware(int index) const {
  return index >= 0 && index < count() && hardware_[static_cast<std::size_t>(index)];
}

void MidiOutputs::Open(int index) {
  if (GetDeviceHandle(index) != kNoHandle) return;
  Handle handle = kNoHandle;
  const MidiResult result = service_.openOutput(serviceIndex(index), handle);
  CheckMidiResult(result);
  if (result == kOk) setHandle(index, handle);
}

void MidiOutputs::Close(int index) {
  const Handle handle = GetDeviceHandle(index);
  if (handle == kNoHandle) return;
  CheckMidiResult(service_.closeOutput(handle));
  setHandle(index, kNoHandle);
}

void MidiOutputs::Send(int index, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (GetDeviceHandle(index) == kNoHandle) Open(index);
  const std::uint32_t packed = status | (std::uint32_t{data1} << 8) | (std::uint32_t{data2} << 16);
  CheckMidiResult(service_.sendShort(GetDeviceHandle(index), packed));
}

void MidiOutputs::SendSysEx(int index, std::span<const std::uint8_t> bytes) {
  CheckMidiResult(service_.sendLong(GetDeviceHandle(index), bytes));
}

void MidiOutputs::SendSysEx(int index, std::string_view hexText) {
  const Bytes bytes = HexToStream(hexText);
  SendSysEx(index, bytes);
}

}  // namespace midi
