#pragma once
// The screen-dump picture as a colour JPEG: the display drawn orange on
// black, and the JPEG bytes of an RGB image (libjpeg). Writing the file is
// up to the caller.

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/screen_dump.h"

namespace state {

inline constexpr std::uint8_t kScreenLitRgb[3] = {255, 144, 0};  // orange
inline constexpr std::uint8_t kScreenDarkRgb[3] = {0, 0, 0};
inline constexpr int kJpegQuality = 90;

// Three bytes (red, green, blue) a pixel, row by row from the top left.
std::vector<std::uint8_t> screenRgb(const protocol::ScreenPicture& picture);

// A colour JPEG of `width` x `height` RGB pixels (three bytes each, row by
// row). Throws std::invalid_argument when the size does not match `rgb` or
// is out of JPEG's range, std::runtime_error when libjpeg fails.
std::vector<std::uint8_t> encodeJpeg(std::span<const std::uint8_t> rgb, int width, int height,
                                     int quality = kJpegQuality);

// The screen-dump picture as the JPEG that gets saved.
std::vector<std::uint8_t> screenJpeg(const protocol::ScreenPicture& picture, int quality = kJpegQuality);

struct JpegImage {
  int width = 0;
  int height = 0;
  int components = 0;               // 3 for colour
  std::vector<std::uint8_t> pixels; // components bytes a pixel, row by row
};
// Reads a JPEG back, e.g. to check a written file. Throws std::runtime_error
// when the bytes are not a complete JPEG.
JpegImage decodeJpeg(std::span<const std::uint8_t> jpeg);

}  // namespace state
