/*
 * Tests the hex helpers of midi. HexToStream drops spaces, then reads the characters in pairs,
 * counting any other non-digit as 0 and ignoring an odd last character. StreamToHex and hexByte
 * write two upper-case digits per byte, and StreamToHex adds a trailing space after each byte.
 */
#include <gtest/gtest.h>

#include "midi/hex.h"

namespace {

using midi::Bytes;

struct HexCase {
  const char* text;
  Bytes bytes;
};

class HexToStreamTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToStreamTest, ReadsPairsOfDigits) { EXPECT_EQ(midi::HexToStream(GetParam().text), GetParam().bytes); }

// In "F\t0" the tab stays, so "F\t" pairs to 0xF0 and the lone "0" is dropped. In "a B c" the
// spaces go first, so "aBc" gives 0xAB and "c" is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexToStreamTest,
    ::testing::Values(HexCase{"f0 00 20 32 7f 12 01 f7", {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x01, 0xF7}},
                      HexCase{"F0G1", {0xF0, 0x01}},              // a non-digit counts as 0
                      HexCase{"F00", {0xF0}},                     // a last unpaired character is ignored
                      HexCase{"", {}},
                      HexCase{"F00020327f1201F7", {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x01, 0xF7}},
                      HexCase{"F\t0", {0xF0}},                    // a tab stays and counts as 0
                      HexCase{"a B c", {0xAB}}));  // spaces go before pairing

TEST(StreamToHex, TwoUpperCaseDigitsAndASpacePerByte) {
  EXPECT_EQ(midi::StreamToHex(Bytes{}), "");
  EXPECT_EQ(midi::StreamToHex(Bytes{0xF0, 0x00}), "F0 00 ");
  EXPECT_EQ(midi::StreamToHex(Bytes{0xF0, 0x7F}), "F0 7F ");
  EXPECT_EQ(midi::StreamToHex(Bytes{0x0A, 0xab}), "0A AB ");
}

TEST(HexByte, IsTwoUpperCaseDigits) {
  EXPECT_EQ(midi::hexByte(0x0A), "0A");
  EXPECT_EQ(midi::hexByte(0x00), "00");
  EXPECT_EQ(midi::hexByte(0xFF), "FF");
}

// This round trip works because the parser removes the space that StreamToHex writes after each
// byte.
TEST(Hex, RoundTripsEveryByte) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(midi::HexToStream(midi::StreamToHex(all)), all);
}

}  // namespace
