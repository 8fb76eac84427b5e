#pragma once
// The input and output port lists: port names by index, open and close with
// their rules, short and SysEx sends, and for inputs the assembly of whole
// messages and their hand-off to the UI thread.
//
// A port is open exactly while it has a handle. Every call into the MIDI
// service goes through CheckMidiResult, which raises MidiError with the
// service's text for a failed call.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "midi/hex.h"
#include "midi/input_assembler.h"
#include "midi/input_ring.h"
#include "midi/service.h"

namespace midi {

class MidiError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MidiPorts {
 public:
  MidiPorts(MidiService& service, std::string className);
  virtual ~MidiPorts() = default;
  MidiPorts(const MidiPorts&) = delete;
  MidiPorts& operator=(const MidiPorts&) = delete;

  // The port names; index = port index.
  const std::vector<std::string>& Devices() const { return names_; }
  int count() const { return static_cast<int>(names_.size()); }
  bool isOpen(int index) const;

  virtual void Open(int index) = 0;
  virtual void Close(int index) = 0;
  // Close for every index, lowest first.
  void CloseAll();

  // Result code of the most recent service call (0 = success).
  MidiResult lastResult() const { return fMidiResult_; }

  // What a new reading of the port list changed.
  struct PortListChange {
    // For each port listed now, its index before; -1 for one that appeared.
    std::vector<int> from;
    // The open ports that went away: they were closed and dropped.
    std::vector<std::string> closed;
    // The first failure closing one (it is dropped all the same).
    std::string error;
    bool changed = false;
  };
  // Takes the service's port list as it is now (after
  // MidiService::refreshPorts). Ports still there keep their order, their
  // handles and everything else; ports that went away are closed and
  // dropped; new ones join after the ports the service lists before them.
  // Runs on the UI thread, never on the service's.
  PortListChange Refresh();

 protected:
  // The ports as the service lists them now.
  virtual std::vector<PortCaps> servicePorts() = 0;
  // Puts a subclass's per-port state in the new order (`from` as in
  // PortListChange); runs before the names and handles change.
  virtual void reorder(const std::vector<int>& from, const std::vector<PortCaps>& caps) = 0;
  // The service's index of port `index`.
  int serviceIndex(int index) const { return serviceIndex_[static_cast<std::size_t>(index)]; }

  // Records the code; raises the service's error text when it has one.
  void CheckMidiResult(MidiResult code);
  // The port's handle (kNoHandle while closed); raises
  // "<class>: Device index out of bounds! (<index>)" for a bad index.
  Handle GetDeviceHandle(int index) const;
  void setHandle(int index, Handle handle) { handles_[static_cast<std::size_t>(index)] = handle; }

  MidiService& service_;

 private:
  friend class MidiInputs;
  friend class MidiOutputs;
  std::string className_;
  std::vector<std::string> names_;
  std::vector<Handle> handles_;
  std::vector<int> serviceIndex_;
  MidiResult fMidiResult_ = kOk;
};

class MidiInputs final : public MidiPorts {
 public:
  using MidiDataEvent = std::function<void(int index, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;
  using SysExDataEvent = std::function<void(int index, const Bytes& message)>;
  using ErrorEvent = std::function<void(const std::string& text)>;

  // Messages are handed to the thread that creates the list (the UI
  // thread) through its event loop, in arrival order. The service's thread
  // only copies the bytes into the port's ring and, when the UI thread is
  // not already due to look, wakes it with one write to an event counter:
  // no allocation and no lock there (on JACK it is the realtime thread).
  explicit MidiInputs(MidiService& service, std::size_t ringCapacity = InputRing::kDefaultCapacity);
  ~MidiInputs() override;

  void Open(int index) override;
  void Close(int index) override;

  // Takes what the rings hold and calls the handlers for it now; the event
  // loop does the same whenever bytes have come in.
  void drain();

  // Frame pacing: after each drain the UI thread is not woken again for
  // `intervalMs` (about one display frame); what comes in meanwhile is
  // taken together when the frame has passed. A steady stream (meters many
  // times a second) then wakes the UI thread at most once a frame, while a
  // message after a quiet spell is still taken at once. Nothing is dropped
  // or merged here. 0 (the default) wakes the UI thread for every delivery.
  void setFramePacing(int intervalMs);
  // The frame's end, as its timer calls it: takes what came in meanwhile.
  void frameElapsed();
  QObject* frameTimer() const { return frameTimer_.get(); }
  // How many times the service's thread has woken the UI thread.
  std::uint64_t wakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }

