// Arbitrary bytes as a parameter change, resolved through the map as the
// pages apply it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/decoders.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto change = protocol::decodeParamChange(std::span(data, size));
  if (!change) return 0;
  FUZZ_CHECK(size >= 12 && (change->length == 1 || size >= 13));
  if (const auto value = protocol::resolve(*change)) {
    FUZZ_CHECK(value->ref.entry != nullptr);
    FUZZ_CHECK(value->ref.index >= 0 && value->ref.index < value->ref.entry->count);
  }
  return 0;
}
