// Arbitrary bytes as a reply to a preset's data request: the preset number
// and the name, which lies inside the message.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/decoders.h"
#include "protocol/parameter_map.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reply = protocol::decodePresetReply(std::span(data, size));
  if (!reply) return 0;
  FUZZ_CHECK(size >= protocol::kPresetReplyLength);
  FUZZ_CHECK(reply->name.size() == static_cast<std::size_t>(protocol::kPresetNameLength));
  FUZZ_CHECK(reply->name.data() >= data && reply->name.data() + reply->name.size() <= data + size);
  FUZZ_CHECK(reply->number == data[7]);
  return 0;
}
