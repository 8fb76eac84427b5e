/*
 * Exposes a VirtualDeq2496 as a MIDI service with one input and one output port, both at index 0.
 * Bytes the editor sends on the output go through the Parser's assembler to the device; its
 * replies and the edits made on the device go to the sink registered by openInput, and are dropped
 * while no input is open. Each port can be open only once at a time, under a fixed handle.
 */
#include "device/virtual_service.h"

namespace device {

// The device's MIDI in: whole SysEx messages go to the device, its replies
// straight back to the editor's input.
class VirtualService::Parser final : public midi::InputAssembler::Receiver {
 public:
  explicit Parser(VirtualService& service) : service_(service) {}
  void feed(std::span<const std::uint8_t> bytes) { assembler_.feed(bytes, *this); }

 private:
  void shortMessage(std::uint32_t packed) override {
    // The status comes from the low 8 bits and the first data byte from the next 8; a second data
    // byte is not passed on.
    service_.device_.shortMessage(static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF));
  }
  void sysExMessage(midi::Bytes bytes) override {
    // Each reply goes to the editor separately, in the order the device returns them.
    for (const Bytes& reply : service_.device_.receive(bytes)) service_.toEditor(reply);
  }
  VirtualService& service_;
  midi::InputAssembler assembler_;
};

VirtualService::VirtualService(std::uint8_t deviceByte)
    : device_(deviceByte), parser_(std::make_unique<Parser>(*this)) {}

VirtualService::~VirtualService() = default;

std::vector<midi::PortCaps> VirtualService::inputPorts() { return {{kPortName, true}}; }
std::vector<midi::PortCaps> VirtualService::outputPorts() { return {{kPortName, true}}; }

void VirtualService::toEditor(const Bytes& message) {
  if (editor_) editor_->midiBytes(message);
}

void VirtualService::editOnDevice(std::uint8_t module, std::uint8_t offset, std::span<const std::uint8_t> values) {
  toEditor(device_.edit(module, offset, values));
}

midi::MidiResult VirtualService::openInput(int index, midi::InputSink* sink, midi::Handle& handle) {
  if (index != 0) return midi::kErrBadDevice;
  // A second open is refused until closeInput has run.
  if (editor_) return midi::kErrAllocated;
  editor_ = sink;
  handle = kInputHandle;
  return midi::kOk;
}

midi::MidiResult VirtualService::closeInput(midi::Handle handle) {
  if (handle != kInputHandle || !editor_) return midi::kErrInvalidHandle;
  editor_ = nullptr;
  return midi::kOk;
}

midi::MidiResult VirtualService::openOutput(int index, midi::Handle& handle) {
  if (index != 0) return midi::kErrBadDevice;
  if (outputOpen_) return midi::kErrAllocated;
  outputOpen_ = true;
  handle = kOutputHandle;
  return midi::kOk;
}

midi::MidiResult VirtualService::closeOutput(midi::Handle handle) {
  if (handle != kOutputHandle || !outputOpen_) return midi::kErrInvalidHandle;
  outputOpen_ = false;
  return midi::kOk;
}

midi::MidiResult VirtualService::sendShort(midi::Handle handle, std::uint32_t packed) {
  if (handle != kOutputHandle || !outputOpen_) return midi::kErrInvalidHandle;
  const auto status = static_cast<std::uint8_t>(packed & 0xFF);
  std::uint8_t bytes[3] = {status, static_cast<std::uint8_t>(packed >> 8), static_cast<std::uint8_t>(packed >> 16)};
  // Only the status and the data bytes that shortMessageDataBytes counts for it reach the
  // assembler, not all three packed bytes.
  parser_->feed(std::span(bytes, 1 + static_cast<std::size_t>(midi::shortMessageDataBytes(status))));
  return midi::kOk;
}

midi::MidiResult VirtualService::sendLong(midi::Handle handle, std::span<const std::uint8_t> bytes) {
  if (handle != kOutputHandle || !outputOpen_) return midi::kErrInvalidHandle;
  // A SysEx may arrive in pieces; the assembler joins them before the device sees a whole message.
  parser_->feed(bytes);
  return midi::kOk;
}

}  // namespace device
