// Setting files: reading checks every message and refuses a bad file as a
// whole; writing puts the dumps back to back; an outgoing change lands in
// the kept dump where the map places it, and the dump decodes to it again.
#include <gtest/gtest.h>

#include "device/virtual_deq2496.h"
#include "protocol/decoders.h"
#include "protocol/parameter_map.h"
#include "protocol/syx_file.h"
#include "protocol/sysex.h"

namespace {

using namespace protocol;
using Bytes = std::vector<std::uint8_t>;

Bytes dump(std::uint8_t marker = 0) {
  device::VirtualDeq2496 device(0x13);
  Bytes d = device.fullDump();
  d[8] = marker;
  return d;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(SettingFile, ReadsOneOrSeveralDumpsAndWritesThemBackByteForByte) {
  const Bytes one = dump();
  ASSERT_EQ(one.size(), static_cast<std::size_t>(kDumpLength));
  SettingFile single = readSettingFile(one);
  ASSERT_TRUE(single.ok()) << single.error;
  ASSERT_EQ(single.dumps.size(), 1u);
  EXPECT_EQ(single.dumps[0], one);

  const Bytes archive = concat({dump(1), dump(2), dump(3)});
  SettingFile three = readSettingFile(archive);
  ASSERT_TRUE(three.ok()) << three.error;
  ASSERT_EQ(three.dumps.size(), 3u);
  EXPECT_EQ(three.dumps[2][8], 3);
  EXPECT_EQ(writeSettingFile(three.dumps), archive);
}

TEST(SettingFile, RefusesEachKindOfBadFileWithNoDumpAndANamedProblem) {
  const Bytes good = dump();
  Bytes otherMaker = good;
  otherMaker[2] = 0x21;
  Bytes otherModel = good;
  otherModel[5] = 0x13;
  Bytes change = good;
  change[6] = kParamChange;
  const Bytes cut(good.begin(), good.end() - 1);
  Bytes brokenInside = good;
  brokenInside[100] = 0xF0;  // a new message before the first one ended
  Bytes shortDump(good.begin(), good.begin() + 60);
  shortDump.push_back(0xF7);
  // Long enough to be decoded at all, but ending before the setting does.
  Bytes decodable(good.begin(), good.begin() + kDumpMinimumLength);
  decodable.back() = 0xF7;
  // The preset name's last byte missing.
  Bytes nameCut(good.begin(), good.begin() + 375);
  nameCut.push_back(0xF7);
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  const Bytes huge(kMaxSettingFileSize + 1, 0);

  struct Case {
    const char* what;
    Bytes bytes;
    const char* problem;
  } cases[] = {
      {"empty", {}, "empty"},
      {"text", text, "not a SysEx file"},
      {"garbage after a good dump", concat({good, {0x41}}), "not a SysEx file"},
      {"no closing F7", cut, "truncated"},
      {"good then cut", concat({good, cut}), "truncated"},
      {"status byte inside", brokenInside, "truncated"},
      {"short dump", shortDump, "truncated"},
      {"dump of the decoder's minimum", decodable, "shorter than the 377 bytes of a whole setting"},
      {"dump without the name's last byte", nameCut, "holds 376 bytes, shorter than the 377"},
      {"whole dump then a short one", concat({good, decodable}), "(at byte 377)"},
      {"other maker", otherMaker, "another maker or model"},
      {"other model", concat({good, otherModel}), "another maker or model"},
      {"not a dump", change, "not a full dump"},
      {"larger than 1 MB", huge, "larger than 1 MB"},
  };
  for (const Case& c : cases) {
    const SettingFile f = readSettingFile(c.bytes);
    EXPECT_FALSE(f.ok()) << c.what;
    EXPECT_TRUE(f.dumps.empty()) << c.what;
    EXPECT_NE(f.error.find(c.problem), std::string::npos) << c.what << ": " << f.error;
  }
}

TEST(SettingFile, ALongerDumpIsReadWhole) {
  Bytes longer = dump();
  longer.insert(longer.end() - 1, {0x01, 0x02, 0x03});
  const SettingFile f = readSettingFile(longer);
  ASSERT_TRUE(f.ok()) << f.error;
  ASSERT_EQ(f.dumps.size(), 1u);
  EXPECT_EQ(f.dumps[0], longer);
}

TEST(SettingFile, ChangesLandInTheKeptDumpAsTheDumpCarriesThem) {
  // Every sent parameter the dump carries: write a value as a change,
  // decode it back from the dump.
  for (const ParamEntry& e : parameterMap()) {
    if (!e.sent || e.dump < 0) continue;
    for (int i = 0; i < e.count; ++i) {
      const ParamRef ref{&e, i};
      Bytes d = dump();
      const int value = e.pair() ? 1234 : (e.encoding == Encoding::Flag ? 1 : 3);
      const ValueBytes v = encode(e, value);
      ASSERT_TRUE(applyChangeToDump(d, ref.module(), ref.offset(), v.first(), v.second())) << e.key;
      EXPECT_EQ(controlValueInDump(d, ref.module(), ref.offset()), value) << e.key << " " << i;
      EXPECT_EQ(d.size(), static_cast<std::size_t>(kDumpLength));
      EXPECT_EQ(d.back(), 0xF7);
    }
  }
}

TEST(SettingFile, UnknownAddressesAndShortDumpsAreLeftAlone) {
  Bytes d = dump();
  const Bytes before = d;
  EXPECT_FALSE(applyChangeToDump(d, 99, 99, 1, 0));
  EXPECT_FALSE(controlValueInDump(d, 99, 99).has_value());
  // The last dump parameter of a short dump: not written over the F7.
  Bytes shortDump(d.begin(), d.begin() + 75);
  shortDump.back() = 0xF7;
  const Bytes shortBefore = shortDump;
  for (const ParamEntry& e : parameterMap()) {
    if (e.dump < 0) continue;
    const ParamRef ref{&e, e.count - 1};
    if (*ref.dumpOffset() + e.length() < 75) continue;
    EXPECT_FALSE(applyChangeToDump(shortDump, ref.module(), ref.offset(), 1, 1)) << e.key;
  }
  EXPECT_EQ(shortDump, shortBefore);
  EXPECT_EQ(d, before);
}

}  // namespace
