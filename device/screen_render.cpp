/*
 * Draws the virtual device's display into a ScreenPicture from a small built-in 5 x 7 font.
 * renderDisplay fills a lit title bar, then writes text onto it through drawText, which looks up
 * each character with glyphFor and paints every set font bit as a scale x scale block with fill.
 * fill clips to the picture, so text that runs off an edge is cut rather than written out of
 * bounds.
 */
#include "device/screen_render.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>

namespace device {
namespace {

using protocol::kScreenHeight;
using protocol::kScreenWidth;
using protocol::ScreenPicture;

// Seven rows of five pixels, bit 4 the leftmost.
struct Glyph {
  // Upper-case letters, digits and punctuation only, since glyphFor upper-cases before it
  // searches.
  char c;
  std::array<std::uint8_t, kGlyphHeight> rows;
};

// Searched linearly, one character at a time. The '?' entry must stay: glyphFor falls back to it
// without checking that it was found.
constexpr Glyph kFont[] = {
    {' ', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11100, 0b10010, 0b10001, 0b10001, 0b10001, 0b10010, 0b11100}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {'Y', {0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'/', {0b00000, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b00000}},
    {'(', {0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b00100, 0b00010}},
    {')', {0b01000, 0b00100, 0b00010, 0b00010, 0b00010, 0b00100, 0b01000}},
    {'+', {0b00000, 0b00100, 0b00100, 0b11111, 0b00100, 0b00100, 0b00000}},
    {'=', {0b00000, 0b00000, 0b11111, 0b00000, 0b11111, 0b00000, 0b00000}},
    {'\'', {0b00100, 0b00100, 0b01000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {',', {0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b00100, 0b01000}},
    {'_', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b11111}},
    {'!', {0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00100}},
    {'?', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b00000, 0b00100}},
    {'#', {0b01010, 0b01010, 0b11111, 0b01010, 0b11111, 0b01010, 0b01010}},
    {'&', {0b01100, 0b10010, 0b10100, 0b01000, 0b10101, 0b10010, 0b01101}},
    {'*', {0b00000, 0b00100, 0b10101, 0b01110, 0b10101, 0b00100, 0b00000}},
    {'%', {0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011}},
    {'<', {0b00010, 0b00100, 0b01000, 0b10000, 0b01000, 0b00100, 0b00010}},
    {'>', {0b01000, 0b00100, 0b00010, 0b00001, 0b00010, 0b00100, 0b01000}},
};

const Glyph& glyphFor(char c) {
  // The cast to unsigned char keeps std::toupper defined for negative chars, such as bytes above
  // 0x7F.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto* found = std::find_if(std::begin(kFont), std::end(kFont), [upper](const Glyph& g) { return g.c == upper; });
  if (found != std::end(kFont)) return *found;
  // Any character without a glyph, including lower-case letters outside A-Z once upper-cased, is
  // drawn as '?'.
  return *std::find_if(std::begin(kFont), std::end(kFont), [](const Glyph& g) { return g.c == '?'; });
}

// Sets every pixel in the inclusive rectangle (x0, y0)..(x1, y1). Both ranges are clamped to the
// picture, so a rectangle partly or wholly outside it is trimmed or skipped. If x0 > x1 or y0 >
// y1, nothing is drawn.
void fill(ScreenPicture& picture, int x0, int y0, int x1, int y1, bool lit) {
  for (int y = std::max(y0, 0); y <= std::min(y1, kScreenHeight - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, kScreenWidth - 1); ++x) picture.set(x, y, lit);
}

}  // namespace

std::string_view menuScreenName(int value) {
  static constexpr std::string_view kNames[] = {"GEQ", "PEQ", "DEQ", "WIDTH", "DYN",   "I/O", "FBD",
                                                "BYPASS", "UTIL", "RTA", "MEM", "MEM", "METER"};
  // 10 and 11 both give "MEM". Negative values and values past the table give an empty view rather
  // than indexing out of range.
  if (value < 0 || value >= static_cast<int>(std::size(kNames))) return {};
  return kNames[value];
}

int textWidth(std::string_view text, int scale) {
  if (text.empty()) return 0;
  // Each character takes kGlyphAdvance columns, and the spacing column after the last one is not
  // counted. For "PAGE 1" at scale 1 that is 6 * 6 - 1 = 35 pixels.
  return (static_cast<int>(text.size()) * kGlyphAdvance - 1) * scale;
}

void drawText(ScreenPicture& picture, int x, int y, std::string_view text, int scale, bool lit) {
  for (const char c : text) {
    const Glyph& glyph = glyphFor(c);
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int col = 0; col < kGlyphWidth; ++col)
        if (glyph.rows[static_cast<std::size_t>(row)] & (0x10 >> col))
          fill(picture, x + col * scale, y + row * scale, x + (col + 1) * scale - 1, y + (row + 1) * scale - 1, lit);
    // The pen moves on by the full advance even for a space or a '?' fallback, so the width always
    // matches textWidth.
    x += kGlyphAdvance * scale;
  }
}

ScreenPicture renderDisplay(const DisplayContent& content) {
  ScreenPicture picture;
  // Title bar: lit, with the menu screen on the left and the page on the
  // right in dark letters.
  constexpr int kBarHeight = 13;
  // The bar is lit first, so the menu screen and page text that follow are drawn dark on top of
  // it.
  fill(picture, 0, 0, kScreenWidth - 1, kBarHeight - 1, true);
  drawText(picture, 4, 3, content.menuScreen, 1, false);
  const std::string page = "PAGE " + std::to_string(content.page);
  // Right-aligned with a 4-pixel margin: for "PAGE 1" the text starts at kScreenWidth - 4 - 35.
  drawText(picture, kScreenWidth - 4 - textWidth(page), 3, page, 1, false);

  // The preset name in double size, centred.
  std::string_view name = content.presetName;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Trailing spaces were trimmed above so they do not shift the centre. "Virtual Setup" at scale 2
  // is (13 * 6 - 1) * 2 = 154 pixels wide. A name wider than the screen gives a negative x, and
  // fill clips both sides.
  drawText(picture, (kScreenWidth - textWidth(name, 2)) / 2, 30, name, 2);

  // A rule and the model at the bottom.
  fill(picture, 4, 62, kScreenWidth - 5, 62, true);
  // The model name is drawn lit at scale 1 below the one-pixel rule drawn on row 62.
  drawText(picture, 4, 68, "DEQ2496");
  return picture;
}

}  // namespace device
