/*
 * Checks the table behind findParameter and findByKey. It checks that each module/offset address
 * resolves to an entry and the entry's place in the device's dump, that gaps in an address range
 * resolve to nothing, and that controls can be found by key. The last test walks the whole table
 * and checks that no address appears twice and no dump byte is claimed twice or falls outside the
 * dump.
 */
#include <gtest/gtest.h>

#include <set>

#include "protocol/parameter_map.h"

namespace {

using protocol::findParameter;

// Collapses two cases into nullopt: an unknown address and a known parameter without a dump byte.
// Tests that must tell them apart call findParameter directly, as (0, 0) and (0, 2) do below.
std::optional<int> dumpOf(int module, int offset) {
  const auto ref = findParameter(static_cast<std::uint8_t>(module), static_cast<std::uint8_t>(offset));
  return ref ? ref->dumpOffset() : std::nullopt;
}

// Left and right bands interleave two bytes apart. Left band n sits at 13 + 2(n-1), so band 31 is
// at 73. Right band n sits at 14 + 2(n-1), so band 7 is at 26.
TEST(ParameterMap, DumpOffsetsOfTheGraphicEq) {
  EXPECT_EQ(dumpOf(0, 1), 11);
  EXPECT_EQ(dumpOf(0, 3), 13);   // left band 1
  EXPECT_EQ(dumpOf(0, 33), 73);  // left band 31
  EXPECT_EQ(dumpOf(0, 34), 14);  // right band 1
  EXPECT_EQ(dumpOf(0, 40), 26);  // right band 7
  EXPECT_EQ(dumpOf(0, 64), 74);
  EXPECT_EQ(dumpOf(0, 65), 75);
  EXPECT_EQ(dumpOf(0, 66), 76);
  EXPECT_EQ(dumpOf(0, 0), std::nullopt);
  EXPECT_FALSE(findParameter(0, 2));
  EXPECT_FALSE(findParameter(0, 67));
}

// Each parametric band takes five dump bytes. Left band 10's bandwidth is at 82 + 9 x 5 = 127, and
// right band 1 follows at 132. Frequency pairs step two offsets per band: offset 42 is (42 - 24) /
// 2 = 9 bands on, at 83 + 45 = 128.
TEST(ParameterMap, ParametricBandsFiveBytesApart) {
  EXPECT_EQ(dumpOf(1, 3), 82);    // left band 1 bandwidth
  EXPECT_EQ(dumpOf(1, 12), 127);  // left band 10 bandwidth
  EXPECT_EQ(dumpOf(1, 13), 132);  // right band 1 bandwidth
  EXPECT_EQ(dumpOf(1, 24), 83);   // left band 1 frequency pair
  EXPECT_EQ(dumpOf(1, 42), 128);  // left band 10 frequency pair
  EXPECT_EQ(dumpOf(1, 62), 178);  // right band 10 frequency pair
  EXPECT_EQ(dumpOf(1, 63), 85);
  EXPECT_EQ(dumpOf(1, 102), 181);
  // Odd offsets inside the frequency blocks are not parameters of the editor.
  EXPECT_FALSE(findParameter(1, 23));
  EXPECT_FALSE(findParameter(1, 25));
  EXPECT_FALSE(findParameter(1, 43));
  EXPECT_FALSE(findParameter(1, 103));
  EXPECT_TRUE(findParameter(1, 24)->entry->pair());
}

TEST(ParameterMap, IoDelayAndBypass) {
  for (int o = 1; o <= 10; ++o) EXPECT_EQ(dumpOf(5, o), 309 + o) << o;
  EXPECT_EQ(dumpOf(5, 11), 320);
  EXPECT_EQ(dumpOf(5, 13), 322);
  EXPECT_EQ(dumpOf(5, 15), 324);
  EXPECT_FALSE(findParameter(5, 12));
  // Offset 17 is a known parameter without a dump byte, while offset 12 is no parameter at all.
  EXPECT_EQ(dumpOf(5, 17), std::nullopt);
  // Module 7 has two interleaved runs. Offsets 1..6 land at 343, 345 and on up to 353, and offsets
  // 7..12 land at 344 up to 354.
  EXPECT_EQ(dumpOf(7, 1), 343);
  EXPECT_EQ(dumpOf(7, 6), 353);
  EXPECT_EQ(dumpOf(7, 7), 344);
  EXPECT_EQ(dumpOf(7, 12), 354);
  EXPECT_EQ(dumpOf(2, 3), 189);
  EXPECT_EQ(dumpOf(2, 8), 244);
}

// Module 127 resolves any offset, including 0 and 99, to the single "screen.menu" entry.
TEST(ParameterMap, MenuScreenAnswersEveryOffset) {
  for (int o : {0, 1, 99}) EXPECT_EQ(findParameter(127, static_cast<std::uint8_t>(o))->entry->key, "screen.menu");
  EXPECT_FALSE(findParameter(3, 0));
}

TEST(ParameterMap, ControlsByName) {
  const auto* e = protocol::findByKey("io.clockSource");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->module, 5);
  EXPECT_EQ(e->offset, 4);
  EXPECT_EQ(protocol::findByKey("meter.sendValues")->offset, 127);
  EXPECT_EQ(protocol::findByKey("screen.page")->module, protocol::kModuleScreenPage);
  EXPECT_EQ(protocol::findByKey("wordclock"), nullptr);
}

// Each entry is expanded count times, using offsetStep for the address and dumpStep for the dump
// position. Each of length() bytes must be unique, at index 7 or above, and below the preset name
// field.
TEST(ParameterMap, NoAddressTwiceAndEveryDumpByteInsideTheDump) {
  std::set<std::pair<int, int>> addresses;
  std::set<int> dumpBytes;
  for (const auto& e : protocol::parameterMap()) {
    for (int i = 0; i < e.count; ++i) {
      const int offset = e.offset + i * e.offsetStep;
      EXPECT_TRUE(addresses.insert({e.module, offset}).second) << int(e.module) << "/" << offset;
      if (e.dump < 0) continue;
      const int at = e.dump + i * e.dumpStep;
      for (int k = 0; k < e.length(); ++k) {
        EXPECT_TRUE(dumpBytes.insert(at + k).second) << "dump byte " << at + k << " twice";
        EXPECT_GE(at + k, 7);
        EXPECT_LT(at + k, protocol::dumpField(protocol::DumpFieldId::PresetName).dump);
      }
    }
  }
}

}  // namespace
