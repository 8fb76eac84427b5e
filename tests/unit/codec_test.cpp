// The parameter map as a codec, and the pure decoders of the device's
// messages.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "protocol/decoders.h"
#include "protocol/parameter_map.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace protocol;

// The values a control of this encoding can take.
std::pair<int, int> controlRange(const ParamEntry& e) {
  // A pair encoding covers two 7-bit bytes (0..0x3FFF); every encoding not listed falls back to a
  // single 7-bit byte.
  switch (e.encoding) {
    case Encoding::Pair: return {0, 0x3FFF};
    case Encoding::Flag: return {0, 1};
    case Encoding::ItemIndexPlusOne:
    case Encoding::ScreenPage: return {0, 126};
    case Encoding::MenuScreen: return {0, 11};
    case Encoding::InvertedPosition: return {-67, 60};
    default: return {0, 127};
  }
}

// For each map row, the test takes both ends of its range, the middle and 20 values from a fixed
// seed, so that runs repeat. Each value must encode to the row's length in 7-bit bytes and decode
// back from a change message. The dump decoding is checked only for rows that have a dump offset
// (dump >= 0).
TEST(Codec, EveryRowRoundTripsThroughChangesAndTheDump) {
  std::mt19937 random(2496);
  for (const ParamEntry& e : parameterMap()) {
    const auto [low, high] = controlRange(e);
    std::vector<int> values{low, high, (low + high) / 2};
    std::uniform_int_distribution<int> pick(low, high);
    for (int k = 0; k < 20; ++k) values.push_back(pick(random));
    for (int v : values) {
      const ValueBytes bytes = encode(e, v);
      ASSERT_EQ(bytes.length, e.length()) << e.key;
      EXPECT_LE(bytes.first(), 0x7F) << e.key << " " << v;
      EXPECT_LE(bytes.second(), 0x7F) << e.key << " " << v;
      // The span ends at bytes.length, so a one-byte encoding is decoded without its unused second
      // slot.
      const std::span<const std::uint8_t> wire(bytes.bytes.data(), bytes.length);
      EXPECT_EQ(decode(e, wire, Source::Change), v) << e.key << " " << v;
      if (e.dump >= 0) {
        EXPECT_EQ(decode(e, wire, Source::Dump), v) << e.key << " " << v;
      }
    }
  }
}

