// A whole incoming message through the dispatcher's pure part: the plan says
// whether it is the DEQ2496's and which decoder gets it, and that decoder
// runs on it as the window's dispatch does. The preset collection's test for
// a preset reply runs first, as in the window.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/decoders.h"
#include "protocol/incoming.h"
#include "protocol/screen_dump.h"
#include "protocol/sysex.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> message(data, size);
  if (const auto reply = protocol::decodePresetReply(message)) {
    FUZZ_CHECK(reply->name.data() >= data && reply->name.data() + reply->name.size() <= data + size);
  }
  const protocol::IncomingPlan plan = protocol::planIncoming(message);
  const bool ours = protocol::isDeq2496Message(message);
  FUZZ_CHECK(plan.deviceId.has_value() == ours);
  FUZZ_CHECK(!plan.decoder || ours);
  if (!plan.decoder) return 0;
  FUZZ_CHECK(*plan.decoder == message[6]);
  FUZZ_CHECK(plan.startGuards == (*plan.decoder != protocol::kMeters));
  switch (*plan.decoder) {
    case protocol::kIdentifyReply:
      (void)protocol::parseIdentifyReply(message);
      break;
    case protocol::kFullDump:
      (void)protocol::decodeFullDump(message);
      break;
    case protocol::kParamChange:
      if (const auto change = protocol::decodeParamChange(message)) (void)protocol::resolve(*change);
      break;
    case protocol::kMeters:
      (void)protocol::decodeMeters(message);
      break;
    case protocol::kScreenDump:
      (void)protocol::decodeScreenDump(message);
      break;
    default:
      FUZZ_CHECK(false);
  }
  return 0;
}
