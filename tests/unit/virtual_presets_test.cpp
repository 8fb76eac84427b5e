// The virtual DEQ2496's presets and display selections: the answer to a
// data request for a preset, recalling one with a Program Change, and the
// menu screen and page its screen dump shows.

#include <gtest/gtest.h>

#include <string>

#include "device/screen_render.h"
#include "device/virtual_deq2496.h"
#include "midi/hex.h"
#include "protocol/parameter_map.h"
#include "protocol/screen_dump.h"
#include "protocol/sysex.h"

namespace {

using device::Bytes;
using device::VirtualDeq2496;
using midi::HexToStream;

std::string nameIn(const Bytes& dump) {
  return std::string(dump.begin() + 360, dump.begin() + 376);
}

Bytes paramChange(std::uint8_t id, std::uint8_t module, std::uint8_t offset, std::uint8_t value) {
  protocol::ParamChangeRecord c{.module = module, .side = protocol::Side::Stereo, .offset = offset, .length = 1, .value = value, .value2 = 0};
  return HexToStream(protocol::paramChangeText(id, c));
}

TEST(VirtualPresets, DataRequestForAPresetGivesItsDumpWithNumberAndName) {
  VirtualDeq2496 deq(0x13);
  int named = 0;
  for (int n = 1; n <= VirtualDeq2496::kPresets; ++n) {
    const auto replies = deq.receive(HexToStream(protocol::dataRequestText(0x13, static_cast<std::uint8_t>(n))));
    if (deq.presetName(n).empty()) {
      EXPECT_TRUE(replies.empty()) << n;  // an empty slot has nothing to send
      continue;
    }
    ++named;
    ASSERT_EQ(replies.size(), 1u) << n;
    const Bytes& r = replies[0];
    ASSERT_EQ(r.size(), static_cast<std::size_t>(protocol::kDumpLength));
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 8), (Bytes{0xF0, 0x00, 0x20, 0x32, 0x13, 0x12, 0x20, std::uint8_t(n)}));
    EXPECT_EQ(r.back(), 0xF7);
    EXPECT_EQ(nameIn(r), deq.presetName(n));
    EXPECT_EQ(deq.presetName(n).size(), 16u);
    for (std::size_t k = 1; k + 1 < r.size(); ++k) ASSERT_LT(r[k], 0x80) << n << " " << k;
  }
  EXPECT_GT(named, 1);
  EXPECT_LT(named, VirtualDeq2496::kPresets);
  EXPECT_EQ(deq.presetName(1).substr(0, 14), "Flat Reference");
  // Memory 0 is still the current setting; numbers past 64 get no answer.
  EXPECT_EQ(deq.receive(HexToStream(protocol::dataRequestText(0x13, 0)))[0][7], 0);
  EXPECT_TRUE(deq.receive(HexToStream(protocol::dataRequestText(0x13, 65))).empty());
  EXPECT_TRUE(deq.presetDump(0).empty());
}

TEST(VirtualPresets, ProgramChangeOnItsChannelRecallsAPreset) {
  VirtualDeq2496 deq(0x13);
  const Bytes before = deq.fullDump();
  deq.shortMessage(0xC2, 2);  // another channel
  deq.shortMessage(0xC3, 11); // an empty slot
  EXPECT_EQ(deq.fullDump(), before);

  deq.shortMessage(0xC3, 2);
  Bytes expected = deq.presetDump(2);
  expected[7] = 0;
  EXPECT_EQ(deq.fullDump(), expected);
  EXPECT_NE(deq.fullDump(), before);
  EXPECT_EQ(nameIn(deq.fullDump()), deq.presetName(2));
}

TEST(VirtualPresets, DisplayFollowsMenuScreenAndPage) {
  VirtualDeq2496 deq(0x13);
  auto shows = [&](const char* screen, int page) {
    return protocol::decodeScreenDump(deq.screenDump()) ==
           device::renderDisplay({.menuScreen = screen, .page = page, .presetName = "Virtual Setup"});
  };
  EXPECT_TRUE(shows("GEQ", 1));
  deq.receive(paramChange(0x13, protocol::kModuleMenuScreen, 0, 1));  // PEQ
  EXPECT_TRUE(shows("PEQ", 1));
  deq.receive(paramChange(0x13, 1, 0, 3));  // page 3 of the PEQ screen
  EXPECT_TRUE(shows("PEQ", 3));
  deq.receive(paramChange(0x13, 2, 0, 2));  // another screen's page: no change
  EXPECT_TRUE(shows("PEQ", 3));
  deq.receive(paramChange(0x13, protocol::kModuleMenuScreen, 0, 12));  // METER, item 11
  EXPECT_TRUE(shows("METER", 1));
  deq.receive(paramChange(0x13, 11, 0, 2));
  EXPECT_TRUE(shows("METER", 2));
  deq.receive(paramChange(0x13, protocol::kModuleMenuScreen, 0, 40));  // no such screen
  EXPECT_TRUE(shows("METER", 2));
  EXPECT_EQ(deq.menuScreen(), 12);
  EXPECT_EQ(deq.page(), 2);
}

}  // namespace
