// Arbitrary bytes as meter values: three 14-bit levels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/decoders.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto meters = protocol::decodeMeters(std::span(data, size));
  FUZZ_CHECK(meters.has_value() == (size >= 14));
  return 0;
}
