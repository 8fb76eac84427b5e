// Arbitrary bytes as a full dump: every value comes from inside the message,
// in rising dump order.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/decoders.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dump = protocol::decodeFullDump(std::span(data, size));
  FUZZ_CHECK(dump.has_value() == (size >= static_cast<std::size_t>(protocol::kDumpMinimumLength)));
  if (!dump) return 0;
  int last = -1;
  for (const protocol::DumpValue& v : dump->values) {
    const int at = *v.ref.dumpOffset();
    FUZZ_CHECK(at >= last);
    FUZZ_CHECK(static_cast<std::size_t>(at) + v.ref.entry->length() <= size);
    last = at;
  }
  if (dump->presetName) FUZZ_CHECK(dump->presetName->size() == static_cast<std::size_t>(protocol::kPresetNameLength));
  return 0;
}
