#pragma once
// The MIDI service behind the port lists: ports by index, open and close,
// short and long sends, and raw input bytes for every open input. The
// RtMidi service (ALSA and JACK), the built-in virtual device and the
// in-memory test service implement it; the port lists above it add the
// open/close rules, SysEx assembly and the hand-off to the UI thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace midi {

using MidiResult = std::uint32_t;
using Handle = std::uintptr_t;  // 0: no port
inline constexpr Handle kNoHandle = 0;

// Result codes. A service may return other codes; errorText() tells whether
// it has a text for them.
inline constexpr MidiResult kOk = 0;
inline constexpr MidiResult kErrUnspecified = 1;
inline constexpr MidiResult kErrBadDevice = 2;
inline constexpr MidiResult kErrAllocated = 4;
inline constexpr MidiResult kErrInvalidHandle = 5;
inline constexpr MidiResult kErrNoDriver = 6;
inline constexpr MidiResult kErrNoMem = 7;
inline constexpr MidiResult kErrNotReady = 67;

// The text of the standard codes above, none for anything else.
std::optional<std::string> standardErrorText(MidiResult code);

struct PortCaps {
  std::string name;
  // A port that reaches MIDI equipment (interface, virtual cable, JACK port,
  // the built-in device). Software synthesizers are not: their outputs are
  // shown but cannot be ticked.
  bool hardware = true;
};

// Receives the raw bytes of an open input. Called on the service's own
// thread; it must copy what it needs and return quickly. Never throws.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void midiBytes(std::span<const std::uint8_t> bytes) noexcept = 0;
};

class MidiService {
 public:
  virtual ~MidiService() = default;

  virtual std::vector<PortCaps> inputPorts() = 0;
  virtual std::vector<PortCaps> outputPorts() = 0;
  // Reads the system's ports again: from then on the two lists above, and
  // the indexes openInput and openOutput take, are the new ones. Ports that
  // are open stay open with their handles, also when they went away (close
  // them as usual). A service whose ports never change does nothing.
  virtual void refreshPorts() {}
  // Whether the lists may differ from what refreshPorts read last. A service
  // that follows the system's changes as they happen knows; one that cannot
  // tell says yes, and is read again each time.
  virtual bool portsMayHaveChanged() { return true; }
  // `notify` is called, on one of the service's own threads, whenever it
  // notices its ports change; an empty function ends the calls. Once this
  // has returned, the earlier function is not called any more.
  virtual void setPortsChangedNotifier(std::function<void()> notify) { (void)notify; }
  // What the user should know of the service's connection while it is not
  // working (its server stopped), in one line; empty while it works.
  virtual std::string connectionProblem() { return {}; }

  // Opens input `index`; from then on `sink` gets its bytes until closeInput
  // has returned.
  virtual MidiResult openInput(int index, InputSink* sink, Handle& handle) = 0;
  virtual MidiResult closeInput(Handle handle) = 0;

  virtual MidiResult openOutput(int index, Handle& handle) = 0;
  virtual MidiResult closeOutput(Handle handle) = 0;

  // Status in bits 0-7, first data byte in bits 8-15, second in bits 16-23;
  // only as many bytes as the status calls for go out.
  virtual MidiResult sendShort(Handle handle, std::uint32_t packed) = 0;
  // Sends the bytes as one message; returns when the service is done with them.
  virtual MidiResult sendLong(Handle handle, std::span<const std::uint8_t> bytes) = 0;

  virtual std::optional<std::string> errorText(MidiResult code) = 0;
};

// Number of data bytes that follow a status byte in a short message.
int shortMessageDataBytes(std::uint8_t status);

}  // namespace midi
