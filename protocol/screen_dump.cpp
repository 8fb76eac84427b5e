#include "protocol/screen_dump.h"

#include <algorithm>

namespace protocol {

int ScreenPicture::litCount() const {
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != 0; }));
}

ScreenPicture decodeScreenDump(std::span<const std::uint8_t> message) {
  ScreenPicture picture;
  std::size_t end = std::min<std::size_t>(message.size(), kScreenDumpPixelEnd);
  // A cut-short message still ends with F7; drawing it would light six
  // pixels that the device never sent.
  if (end == message.size() && end > kScreenDumpPixelStart && message.back() == 0xF7) --end;
  for (std::size_t at = kScreenDumpPixelStart; at < end; ++at) {
    const std::size_t index = at - kScreenDumpPixelStart;
    const std::uint8_t bits = message[at];
    // Byte g of row y holds x = 7g .. 7g + 6, leftmost in bit 6.
    std::uint8_t* out = picture.pixels.data() + index * kScreenPixelsPerByte;
    for (int k = 0; k < kScreenPixelsPerByte; ++k) out[k] = (bits >> (kScreenPixelsPerByte - 1 - k)) & 1;
  }
  return picture;
}

std::vector<std::uint8_t> screenDumpPixelBytes(const ScreenPicture& picture) {
  std::vector<std::uint8_t> bytes(kScreenDumpPixelBytes, 0);
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    const std::uint8_t* in = picture.pixels.data() + index * kScreenPixelsPerByte;
    std::uint8_t bits = 0;
    for (int k = 0; k < kScreenPixelsPerByte; ++k) bits = static_cast<std::uint8_t>((bits << 1) | (in[k] ? 1 : 0));
    bytes[index] = bits;
  }
  return bytes;
}

}  // namespace protocol
