/*
 * Gives the message text of each standard result code, and none for any other code. It also counts
 * the data bytes that follow a MIDI status byte, so a packed short message sends only the bytes
 * its status needs.
 */
#include "midi/service.h"

namespace midi {

std::optional<std::string> standardErrorText(MidiResult code) {
  switch (code) {
    case kErrUnspecified: return "An unspecified MIDI error occurred.";
    case kErrBadDevice: return "The specified MIDI port does not exist.";
    case kErrAllocated: return "The specified MIDI port is already in use by another program.";
    case kErrInvalidHandle: return "The MIDI port is not open (invalid handle).";
    case kErrNoDriver: return "There is no MIDI service for this port.";
    case kErrNoMem: return "There is not enough memory for the MIDI operation.";
    case kErrNotReady: return "The MIDI port is busy. Wait until it is free, and then try again.";
    default: return std::nullopt;
  }
}

int shortMessageDataBytes(std::uint8_t status) {
  if (status < 0x80) return 0;
  if (status < 0xF0) {
    const std::uint8_t kind = status & 0xF0;
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte and the other channel
    // messages carry two. For example, 0x93 has kind 0x90 and gives 2.
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
  }
  switch (status) {
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
  }
}

}  // namespace midi
