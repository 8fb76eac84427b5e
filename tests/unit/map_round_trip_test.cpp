// Every parameter of the map, round the loop the editor and the device make:
// a value the editor sends as a parameter change is stored by the virtual
// DEQ2496, and its next full dump (or, for parameters the dump does not
// carry, its stored bytes) decodes to the same control value.
#include <gtest/gtest.h>

#include "device/virtual_deq2496.h"
#include "protocol/decoders.h"
#include "protocol/parameter_map.h"
#include "protocol/sysex.h"

namespace {

using namespace protocol;

std::vector<std::uint8_t> changeMessage(const ParamRef& ref, int value) {
  ParamChangeRecord change;
  change.module = ref.module();
  change.offset = ref.offset();
  change.side = Side::Stereo;
  const ValueBytes v = encode(*ref.entry, value);
  change.value = v.first();
  change.value2 = v.second();
  change.length = v.length;
  const std::string hex = paramChangeText(0x00, change);
  std::vector<std::uint8_t> bytes;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  }
  return bytes;
}

// A value of the control's range other than the device's start value.
int someValue(const ParamEntry& e, int index) {
  switch (e.encoding) {
    case Encoding::Flag: return 1;
    case Encoding::Pair: return 1000 + 37 * index;
    case Encoding::InvertedPosition: return 17 + index;
    case Encoding::MenuScreen: return 11;
    default: return 2 + index % 3;
  }
}

TEST(MapRoundTrip, EverySentParameterComesBackFromTheDevice) {
  device::VirtualDeq2496 deq(0x00);
  int checked = 0;
  for (const ParamEntry& e : parameterMap()) {
    if (!e.sent || e.encoding == Encoding::ScreenPage) continue;  // the screen page's module is the menu screen
    for (int i = 0; i < e.count; ++i) {
      const ParamRef ref{&e, i};
      const int value = someValue(e, i);
      EXPECT_TRUE(deq.receive(changeMessage(ref, value)).empty()) << e.key;
      int back = 0;
      if (ref.dumpOffset()) {
        const auto dump = decodeFullDump(deq.fullDump());
        ASSERT_TRUE(dump);
        bool found = false;
        for (const DumpValue& v : dump->values) {
          if (v.ref.entry == &e && v.ref.index == i) {
            back = v.value;
            found = true;
          }
        }
        ASSERT_TRUE(found) << e.key << " " << i;
      } else {
        const auto bytes = deq.parameter(ref.module(), ref.offset());
        ASSERT_FALSE(bytes.empty()) << e.key;
        back = decode(e, bytes, Source::Change);
      }
      EXPECT_EQ(back, value) << e.key << " " << i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(MapRoundTrip, TheDevicesOwnEditsDecodeToTheValueItStored) {
  device::VirtualDeq2496 deq(0x00);
  const std::uint8_t delay[] = {117, 24};
  const auto message = deq.edit(5, 11, delay);
  const auto change = decodeParamChange(message);
  ASSERT_TRUE(change);
  const auto value = resolve(*change);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->ref.entry->key, "delay.left");
  EXPECT_EQ(value->value, 15000);
  EXPECT_EQ(pairValue(deq.fullDump()[320], deq.fullDump()[321]), 15000);

  const auto meters = decodeMeters(deq.meters(240, 5, 999));
  ASSERT_TRUE(meters);
  EXPECT_EQ(meters->levels, (std::array<int, 3>{240, 5, 240}));
}

}  // namespace
