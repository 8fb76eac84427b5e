#pragma once
// A MIDI service held in memory, for tests: any number of ports, a record of
// everything sent, input injected by the test, and failures on demand.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "midi/hex.h"
#include "midi/service.h"

namespace midi {

class MemoryService final : public MidiService {
 public:
  struct Sent {
    int port;          // output index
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
  int inputOpenCount(int index) const { return inputOpenCount_.at(static_cast<std::size_t>(index)); }
  int inputCloseCount(int index) const { return inputCloseCount_.at(static_cast<std::size_t>(index)); }

  // --- MidiService
  std::vector<PortCaps> inputPorts() override { return inputs_; }
  std::vector<PortCaps> outputPorts() override { return outputs_; }
  MidiResult openInput(int index, InputSink* sink, Handle& handle) override;
  MidiResult closeInput(Handle handle) override;
  MidiResult openOutput(int index, Handle& handle) override;
  MidiResult closeOutput(Handle handle) override;
  MidiResult sendShort(Handle handle, std::uint32_t packed) override;
  MidiResult sendLong(Handle handle, std::span<const std::uint8_t> bytes) override;
  std::optional<std::string> errorText(MidiResult code) override;

 private:
  // Handles: inputs 1000 + index, outputs 2000 + index.
  static constexpr Handle kInputBase = 1000;
  static constexpr Handle kOutputBase = 2000;
  MidiResult takeFailure(Op op, int index);
  int outputIndex(Handle handle) const;

  std::vector<PortCaps> inputs_;
  std::vector<PortCaps> outputs_;
  std::vector<InputSink*> sinks_;
  std::vector<bool> outputOpen_;
  std::vector<int> inputOpenCount_;
  std::vector<int> inputCloseCount_;
  std::vector<Sent> sent_;
  struct Failure { Op op; int index; MidiResult code; };
  std::vector<Failure> failures_;
  std::map<MidiResult, std::string> texts_;
  mutable std::mutex sinkMutex_;
};

}  // namespace midi
