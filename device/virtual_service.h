#pragma once
// The built-in virtual DEQ2496 as a MIDI service of one input and one output
// port, so that the editor can be tried without the hardware.

#include <memory>

#include "device/virtual_deq2496.h"
#include "midi/input_assembler.h"
#include "midi/service.h"

namespace device {

class VirtualService final : public midi::MidiService {
 public:
  static constexpr const char* kPortName = "DEQ2496 (built-in virtual device)";

  explicit VirtualService(std::uint8_t deviceByte = 0x00);
  ~VirtualService() override;

  VirtualDeq2496& device() { return device_; }
  // An edit made on the device's own panel: stored and reported to the
  // editor's input, if open.
  void editOnDevice(std::uint8_t module, std::uint8_t offset, std::span<const std::uint8_t> values);

  std::vector<midi::PortCaps> inputPorts() override;
  std::vector<midi::PortCaps> outputPorts() override;
  // Its one pair of ports never changes.
  bool portsMayHaveChanged() override { return false; }
  midi::MidiResult openInput(int index, midi::InputSink* sink, midi::Handle& handle) override;
  midi::MidiResult closeInput(midi::Handle handle) override;
  midi::MidiResult openOutput(int index, midi::Handle& handle) override;
  midi::MidiResult closeOutput(midi::Handle handle) override;
  midi::MidiResult sendShort(midi::Handle handle, std::uint32_t packed) override;
  midi::MidiResult sendLong(midi::Handle handle, std::span<const std::uint8_t> bytes) override;
  std::optional<std::string> errorText(midi::MidiResult code) override { return midi::standardErrorText(code); }

 private:
  static constexpr midi::Handle kInputHandle = 1;
  static constexpr midi::Handle kOutputHandle = 2;
  class Parser;
  void toEditor(const Bytes& message);

  VirtualDeq2496 device_;
  midi::InputSink* editor_ = nullptr;  // the editor's open input
  bool outputOpen_ = false;
  std::unique_ptr<Parser> parser_;     // the device's MIDI in
};

}  // namespace device
