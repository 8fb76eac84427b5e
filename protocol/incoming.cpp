/*
 * Reads only byte 4 and the function byte 6, and only after the maker and model check. Unknown
 * functions keep the guards on and keep the device byte, but get no decoder.
 */
#include "protocol/incoming.h"

namespace protocol {

IncomingPlan planIncoming(std::span<const std::uint8_t> message) {
  IncomingPlan plan;
  if (!isDeq2496Message(message)) return plan;
  plan.deviceId = message[4];
  switch (message[6]) {
    case kMeters:
      plan.startGuards = false;
      [[fallthrough]];
    case kIdentifyReply:
    case kFullDump:
    case kParamChange:
    case kScreenDump:
      plan.decoder = static_cast<Function>(message[6]);
      break;
    default:
      break;
  }
  return plan;
}

}  // namespace protocol