  // Called after the messages of each drain have been handled: a handler
  // that keeps only the newest of a kind of message applies it here.
  std::function<void()> OnDrained;

  // Input bytes lost because a ring was full, and the number of such losses
  // reported through OnError.
  std::uint64_t lostBytes() const { return lostBytes_; }
  int overflows() const { return overflows_; }

  MidiDataEvent OnMidiData;
  SysExDataEvent OnSysExData;
  // A handler that raised, or input lost because a ring was full, is
  // reported here on the UI thread; nothing reaches the service.
  ErrorEvent OnError;

 private:
  class Slot;
  struct Pending {
    enum class Kind { Short, SysEx, Error } kind;
    int index;
    std::uint32_t packed = 0;
    Bytes bytes;
    std::string text;
  };
  // Makes sure the UI thread drains soon. Safe on the service's thread: at
  // most one write to the event counter, no allocation, no lock.
  void wake() noexcept;
  // Moves what the rings hold, all ports merged in arrival order, through
  // the assemblers into pending_.
  void pull();
  // The port whose next record is the oldest one taken before `stop`
  // (slots_.size() when there is none).
  std::size_t oldestRecord(std::uint64_t stop) const;
  void lost(int index, std::uint64_t count);
  void deliverPending();
  void deliverShort(int index, std::uint32_t packed);
  void deliverSysEx(int index, const Bytes& message);
  void reportError(const std::string& text);

  std::vector<PortCaps> servicePorts() override { return service_.inputPorts(); }
  void reorder(const std::vector<int>& from, const std::vector<PortCaps>& caps) override;

  std::vector<std::unique_ptr<Slot>> slots_;
  // Slots of ports that went away while the service might still write into
  // them (their close failed); kept until the list goes.
  std::vector<std::unique_ptr<Slot>> retired_;
  std::deque<Pending> pending_;
  std::atomic<std::uint64_t> nextSeq_{0};
  std::atomic<bool> wakePending_{false};
  // Set by a drain while frame pacing is on: deliveries until the frame's
  // end only mark wakePending_.
  std::atomic<bool> holding_{false};
  std::atomic<std::uint64_t> wakeUps_{0};
  std::unique_ptr<QObject> frameTimer_;
  int frameMs_ = 0;
  int wakeFd_ = -1;
  // Watches wakeFd_ (or, without one, polls every few milliseconds).
  std::unique_ptr<QObject> waker_;
  std::size_t ringCapacity_ = InputRing::kDefaultCapacity;
  std::uint64_t lostBytes_ = 0;
  int overflows_ = 0;
};

class MidiOutputs final : public MidiPorts {
 public:
  explicit MidiOutputs(MidiService& service);
  ~MidiOutputs() override;

  // Whether output `index` leads to MIDI equipment rather than a software
  // synthesizer.
  bool isHardware(int index) const;

  void Open(int index) override;
  // Closing an output that is not open does nothing.
  void Close(int index) override;

  // One short message; a closed port is opened first.
  void Send(int index, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // One long message; the port is not opened for it (a closed port raises).
  void SendSysEx(int index, std::span<const std::uint8_t> bytes);
  void SendSysEx(int index, std::string_view hexText);

 private:
  std::vector<PortCaps> servicePorts() override { return service_.outputPorts(); }
  void reorder(const std::vector<int>& from, const std::vector<PortCaps>& caps) override;

  std::vector<bool> hardware_;
};

}  // namespace midi