TEST(Codec, EncodingsOnTheWire) {
  struct Case {
    const char* name;
    int value;
    std::vector<std::uint8_t> bytes;
  };
  // A pair is high * 128 + low, so 15000 is 117 and 24 (14976 + 24), and 200 is 1 and 72. The gain
  // offset is stored as 60 - value, page selectors as value + 1, and the menu code skips 10.
  // Values outside the range are clamped: 200 gives 127 and -5 gives 0.
  const Case cases[] = {
      {"geq.left.band", 0, {0}},                 // +15 dB
      {"geq.right.band", 60, {60}},               // -15 dB
      {"io.gainOffset", 60, {0}},                // slider at 60: v = 0
      {"io.gainOffset", 0, {60}},
      {"delay.left", 15000, {117, 24}},
      {"delay.temperature", 200, {1, 72}},
      {"rta.page", 0, {1}},              // page selectors count from 1
      {"screen.page", 3, {4}},
      {"screen.menu", 9, {9}},        // RTA
      {"screen.menu", 10, {11}},      // MEM: the device has no code 10
      {"screen.menu", 11, {12}},      // METER
      {"rta.phantomPower", 1, {1}},
      {"io.clockSource", 200, {127}},        // never a byte above 7F
      {"geq.left.band", -5, {0}},
  };
  for (const Case& c : cases) {
    const ParamEntry* e = findByKey(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    const ValueBytes v = encode(*e, c.value);
    // Only the first length bytes are compared, since the rest of the buffer is unused.
    EXPECT_EQ(std::vector<std::uint8_t>(v.bytes.begin(), v.bytes.begin() + v.length), c.bytes) << c.name << " " << c.value;
  }
}

// A single byte for a pair is read as the high byte, so 117 gives 117 * 128 = 14976. Page byte 0
// gives -1, and menu codes 10 and 11 both give 10. In change messages a flag is bit 0, while the
// dump's noise shaper is on only for exactly 1. An empty byte list gives 0.
TEST(Codec, IncomingBytesAsControlValues) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Source source;
    int value;
  };
  const Case cases[] = {
      {"delay.left", {117, 24}, Source::Change, 15000},
      {"delay.left", {117}, Source::Change, 14976},  // one byte: the low part is 0
      {"io.gainOffset", {60}, Source::Change, 0},
      {"rta.page", {2}, Source::Change, 1},
      {"rta.page", {0}, Source::Change, -1},      // no selection
      {"screen.menu", {10}, Source::Change, 10},
      {"screen.menu", {11}, Source::Change, 10},
      {"screen.menu", {12}, Source::Change, 11},
      {"geq.trueResponse", {3}, Source::Change, 1},  // a flag is bit 0
      {"bypass.left", {2}, Source::Dump, 0},
      {"io.noiseShaper", {3}, Source::Change, 1},
      {"io.noiseShaper", {3}, Source::Dump, 0},     // the dump's noise shaper is on only at exactly 1
      {"io.noiseShaper", {1}, Source::Dump, 1},
      {"geq.left.band", {}, Source::Change, 0},
  };
  for (const Case& c : cases) {
    const ParamEntry* e = findByKey(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(decode(*e, c.bytes, c.source), c.value) << c.name;
  }
}

TEST(Codec, NamesAreUniqueAndAmbiguousOrUnknownNamesFindNothing) {
  std::set<std::string_view> names;
  for (const ParamEntry& e : parameterMap()) EXPECT_TRUE(names.insert(e.key).second) << e.key;
  EXPECT_EQ(findByKey("wordclock"), nullptr);
  EXPECT_EQ(findByKey("scale"), nullptr);
}

// The vector is pre-filled with F7, so after the header and the payload are copied in, its last
// byte is the closing F7.
Bytes paramChange(const std::vector<std::uint8_t>& payload) {
  constexpr std::uint8_t kHeader[] = {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22};
  Bytes m(std::size(kHeader) + payload.size() + 1, 0xF7);
  std::copy(std::begin(kHeader), std::end(kHeader), m.begin());
  std::copy(payload.begin(), payload.end(), m.begin() + std::size(kHeader));
  return m;
}

// On the left side, frequency offsets step by two per band: offset 24 is band index 0 and offset
// 42 is index 9, while offset 62 is index 9 on the right. The two value bytes form a pair, so 3
// and 5 give 3 * 128 + 5 = 389.
TEST(Decoders, ParameterChangesResolveThroughTheMap) {
  struct Case {
    Bytes message;
    const char* name;
    int index;
    int value;
  };
  const Case cases[] = {
      {paramChange({0, 0, 40, 1, 0}), "geq.right.band", 6, 0},              // right band 7 to +15 dB
      {paramChange({1, 0, 12, 1, 17}), "peq.left.bandwidth", 9, 17},
      {paramChange({1, 0, 24, 2, 3, 5}), "peq.left.frequency", 0, 389},
      {paramChange({1, 0, 42, 2, 0, 1}), "peq.left.frequency", 9, 1},
      {paramChange({1, 0, 62, 2, 0, 1}), "peq.right.frequency", 9, 1},
      {paramChange({5, 0, 11, 2, 117, 24}), "delay.left", 0, 15000},
      {paramChange({5, 0, 11, 1, 117, 24}), "delay.left", 0, 14976},  // length 1: the second byte is not read
      {paramChange({5, 0, 5, 1, 60}), "io.gainOffset", 0, 0},
      {paramChange({9, 0, 0, 1, 2}), "rta.page", 0, 1},
      {paramChange({127, 0, 33, 1, 12}), "screen.menu", 0, 11},
  };
  for (const Case& c : cases) {
    const auto change = decodeParamChange(c.message);
    ASSERT_TRUE(change);
    const auto value = resolve(*change);
    ASSERT_TRUE(value) << c.name;
    EXPECT_EQ(value->ref.entry->key, c.name);
    EXPECT_EQ(value->ref.index, c.index) << c.name;
    EXPECT_EQ(value->value, c.value) << c.name;
  }
  // Unknown addresses and odd frequency offsets resolve to nothing.
  for (const Bytes& m : {paramChange({3, 0, 0, 1, 1}), paramChange({1, 0, 23, 1, 1}), paramChange({5, 0, 12, 1, 1})}) {
    // Each of these messages still decodes; only resolving it finds no map entry.
    EXPECT_FALSE(resolve(*decodeParamChange(m)));
  }
}

