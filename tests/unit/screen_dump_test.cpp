/*
 * Checks the screen-dump path end to end: a sysex message of 7-bit pixel bytes is decoded into a
 * ScreenPicture, turned back into those bytes, painted as RGB and as JPEG, and produced by the
 * virtual device from its rendered display. Test messages come from screenDumpMessage and are
 * compared as sets of lit points through litPixels, so each case states exactly which pixels
 * light. The decode cases pin the layout: bits 6 to 0 of a byte are seven pixels from left to
 * right, 46 bytes make a row of 322 pixels, there are 80 rows, and neither bit 7 nor a byte
 * outside the picture lights a pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "device/screen_render.h"
#include "device/virtual_deq2496.h"
#include "midi/hex.h"
#include "protocol/screen_dump.h"
#include "protocol/sysex.h"
#include "state/jpeg_file.h"

namespace {

using protocol::kScreenDumpLength;
using protocol::kScreenDumpPixelEnd;
using protocol::kScreenDumpPixelStart;
using protocol::kScreenHeight;
using protocol::kScreenWidth;
using protocol::ScreenPicture;
using Bytes = std::vector<std::uint8_t>;
using Point = std::pair<int, int>;

// A whole screen-dump message whose pixel bytes are all `fill`.
Bytes screenDumpMessage(std::uint8_t fill) {
  // Every byte starts as `fill`, so once the header and the closing F7 are written over the ends,
  // each byte between them is a pixel byte.
  Bytes m(kScreenDumpLength, fill);
  const std::uint8_t header[] = {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x36};
  std::copy(std::begin(header), std::end(header), m.begin());
  m.back() = 0xF7;
  return m;
}

// Gathers the lit coordinates row by row, so a case compares the exact set and a stray extra pixel
// fails it, not only a wrong count.
std::set<Point> litPixels(const ScreenPicture& picture) {
  std::set<Point> lit;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (picture.lit(x, y)) lit.insert({x, y});
  return lit;
}

TEST(ScreenDump, PixelMapping) {
  struct Case {
    const char* what;
    std::uint8_t fill;
    int at;  // one byte set to `value`, or -1
    std::uint8_t value;
    bool allLit;
    std::set<Point> lit;
  };
  // Row y starts at byte 7 + 46*y, and byte k of a row covers x = 7k to 7k+6. Byte 52 is 7 + 45,
  // so its bit 0 is x = 45*7 + 6 = 321. 0x55 sets bits 6, 4, 2 and 0, which are x = 70, 72, 74 and
  // 76 in row 40.
  const Case cases[] = {
      {"all 7F", 0x7F, -1, 0, true, {}},
      {"all 00", 0x00, -1, 0, false, {}},
      {"all 80: bit 7 is not a pixel", 0x80, -1, 0, false, {}},
      {"byte 7 bit 6 is the top left", 0x00, 7, 0x40, false, {{0, 0}}},
      {"byte 7 bit 0 is the seventh pixel", 0x00, 7, 0x01, false, {{6, 0}}},
      {"bit 7 set besides bit 6", 0x00, 7, 0xC0, false, {{0, 0}}},
      {"byte 8 starts the second group", 0x00, 8, 0x40, false, {{7, 0}}},
      {"byte 52 ends row 0", 0x00, 52, 0x01, false, {{321, 0}}},
      {"byte 53 starts row 1", 0x00, 53, 0x40, false, {{0, 1}}},
      {"byte 3686 is the bottom right", 0x00, 3686, 0x01, false, {{321, 79}}},
      {"a mixed byte", 0x00, 7 + 46 * 40 + 10, 0x55, false, {{70, 40}, {72, 40}, {74, 40}, {76, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes m = screenDumpMessage(c.fill);
    if (c.at >= 0) m[static_cast<std::size_t>(c.at)] = c.value;
    const ScreenPicture picture = protocol::decodeScreenDump(m);
    if (c.allLit) {
      // 0x7F sets all seven pixel bits of every byte, so every pixel of the picture is lit.
      EXPECT_EQ(picture.litCount(), kScreenWidth * kScreenHeight);
    } else {
      EXPECT_EQ(litPixels(picture), c.lit);
    }
  }
}

TEST(ScreenDump, ShortAndLongMessagesAreReadOnlyAsFarAsTheyReachAndThePictureGoes) {
  // The message is a view into a larger buffer of lit pixel bytes: a read
  // past its end would light pixels that the message does not hold.
  struct Case {
    const char* what;
    std::size_t length;
    bool endsWithF7;
    int litPixels;  // the first ones, row by row
  };
  // Pixel bytes run from index 7 to the end of the view, less a closing F7. 100 bytes with F7 give
  // 92 bytes, two rows of 46. 60 bytes without F7 give 53 bytes: one row and 7 bytes of 7 pixels.
  const Case cases[] = {
      {"empty", 0, false, 0},
      {"cut inside the header", 5, false, 0},
      {"header only", 7, false, 0},
      {"header and F7", 8, true, 0},
      {"100 bytes ending in F7: two rows", 100, true, 2 * kScreenWidth},
      {"60 bytes, no F7: a row and seven bytes", 60, false, kScreenWidth + 7 * 7},
      {"one byte short of the picture, F7 at its end", kScreenDumpPixelEnd, true, kScreenWidth * kScreenHeight - 7},
      {"the picture without F7", kScreenDumpPixelEnd, false, kScreenWidth * kScreenHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes buffer = screenDumpMessage(0x7F);
    // The bytes past the cut are 0x7F as well, so any read beyond the view would light pixels and
    // raise the count.
    buffer.resize(4000, 0x7F);
    // An F7 on the last kept byte marks the end, so that byte must not be read as pixels.
    if (c.endsWithF7) buffer[c.length - 1] = 0xF7;
    const ScreenPicture picture = protocol::decodeScreenDump(std::span<const std::uint8_t>(buffer).first(c.length));
    EXPECT_EQ(picture.litCount(), c.litPixels);
    if (c.litPixels > 0) {
      // The last expected pixel must be lit, so the lit pixels are the first ones in row order and
      // not some other set of the same size.
      EXPECT_TRUE(picture.pixels[static_cast<std::size_t>(c.litPixels - 1)]);
    }
  }

  // Bytes after the picture (a message longer than the device sends) are
  // not pixels.
  Bytes longer = screenDumpMessage(0x00);
  // With no F7 the message runs on, but the 0x7F bytes from the end of the picture onward must
  // still light nothing.
  longer.back() = 0x7F;
  longer.resize(5000, 0x7F);
  EXPECT_EQ(protocol::decodeScreenDump(longer).litCount(), 0);
}

TEST(ScreenDump, PixelBytesAreWhatTheDecoderReads) {
  Bytes message = screenDumpMessage(0);
  for (int k = kScreenDumpPixelStart; k < kScreenDumpPixelEnd; ++k)
    message[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((k * 37 + k / 46) % 128);
  const Bytes bytes = protocol::screenDumpPixelBytes(protocol::decodeScreenDump(message));
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(protocol::kScreenDumpPixelBytes));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), message.begin() + kScreenDumpPixelStart));
}

TEST(ScreenJpeg, LitPixelsAreOrangeAndDarkOnesBlack) {
  ScreenPicture picture;
  picture.set(0, 0, true);
  picture.set(321, 79, true);
  // A lit pixel becomes 255,144,0 and a dark one 0,0,0, three bytes per pixel in row order. The
  // first six bytes are pixels (0,0) and (1,0); the last six are (320,79) and (321,79).
  const Bytes rgb = state::screenRgb(picture);
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight * 3));
  EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 6), (Bytes{255, 144, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(rgb.end() - 6, rgb.end()), (Bytes{0, 0, 0, 255, 144, 0}));
}

TEST(ScreenJpeg, EncodesAColourPictureThatReadsBackAtItsSize) {
  // Left half lit, right half dark: colours survive the compression closely
  // away from the edge.
  ScreenPicture picture;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth / 2; ++x) picture.set(x, y, true);
  const Bytes jpeg = state::screenJpeg(picture);
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg.back(), 0xD9);

  const state::JpegImage image = state::decodeJpeg(jpeg);
  EXPECT_EQ(image.width, kScreenWidth);
  EXPECT_EQ(image.height, kScreenHeight);
  ASSERT_EQ(image.components, 3);
  ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight * 3));
  // Allows 8 per channel for lossy compression, checked one channel at a time at byte (y*width +
  // x)*3.
  auto near = [&](int x, int y, std::array<int, 3> rgb) {
    const std::size_t at = static_cast<std::size_t>((y * kScreenWidth + x) * 3);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(image.pixels[at + static_cast<std::size_t>(c)], rgb[static_cast<std::size_t>(c)], 8) << x << "," << y;
  };
  // Both samples lie well away from the lit edge at x = 161, where compression blurs the colours.
  near(40, 40, {255, 144, 0});
  near(280, 40, {0, 0, 0});
}

TEST(ScreenJpeg, RefusesWrongSizesAndBrokenData) {
  // 90 bytes hold 30 RGB pixels. Only 30x1 matches them; 10x4 asks for 40 pixels, and a zero or
  // negative size is refused.
  const Bytes rgb(30 * 3, 0);
  EXPECT_THROW(state::encodeJpeg(rgb, 10, 4), std::invalid_argument);  // 120 pixels wanted, 30 given
  EXPECT_THROW(state::encodeJpeg(rgb, 0, 30), std::invalid_argument);
  EXPECT_THROW(state::encodeJpeg(rgb, -30, -1), std::invalid_argument);
  EXPECT_NO_THROW(state::encodeJpeg(rgb, 30, 1));

  EXPECT_THROW(state::decodeJpeg(Bytes{}), std::runtime_error);
  EXPECT_THROW(state::decodeJpeg(Bytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}), std::runtime_error);
  const Bytes jpeg = state::screenJpeg(protocol::decodeScreenDump(screenDumpMessage(0x2A)));
  // Half of a valid file must throw rather than give back a partial image.
  EXPECT_THROW(state::decodeJpeg(std::span<const std::uint8_t>(jpeg).first(jpeg.size() / 2)), std::runtime_error);
}

TEST(ScreenRender, MenuScreenNamesByTheDevicesValue) {
  // Values 10 and 11 both name MEM; 13 and -1 have no name and give an empty string.
  const std::pair<int, std::string_view> cases[] = {
      {0, "GEQ"}, {3, "WIDTH"}, {5, "I/O"}, {9, "RTA"}, {10, "MEM"}, {11, "MEM"}, {12, "METER"}, {13, ""}, {-1, ""},
  };
  for (const auto& [value, name] : cases) EXPECT_EQ(device::menuScreenName(value), name) << value;
}

TEST(ScreenRender, TextIsCutAtThePicturesEdges) {
  // "H": its outer columns have seven pixels each, the inner ones one.
  struct Case {
    int x, y;
    int lit;
  };
  // The glyph is five columns by seven rows, and its inner columns light no pixel in the top three
  // rows. At x = width-2 only the first two columns fit (7 + 1), and at y = -6 only the bottom row
  // remains, 2 pixels.
  const Case cases[] = {
      {10, 10, 7 + 1 + 1 + 1 + 7},
      {kScreenWidth - 2, 10, 7 + 1},  // two columns left in the picture
      {-3, 10, 1 + 7},                // the last two columns
      {10, kScreenHeight - 3, 2 + 2 + 2},  // the top three rows
      {10, -6, 2},                       // the bottom row
      {kScreenWidth, kScreenHeight, 0},
  };
  for (const Case& c : cases) {
    ScreenPicture picture;
    device::drawText(picture, c.x, c.y, "H");
    EXPECT_EQ(picture.litCount(), c.lit) << c.x << "," << c.y;
  }
  // Double size: four times the pixels; lower case as capitals; what the
  // font lacks as '?'.
  ScreenPicture big, small, lower, upper, unknown, question;
  // Scale 2 doubles each dimension, so each pixel becomes four.
  device::drawText(big, 0, 0, "H", 2);
  device::drawText(small, 0, 0, "H");
  EXPECT_EQ(big.litCount(), 4 * small.litCount());
  device::drawText(lower, 0, 0, "virtual");
  device::drawText(upper, 0, 0, "VIRTUAL");
  EXPECT_EQ(lower, upper);
  device::drawText(unknown, 0, 0, "\x7F~");
  device::drawText(question, 0, 0, "??");
  EXPECT_EQ(unknown, question);
  EXPECT_GT(question.litCount(), 0);
}

TEST(VirtualDeviceScreen, AnswersTheScreenDumpRequestWithItsDisplay) {
  // The device answers only requests that carry its id, 0x13.
  device::VirtualDeq2496 deq(0x13);
  const auto replies = deq.receive(midi::HexToStream(protocol::screenDumpRequestText(0x13)));
  ASSERT_EQ(replies.size(), 1u);
  const Bytes& r = replies[0];
  ASSERT_EQ(r.size(), static_cast<std::size_t>(kScreenDumpLength));
  // The reply header matches the one in screenDumpMessage except at index 4, which holds the
  // device id 0x13.
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 7), (Bytes{0xF0, 0x00, 0x20, 0x32, 0x13, 0x12, 0x36}));
  EXPECT_EQ(r.back(), 0xF7);
  // Every byte between F0 and F7 is below 0x80, as sysex data bytes must be.
  for (std::size_t k = 1; k + 1 < r.size(); ++k) ASSERT_LT(r[k], 0x80) << k;

  const ScreenPicture shown = protocol::decodeScreenDump(r);
  EXPECT_GT(shown.litCount(), 0);
  EXPECT_LT(shown.litCount(), kScreenWidth * kScreenHeight);
  // A fresh device shows the GEQ menu screen, page 1, and the preset name "Virtual Setup".
  EXPECT_EQ(shown, device::renderDisplay({.menuScreen = "GEQ", .page = 1, .presetName = "Virtual Setup"}));

  // The display follows the preset name.
  deq.setPresetName("Room 2");
  // screenDump renders the display again after setPresetName, so the new name changes the picture.
  EXPECT_NE(protocol::decodeScreenDump(deq.screenDump()), shown);
  EXPECT_EQ(protocol::decodeScreenDump(deq.screenDump()),
            device::renderDisplay({.menuScreen = "GEQ", .page = 1, .presetName = "Room 2"}));

  // Another device's request gets no answer.
  EXPECT_TRUE(deq.receive(midi::HexToStream(protocol::screenDumpRequestText(0x14))).empty());
}

TEST(ScreenRender, DisplayShowsMenuScreenPageAndName) {
  const device::DisplayContent base{.menuScreen = "GEQ", .page = 1, .presetName = "Virtual Setup"};
  const ScreenPicture picture = device::renderDisplay(base);
  device::DisplayContent other = base;
  other.menuScreen = "PEQ";
  EXPECT_NE(device::renderDisplay(other), picture);
  other = base;
  other.page = 2;
  EXPECT_NE(device::renderDisplay(other), picture);
  other = base;
  // Trailing spaces in the name draw nothing, so this content renders the same picture as base.
  other.presetName = "Virtual Setup   ";  // trailing spaces as the dump pads the name
  EXPECT_EQ(device::renderDisplay(other), picture);
}

}  // namespace
