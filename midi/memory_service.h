#pragma once
// A MIDI service held in memory, for tests: any number of ports, a record of
// everything sent, input injected by the test, failures on demand, and
// ports that appear and vanish as the test says.
//
// As with a real system, the ports the test adds or removes are what the
// system has now; the lists the service hands out (and the indexes it opens
// by) change only when refreshPorts() reads them again. The test's own
// calls take indexes into the system's ports as they are now.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "midi/hex.h"
#include "midi/service.h"

namespace midi {

class MemoryService final : public MidiService {
 public:
  struct Sent {
    int port;          // output index among the system's ports when sent
    bool isShort;
    Bytes bytes;       // a short message as its 1 to 3 bytes
    bool operator==(const Sent&) const = default;
  };
  enum class Op { OpenInput, CloseInput, OpenOutput, CloseOutput, SendShort, SendLong };

  MemoryService(std::vector<PortCaps> inputs, std::vector<PortCaps> outputs);

  // Convenience: n inputs "In 0".., m outputs "Out 0"..
  static std::vector<PortCaps> ports(const std::string& prefix, int n);

  // --- the test's side
  // Delivers bytes as from input `index`, on the caller's thread; ignored
  // while the port is closed.
  void inject(int index, std::span<const std::uint8_t> bytes);
  void inject(int index, std::initializer_list<std::uint8_t> bytes) { inject(index, std::span(bytes.begin(), bytes.size())); }
  // The next `op` on port `index` (-1: any port) fails with `code`.
  void failNext(Op op, int index, MidiResult code);
  // A text for a code of the test's own (standard codes have theirs).
  void setErrorText(MidiResult code, std::string text) { texts_[code] = std::move(text); }
  std::vector<Sent> takeSent();
  const std::vector<Sent>& sent() const { return sent_; }
  bool inputOpen(int index) const;
  bool outputOpen(int index) const;
  int inputOpenCount(int index) const;
  int inputCloseCount(int index) const;
  // A port plugged in: it joins the system's ports at `at` (-1: at the end).
  void addInput(PortCaps caps, int at = -1);
  void addOutput(PortCaps caps, int at = -1);
  // A port unplugged: it leaves the system's ports; an open input gets no
  // more bytes, and its handle still closes.
  void removeInput(const std::string& name);
  void removeOutput(const std::string& name);
  // The system's index of a port, if it has one of that name.
  std::optional<int> inputIndex(const std::string& name) const;
  std::optional<int> outputIndex(const std::string& name) const;
  // Whether the port of that name is open, also after it was removed.
  bool inputOpen(const std::string& name) const;
  bool outputOpen(const std::string& name) const;

  // --- MidiService
  std::vector<PortCaps> inputPorts() override { return inputs_.listedCaps(); }
  std::vector<PortCaps> outputPorts() override { return outputs_.listedCaps(); }
  void refreshPorts() override;
  MidiResult openInput(int index, InputSink* sink, Handle& handle) override;
  MidiResult closeInput(Handle handle) override;
  MidiResult openOutput(int index, Handle& handle) override;
  MidiResult closeOutput(Handle handle) override;
  MidiResult sendShort(Handle handle, std::uint32_t packed) override;
  MidiResult sendLong(Handle handle, std::span<const std::uint8_t> bytes) override;
  std::optional<std::string> errorText(MidiResult code) override;

 private:
  // Every port ever known, by a number of its own that never changes.
  struct Port {
    PortCaps caps;
    InputSink* sink = nullptr;
    bool open = false;
    int openCount = 0;
    int closeCount = 0;
  };
  struct Ports {
    std::vector<Port> byId;
    std::vector<int> system;  // ids of the ports there now, in order
    std::vector<int> listed;  // ids as the list was last read
    int id(int systemIndex) const;
    std::optional<int> indexOf(int id) const;
    int named(const std::string& name) const;  // id among the system's ports, -1 for none
    int namedEver(const std::string& name) const;
    void add(PortCaps caps, int at);
    void remove(const std::string& name);
    std::vector<PortCaps> listedCaps() const;
  };
  // Handles: inputs 1000 + id, outputs 100000 + id.
  static constexpr Handle kInputBase = 1000;
  static constexpr Handle kOutputBase = 100000;
  MidiResult takeFailure(Op op, int index);
  int outputId(Handle handle) const;

  Ports inputs_;
  Ports outputs_;
  std::vector<Sent> sent_;
  struct Failure { Op op; int index; MidiResult code; };
  std::vector<Failure> failures_;
  std::map<MidiResult, std::string> texts_;
  mutable std::mutex sinkMutex_;
};

}  // namespace midi
