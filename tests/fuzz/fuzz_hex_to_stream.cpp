// Arbitrary text into HexToStream: it must never read past the text, and the
// log text of any bytes must read back as the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "midi/hex.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const midi::Bytes bytes = midi::HexToStream(text);
  FUZZ_CHECK(bytes.size() <= size / 2);
  FUZZ_CHECK(midi::HexToStream(midi::StreamToHex(bytes)) == bytes);
  const midi::Bytes raw(data, data + size);
  FUZZ_CHECK(midi::HexToStream(midi::StreamToHex(raw)) == raw);
  return 0;
}