TEST(Decoders, ShortMessagesGiveNoRecordAndAreNeverReadPastTheirEnd) {
  // Exactly sized copies on the heap, so a read past the end would show
  // under the address sanitizer.
  const Bytes change = paramChange({5, 0, 11, 2, 117, 24});
  // The full message is 14 bytes; every cut of 13 bytes or more decodes, so the closing F7 is not
  // required. Shorter cuts give no record.
  for (std::size_t n = 0; n < change.size(); ++n) {
    const Bytes cut(change.begin(), change.begin() + static_cast<std::ptrdiff_t>(n));
    const auto decoded = decodeParamChange(cut);
    EXPECT_EQ(decoded.has_value(), n >= 13) << n;
  }
  const Bytes one = paramChange({5, 0, 9, 1, 1});
  EXPECT_TRUE(decodeParamChange(Bytes(one.begin(), one.begin() + 12)));  // length 1 needs no second value

  // The levels are three pairs: 1 and 0x70 give 128 + 112 = 240, 0 and 5 give 5, and 1 and 0 give
  // 128. A cut of 13 bytes fails; 14 bytes, without the F7, is enough.
  Bytes meters{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x26, 0x00, 0x01, 0x70, 0x00, 0x05, 0x01, 0x00, 0xF7};
  const auto m = decodeMeters(meters);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->levels, (std::array<int, 3>{240, 5, 128}));
  EXPECT_FALSE(decodeMeters(Bytes(meters.begin(), meters.begin() + 13)));
  EXPECT_TRUE(decodeMeters(Bytes(meters.begin(), meters.begin() + 14)));
}

// Filling with k % 61 keeps every body byte in 0..60, which is valid as both a 7-bit byte and a
// band gain index.
Bytes dumpOf(int length) {
  Bytes d(static_cast<std::size_t>(length), 0);
  const std::uint8_t header[] = {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x20};
  std::copy(std::begin(header), std::end(header), d.begin());
  for (int k = 7; k < length; ++k) d[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k % 61);
  if (length > 0) d.back() = 0xF7;
  return d;
}

// 75 bytes cover the true-response flag and the 62 band bytes; the loop checks that every length
// up to kDumpLength decodes.
TEST(Decoders, FullDumpNeedsSeventyFiveBytesAndReadsOnlyWhatItHas) {
  EXPECT_FALSE(decodeFullDump(dumpOf(74)));
  const auto shortDump = decodeFullDump(dumpOf(75));
  ASSERT_TRUE(shortDump);
  // 75 bytes: true response and the 62 bands (up to offset 74), no gains.
  EXPECT_EQ(shortDump->values.size(), 63u);
  EXPECT_TRUE(shortDump->deqBands.empty());
  EXPECT_FALSE(shortDump->presetName);
  EXPECT_FALSE(shortDump->stereoLink);

  for (int length = 75; length <= kDumpLength; ++length) {
    const Bytes d = dumpOf(length);
    ASSERT_TRUE(decodeFullDump(d)) << length;
  }
}

