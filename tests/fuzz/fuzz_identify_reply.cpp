// Arbitrary bytes as an identify reply: the name is the bytes between the
// header and the last two, never more.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/sysex.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const protocol::IdentifyReply reply = protocol::parseIdentifyReply(std::span(data, size));
  FUZZ_CHECK(reply.name.size() == (size > 9 ? size - 9 : 0));
  FUZZ_CHECK(reply.channel == (reply.deviceId & 0x0F));
  return 0;
}
