// Arbitrary bytes into every pure decoder of the device's messages: none may
// read past the message, crash or hang.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/decoders.h"
#include "protocol/incoming.h"
#include "protocol/screen_dump.h"
#include "protocol/sysex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> message(data, size);
  (void)protocol::planIncoming(message);
  if (protocol::isDeq2496Message(message)) (void)protocol::parseIdentifyReply(message);
  (void)protocol::decodeFullDump(message);
  if (const auto change = protocol::decodeParamChange(message)) (void)protocol::resolve(*change);
  (void)protocol::decodeMeters(message);
  (void)protocol::decodeScreenDump(message);
  return 0;
}