// Left and right bands alternate (offsets 13 and 14). The attack pair 2 and 0 is 256, which kept
// to 8 bits becomes 0. The stereo link sits at offset 359 and the 16-character name starts at 360.
TEST(Decoders, FullDumpFieldsInDumpOrder) {
  Bytes d = dumpOf(kDumpLength);
  d[13] = 0;    // left band 1 at +15 dB
  d[14] = 60;   // right band 1 at -15 dB
  d[316] = 3;   // noise shaper: not exactly 1, off
  d[320] = 117;
  d[321] = 24;
  d[192] = 2;   // attack pair (2, 0): kept to 8 bits
  d[193] = 0;
  d[359] = 1;
  const std::string name = "Living Room     ";
  std::copy(name.begin(), name.end(), d.begin() + 360);
  const auto dump = decodeFullDump(d);
  ASSERT_TRUE(dump);

  // The values must come out in strictly rising dump offset.
  int previous = -1;
  for (const DumpValue& v : dump->values) {
    EXPECT_GT(*v.ref.dumpOffset(), previous);
    previous = *v.ref.dumpOffset();
  }
  auto valueOf = [&](std::string_view control, int index = 0) {
    for (const DumpValue& v : dump->values) {
      if (v.ref.entry->key == control && v.ref.index == index) return v.value;
    }
    ADD_FAILURE() << control;
    return -1;
  };
  EXPECT_EQ(dump->values[0].ref.entry->key, "geq.trueResponse");
  EXPECT_EQ(dump->values[1].ref.entry->key, "geq.left.band");
  EXPECT_EQ(dump->values[2].ref.entry->key, "geq.right.band");
  EXPECT_EQ(valueOf("geq.left.band"), 0);
  EXPECT_EQ(valueOf("geq.right.band"), 60);
  EXPECT_EQ(valueOf("io.noiseShaper"), 0);
  EXPECT_EQ(valueOf("delay.left"), 15000);
  // The gain offset is stored inverted, so the control value is 60 minus the byte.
  EXPECT_EQ(valueOf("io.gainOffset"), 60 - d[314]);
  EXPECT_EQ(valueOf("peq.right.type", 9), d[181]);
  ASSERT_EQ(dump->deqBands.size(), 6u);
  EXPECT_EQ(dump->deqBands[0].attack, 0);
  EXPECT_EQ(dump->deqBands[0].mgain, d[189]);
  EXPECT_EQ(dump->deqBands[5].bndwdth, d[244 + 10]);
  // Band 5's frequency is the pair at offsets 252 and 253, as high * 128 + low.
  EXPECT_EQ(dump->deqBands[5].frq, d[252] * 128 + d[253]);
  EXPECT_EQ(dump->selectedDeqBand, d[188]);
  EXPECT_EQ(dump->stereoLink, 1);
  EXPECT_EQ(dump->presetName, name);
}

// Writing 300 into the attack pair at offsets 192 and 193 reads back as 300 % 256 = 44. The stereo
// link lies past the 200-byte buffer, so that write is ignored and the read is empty, as is the
// read for dynamic band 6, which does not exist.
TEST(DumpFields, ReadAndWriteStayInsideTheBuffer) {
  Bytes d(200, 0);
  writeDumpField(d, DumpFieldId::DeqAttack, 0, 300);  // 192/193
  EXPECT_EQ(readDumpField(d, DumpFieldId::DeqAttack, 0), 300 % 256);
  writeDumpField(d, DumpFieldId::StereoLink, 0, 1);  // beyond the buffer: nothing
  EXPECT_EQ(readDumpField(d, DumpFieldId::StereoLink), std::nullopt);
  EXPECT_EQ(readDumpField(d, DumpFieldId::DeqRatio, 6), std::nullopt);  // no band 6
}

}  // namespace
