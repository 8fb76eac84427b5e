#include "midi/devices.h"

#include <QMetaObject>

namespace midi {

// ---------------------------------------------------------------- TMidiDevices

TMidiDevices::TMidiDevices(MidiService& service, std::string className)
    : service_(service), className_(std::move(className)) {}

bool TMidiDevices::isOpen(int index) const {
  return index >= 0 && index < count() && handles_[static_cast<std::size_t>(index)] != kNoHandle;
}

void TMidiDevices::CloseAll() {
  for (int i = 0; i < count(); ++i) Close(i);
}

void TMidiDevices::CheckMidiResult(MidiResult code) {
  fMidiResult_ = code;
  if (code == kOk) return;
  // A code the service has no text for is only recorded.
  if (auto text = service_.errorText(code)) throw MidiError(*text);
}

Handle TMidiDevices::GetDeviceHandle(int index) const {
  if (index < 0 || index > count() - 1) {
    throw MidiError(className_ + ": Device index out of bounds! (" + std::to_string(index) + ")");
  }
  return handles_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- TMidiInput

// The receive slot of one input port. Runs on the service's thread: it only
// parses into its own assembler and posts copies to the UI thread.
class TMidiInput::Slot final : public InputSink, private InputAssembler::Receiver {
 public:
  Slot(TMidiInput& owner, int index) : owner_(owner), index_(index) {}

  void midiBytes(std::span<const std::uint8_t> bytes) noexcept override {
    try {
      assembler_.feed(bytes, *this);
    } catch (const std::exception& e) {
      post([owner = &owner_, text = std::string(e.what())] { owner->reportError(text); });
    } catch (...) {
      post([owner = &owner_] { owner->reportError("MIDI input failure"); });
    }
  }

  // Called on the UI thread once the service no longer calls midiBytes.
  void flush() { assembler_.flush(*this); }

 private:
  void shortMessage(std::uint32_t packed) override {
    post([owner = &owner_, index = index_, packed] { owner->deliverShort(index, packed); });
  }
  void sysExMessage(Bytes bytes) override {
    post([owner = &owner_, index = index_, message = std::move(bytes)] { owner->deliverSysEx(index, message); });
  }
  template <typename F>
  void post(F&& call) noexcept {
    try {
      QMetaObject::invokeMethod(owner_.uiContext_.get(), std::forward<F>(call), Qt::QueuedConnection);
    } catch (...) {
      // Nothing may escape into the service's thread; the message is lost.
    }
  }

  TMidiInput& owner_;
  const int index_;
  InputAssembler assembler_;
};

TMidiInput::TMidiInput(MidiService& service)
    : TMidiDevices(service, "TMidiInput"), uiContext_(std::make_unique<QObject>()) {
  for (const PortCaps& caps : service_.inputPorts()) {
    names_.push_back(caps.name);
    handles_.push_back(kNoHandle);
    slots_.push_back(std::make_unique<Slot>(*this, static_cast<int>(slots_.size())));
  }
}

TMidiInput::~TMidiInput() {
  // No slot may be released while the service can still write into it.
  for (int i = 0; i < count(); ++i) {
    if (!isOpen(i)) continue;
    try {
      Close(i);
    } catch (...) {
      service_.closeInput(handles_[static_cast<std::size_t>(i)]);
    }
  }
}

void TMidiInput::Open(int index) {
  if (GetDeviceHandle(index) != kNoHandle) return;
  Handle handle = kNoHandle;
  const MidiResult result = service_.openInput(index, slots_[static_cast<std::size_t>(index)].get(), handle);
  CheckMidiResult(result);
  if (result == kOk) setHandle(index, handle);
}

void TMidiInput::Close(int index) {
  const Handle handle = GetDeviceHandle(index);
  if (handle == kNoHandle) return;
  CheckMidiResult(service_.closeInput(handle));
  // What the port had begun of a SysEx still goes out, as a last piece.
  slots_[static_cast<std::size_t>(index)]->flush();
  setHandle(index, kNoHandle);
}

void TMidiInput::deliverShort(int index, std::uint32_t packed) {
  if (!OnMidiData) return;
  try {
    OnMidiData(index, packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
  } catch (const std::exception& e) {
    reportError(e.what());
  }
}

void TMidiInput::deliverSysEx(int index, const Bytes& message) {
  if (!OnSysExData) return;
  try {
    OnSysExData(index, message);
  } catch (const std::exception& e) {
    reportError(e.what());
  }
}

void TMidiInput::reportError(const std::string& text) {
  if (OnError) OnError(text);
}

// ---------------------------------------------------------------- TMidiOutput

TMidiOutput::TMidiOutput(MidiService& service) : TMidiDevices(service, "TMidiOutput") {
  for (const PortCaps& caps : service_.outputPorts()) {
    names_.push_back(caps.name);
    handles_.push_back(kNoHandle);
    hardware_.push_back(caps.hardware);
  }
}

TMidiOutput::~TMidiOutput() {
  for (int i = 0; i < count(); ++i) {
    if (isOpen(i)) service_.closeOutput(handles_[static_cast<std::size_t>(i)]);
  }
}

bool TMidiOutput::isHardware(int index) const {
  return index >= 0 && index < count() && hardware_[static_cast<std::size_t>(index)];
}

void TMidiOutput::Open(int index) {
  if (GetDeviceHandle(index) != kNoHandle) return;
  Handle handle = kNoHandle;
  const MidiResult result = service_.openOutput(index, handle);
  CheckMidiResult(result);
  if (result == kOk) setHandle(index, handle);
}

void TMidiOutput::Close(int index) {
  const Handle handle = GetDeviceHandle(index);
  if (handle == kNoHandle) return;
  CheckMidiResult(service_.closeOutput(handle));
  setHandle(index, kNoHandle);
}

void TMidiOutput::Send(int index, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (GetDeviceHandle(index) == kNoHandle) Open(index);
  const std::uint32_t packed = status | (std::uint32_t{data1} << 8) | (std::uint32_t{data2} << 16);
  CheckMidiResult(service_.sendShort(GetDeviceHandle(index), packed));
}

void TMidiOutput::SendSysEx(int index, std::span<const std::uint8_t> bytes) {
  CheckMidiResult(service_.sendLong(GetDeviceHandle(index), bytes));
}

void TMidiOutput::SendSysEx(int index, std::string_view hexText) {
  const Bytes bytes = HexToStream(hexText);
  SendSysEx(index, bytes);
}

}  // namespace midi
