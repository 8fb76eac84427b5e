#pragma once
// What the dispatcher does with one incoming SysEx message outside a preset
// collection: whether it starts the echo guards, whether its byte 4 becomes
// the device byte, and which decoder gets it.

#include <cstdint>
#include <optional>
#include <span>

#include "protocol/sysex.h"

namespace protocol {

struct IncomingPlan {
  // Sysexin and CCin: hold back what the editor would echo to the device.
  bool startGuards = true;
  std::optional<std::uint8_t> deviceId;
  // The function byte of a message that has a decoder (02, 20, 22, 26, 36).
  std::optional<Function> decoder;
};

// Every message starts the guards, except meter values: they only move the
// level bars, and a device streaming them would otherwise hold back every
// edit. Only the DEQ2496's own messages (maker 00 20 32, model 12) give the
// device byte and reach a decoder.
IncomingPlan planIncoming(std::span<const std::uint8_t> message);

}  // namespace protocol
