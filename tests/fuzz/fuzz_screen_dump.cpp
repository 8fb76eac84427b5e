// Arbitrary bytes as a screen dump: a picture of the display comes out
// whatever the length, with no pixel the message does not carry.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/screen_dump.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const protocol::ScreenPicture picture = protocol::decodeScreenDump(std::span(data, size));
  const std::size_t carried = size > protocol::kScreenDumpPixelStart
                                  ? std::min<std::size_t>(size, protocol::kScreenDumpPixelEnd) - protocol::kScreenDumpPixelStart
                                  : 0;
  FUZZ_CHECK(static_cast<std::size_t>(picture.litCount()) <= carried * protocol::kScreenPixelsPerByte);
  for (std::uint8_t p : picture.pixels) FUZZ_CHECK(p <= 1);
  return 0;
}
