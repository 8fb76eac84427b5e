#pragma once
// The device's display as it sends it in a screen-dump message (function
// 0x36): 80 rows of 46 bytes after the 7-byte header, each byte seven
// pixels, bit 6 the leftmost and bit 0 the rightmost; bit 7 is not used.
// Then the closing F7.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace protocol {

inline constexpr int kScreenWidth = 322;
inline constexpr int kScreenHeight = 80;
inline constexpr int kScreenPixelsPerByte = 7;
inline constexpr int kScreenBytesPerRow = kScreenWidth / kScreenPixelsPerByte;  // 46
inline constexpr int kScreenDumpPixelStart = 7;
inline constexpr int kScreenDumpPixelBytes = kScreenBytesPerRow * kScreenHeight;           // 3680
inline constexpr int kScreenDumpPixelEnd = kScreenDumpPixelStart + kScreenDumpPixelBytes;  // 3687
inline constexpr int kScreenDumpLength = kScreenDumpPixelEnd + 1;                          // 3688, with F7

// One picture of the display, one byte per pixel, row by row from the top
// left: 1 lit, 0 dark.
struct ScreenPicture {
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels{};

  bool lit(int x, int y) const { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)] != 0; }
  void set(int x, int y, bool on) { pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = on ? 1 : 0; }
  int litCount() const;
  bool operator==(const ScreenPicture&) const = default;
};

// The picture a screen-dump message carries (header and F7 included in
// `message`). A message that ends early gives the pixels it holds, the rest
// dark; its closing F7 is an end mark, not pixels. Bytes past the picture
// are not read.
ScreenPicture decodeScreenDump(std::span<const std::uint8_t> message);

// The 3680 pixel bytes of a picture, laid out as decodeScreenDump reads
// them (bit 7 clear), for a message of one's own.
std::vector<std::uint8_t> screenDumpPixelBytes(const ScreenPicture& picture);

}  // namespace protocol
