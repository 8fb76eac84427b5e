/*
 * Holds the table that maps each editor parameter to its module and offset in change messages, its
 * byte encoding and its place in a full dump, plus a second table of dump-only fields.
 * findParameter and findByKey look entries up, and ParamRef::dumpOffset places one instance in the
 * dump. encode and decode convert between control values and seven-bit message bytes.
 * readDumpField and writeDumpField read and patch the dump-only fields, checking the index and the
 * bounds. Both tables are constant, so nothing here holds changing state.
 */
#include "protocol/parameter_map.h"

#include <algorithm>

namespace protocol {
namespace {

using E = Encoding;
using R = Received;

// module, offset, count, step, key, encoding, sent, dump, dumpStep, received[, dump form]
constexpr std::array kMap{
    // Module 0: graphic EQ. The bands interleave left/right in the dump.
    ParamEntry{0, 0, 1, 1, "eq.sideShown", E::ItemIndex, true, -1, 0, R::Ignored},
    ParamEntry{0, 1, 1, 1, "geq.trueResponse", E::Flag, true, 11, 0, R::CheckImage},
    ParamEntry{0, 3, 31, 1, "geq.left.band", E::GainCode, true, 13, 2, R::GeqBand},
    ParamEntry{0, 34, 31, 1, "geq.right.band", E::GainCode, true, 14, 2, R::GeqBand},
    ParamEntry{0, 65, 1, 1, "geq.left.gain", E::GainCode, true, 75, 0, R::GeqGain},
    ParamEntry{0, 66, 1, 1, "geq.right.gain", E::GainCode, true, 76, 0, R::GeqGain},
    // Module 1: parametric EQ, ten bands per side, five dump bytes per band
    // (bandwidth, frequency pair, gain, type).
    ParamEntry{1, 3, 10, 1, "peq.left.bandwidth", E::PeqBandwidth, true, 82, 5, R::PeqField},
    ParamEntry{1, 13, 10, 1, "peq.right.bandwidth", E::PeqBandwidth, true, 132, 5, R::PeqField},
    ParamEntry{1, 24, 10, 2, "peq.left.frequency", E::Pair, true, 83, 5, R::PeqField},
    ParamEntry{1, 44, 10, 2, "peq.right.frequency", E::Pair, true, 133, 5, R::PeqField},
    ParamEntry{1, 63, 10, 1, "peq.left.gain", E::GainCode, true, 85, 5, R::PeqField},
    ParamEntry{1, 73, 10, 1, "peq.right.gain", E::GainCode, true, 135, 5, R::PeqField},
    ParamEntry{1, 83, 10, 1, "peq.left.type", E::PeqType, true, 86, 5, R::PeqField},
    ParamEntry{1, 93, 10, 1, "peq.right.type", E::PeqType, true, 136, 5, R::PeqField},
    // Module 2: dynamic EQ band gains (the slider edits the selected band).
    ParamEntry{2, 3, 6, 1, "deq.band.gain", E::InvertedPosition, true, 189, 11, R::DeqBandGain},
    // Module 5: input/output, utility and delay; the dump holds offset o at 309 + o.
    ParamEntry{5, 1, 1, 1, "io.input", E::ItemIndex, true, 310, 0, R::ItemIndex},
    ParamEntry{5, 2, 1, 1, "io.digitalOutput", E::ItemIndex, true, 311, 0, R::ItemIndex},
    ParamEntry{5, 3, 1, 1, "io.rtaInput", E::ItemIndex, true, 312, 0, R::ItemIndex},
    ParamEntry{5, 4, 1, 1, "io.clockSource", E::ItemIndex, true, 313, 0, R::ItemIndex},
    ParamEntry{5, 5, 1, 1, "io.gainOffset", E::InvertedPosition, true, 314, 0, R::Position},
    ParamEntry{5, 6, 1, 1, "io.digitalOutputType", E::ItemIndex, true, 315, 0, R::ItemIndex},
    ParamEntry{5, 7, 1, 1, "io.noiseShaper", E::Flag, false, 316, 0, R::Checked, DumpForm::FlagExactlyOne},
    ParamEntry{5, 8, 1, 1, "io.dither", E::ItemIndex, true, 317, 0, R::ItemIndex},
    ParamEntry{5, 9, 1, 1, "delay.path", E::ItemIndex, true, 318, 0, R::ItemIndex},
    ParamEntry{5, 10, 1, 1, "delay.units", E::ItemIndex, true, 319, 0, R::ItemIndex},
    ParamEntry{5, 11, 1, 1, "delay.left", E::Pair, true, 320, 0, R::Position},
    ParamEntry{5, 13, 1, 1, "delay.right", E::Pair, true, 322, 0, R::Position},
    ParamEntry{5, 15, 1, 1, "delay.temperature", E::Pair, true, 324, 0, R::Position},
    ParamEntry{5, 17, 1, 1, "util.noiseGain", E::InvertedPosition, true, -1, 0, R::Position},
    // Module 6: feedback destroyer sliders.
    ParamEntry{6, 2, 1, 1, "fbd.maxDepth", E::Position, true, -1, 0, R::Ignored},
    ParamEntry{6, 3, 1, 1, "fbd.sensitivity", E::Position, true, -1, 0, R::Ignored},
    ParamEntry{6, 4, 1, 1, "fbd.threshold", E::Position, true, -1, 0, R::Ignored},
    // Module 7: bypass; left and right flags interleave in the dump.
    ParamEntry{7, 1, 6, 1, "bypass.left", E::Flag, true, 343, 2, R::Bypass},
    ParamEntry{7, 7, 6, 1, "bypass.right", E::Flag, true, 344, 2, R::Bypass},
    ParamEntry{7, 17, 1, 1, "bypass.left.all", E::Flag, true, -1, 0, R::AllBypassed},
    ParamEntry{7, 18, 1, 1, "bypass.right.all", E::Flag, true, -1, 0, R::AllBypassed},
    // Module 9: analyser.
    ParamEntry{9, 0, 1, 1, "rta.page", E::ItemIndexPlusOne, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 1, 1, 1, "rta.channels", E::ItemIndex, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 2, 1, 1, "rta.levelMax", E::Position, true, -1, 0, R::Position},
    ParamEntry{9, 3, 1, 1, "rta.rtaMax", E::Position, false, -1, 0, R::Position},
    ParamEntry{9, 4, 1, 1, "rta.range", E::ItemIndex, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 6, 1, 1, "rta.noiseCorrection", E::Flag, false, -1, 0, R::Checked},
    ParamEntry{9, 7, 1, 1, "rta.micInput", E::ItemIndex, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 8, 1, 1, "rta.autoLevel", E::Flag, true, -1, 0, R::Checked},
    ParamEntry{9, 9, 1, 1, "rta.rate", E::ItemIndex, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 10, 1, 1, "rta.peakRate", E::ItemIndex, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 11, 1, 1, "rta.lineSensitivity", E::Position, true, -1, 0, R::Position},
    ParamEntry{9, 12, 1, 1, "rta.micSensitivity", E::Position, true, -1, 0, R::Position},
    ParamEntry{9, 13, 1, 1, "rta.phantomPower", E::Flag, true, -1, 0, R::Checked},
    // Module 11: memory module settings (the two compare boxes are never sent or set).
    ParamEntry{11, 1, 1, 1, "memory.sourceChannel", E::ItemIndex, true, -1, 0, R::ChannelMode},
    ParamEntry{11, 2, 1, 1, "memory.preset", E::Position, true, -1, 0, R::Ignored},
    ParamEntry{11, 3, 1, 1, "memory.module", E::ItemIndex, true, -1, 0, R::Ignored},
    ParamEntry{11, 4, 1, 1, "memory.compareModule", E::Flag, false, -1, 0, R::Ignored},
    ParamEntry{11, 5, 1, 1, "memory.compareAll", E::Flag, false, -1, 0, R::Ignored},
    ParamEntry{11, 6, 1, 1, "memory.geqRecallMode", E::ItemIndex, true, -1, 0, R::Ignored},
    // Module 12: meters.
    ParamEntry{12, 0, 1, 1, "meter.page", E::ItemIndexPlusOne, true, -1, 0, R::ItemIndex},
    ParamEntry{12, 1, 1, 1, "meter.input", E::ItemIndex, true, -1, 0, R::ItemIndex},
    ParamEntry{12, 2, 1, 1, "meter.weighting", E::ItemIndex, true, -1, 0, R::ItemIndex},
    ParamEntry{12, 127, 1, 1, "meter.sendValues", E::Flag, true, -1, 0, R::Ignored},
    // The device's menu screen, and the page of the screen shown (sent with
    // the screen's item index as its module byte).
    ParamEntry{kModuleMenuScreen, 0, 1, 1, "screen.menu", E::MenuScreen, true, -1, 0, R::MenuScreen},
    ParamEntry{kModuleScreenPage, 0, 1, 1, "screen.page", E::ScreenPage, true, -1, 0, R::Ignored},
};

// Dynamic EQ band b sits at 189 + 11b: gain (a map parameter), threshold,
// ratio, attack pair, release pair, mode, frequency pair, bandwidth.
constexpr std::array<DumpField, static_cast<std::size_t>(DumpFieldId::Count)> kDumpFields{{
    {"deq.selectedBand", 188, 1, 0, false},
    {"deq.threshold", 190, 6, 11, false},
    {"deq.ratio", 191, 6, 11, false},
    {"deq.attack", 192, 6, 11, true, true},
    {"deq.release", 194, 6, 11, true, true},
    {"deq.mode", 196, 6, 11, false},
    {"deq.frequency", 197, 6, 11, true},
    {"deq.bandwidth", 199, 6, 11, false},
    {"geq.stereoLink", 359, 1, 0, false},
    {"preset.name", 360, kPresetNameLength, 1, false},
}};

// Message data bytes carry seven bits, so every single-byte value is clamped to 0..127: -3 goes
// out as 0 and 200 as 127.
std::uint8_t toByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 0x7F)); }

}  // namespace

// Each instance lies dumpStep bytes after the one before it. bypass.right index 3 sits at 344 +
// 3*2 = 350, between bypass.left 3 at 349 and bypass.left 4 at 351.
std::optional<int> ParamRef::dumpOffset() const {
  if (entry->dump < 0) return std::nullopt;
  return entry->dump + index * entry->dumpStep;
}

// The span keeps declaration order, and decodeFullDump walks it in that order before sorting.
std::span<const ParamEntry> parameterMap() { return kMap; }

// A linear scan in table order: the first entry that covers the address wins.
std::optional<ParamRef> findParameter(std::uint8_t module, std::uint8_t offset) {
  for (const ParamEntry& e : kMap) {
    if (e.module != module) continue;
    // The menu screen takes its value from any offset.
    if (e.received == R::MenuScreen) return ParamRef{&e, 0};
    if (offset < e.offset) continue;
    const int distance = offset - e.offset;
    // An entry covers offset, offset + step, and so on, count times. For peq.left.frequency (24,
    // step 2), offset 28 gives index 2, offset 25 falls between pairs and is passed over, and 44
    // lies past the tenth instance, where peq.right.frequency begins.
    if (distance % e.offsetStep != 0) continue;
    const int index = distance / e.offsetStep;
    if (index < e.count) return ParamRef{&e, index};
  }
  return std::nullopt;
}

// A key found twice gives nullptr just as a missing key does, so a caller only gets a pointer for
// a key that is unique.
const ParamEntry* findByKey(std::string_view key) {
  const ParamEntry* found = nullptr;
  for (const ParamEntry& e : kMap) {
    if (e.key != key) continue;
    if (found) return nullptr;
    found = &e;
  }
  return found;
}

ValueBytes encode(const ParamEntry& entry, int v) {
  ValueBytes out;
  switch (entry.encoding) {
    case E::Pair:
      // The value is clamped to fourteen bits and split into a high and a low seven-bit half: 300
      // becomes 2, 44, and 20000 goes out as 127, 127.
      v = std::clamp(v, 0, 0x3FFF);
      out.bytes = {static_cast<std::uint8_t>(v / 128), static_cast<std::uint8_t>(v % 128)};
      out.length = 2;
      return out;
    case E::Flag:
      // Any nonzero value is sent as 1.
      out.bytes[0] = v ? 1 : 0;
      return out;
    case E::ItemIndexPlusOne:
    case E::ScreenPage:
      // The device counts these from 1: item 0 goes out as 1.
      out.bytes[0] = toByte(v + 1);
      return out;
    case E::MenuScreen:
      // The device's menu screens have no code 10: MEM is 11, METER 12.
      out.bytes[0] = toByte(v > 9 ? v + 1 : v);
      return out;
    case E::InvertedPosition:
      // The position is mirrored around 60: 20 goes out as 40, and a position above 60 would go
      // negative, so it is clamped to 0.
      out.bytes[0] = toByte(60 - v);
      return out;
    case E::ItemIndex:
    case E::GainCode:
    case E::Position:
    case E::PeqBandwidth:
    case E::PeqType:
      out.bytes[0] = toByte(v);
      return out;
  }
  return out;
}

int decode(const ParamEntry& entry, std::span<const std::uint8_t> bytes, Source source) {
  // Empty input reads as 0 without touching any byte.
  if (bytes.empty()) return 0;
  const int v = bytes[0];
  switch (entry.encoding) {
    case E::Pair:
      // A Pair missing its second byte takes 0 as its low half.
      return pairValue(bytes[0], bytes.size() > 1 ? bytes[1] : 0);
    case E::Flag:
      // In a dump, an entry marked FlagExactlyOne counts only a byte of exactly 1. A byte of 3
      // therefore reads 0 here, but 1 in a change message, where only bit 0 counts.
      if (source == Source::Dump && entry.dumpForm == DumpForm::FlagExactlyOne) return v == 1 ? 1 : 0;
      return v & 1;
    case E::ItemIndexPlusOne:
    case E::ScreenPage:
      // This undoes the +1 of encode; a byte of 0 gives -1.
      return v - 1;
    case E::MenuScreen:
      // This reverses encode's skip over code 10: 11 becomes 10 again and 12 becomes 11, while
      // codes up to 10 pass unchanged.
      return v <= 10 ? v : v - 1;
    case E::InvertedPosition:
      // 60 - v is its own inverse, so a 40 that was sent decodes back to 20.
      return 60 - v;
    case E::ItemIndex:
    case E::GainCode:
    case E::Position:
    case E::PeqBandwidth:
    case E::PeqType:
      return v;
  }
  return v;
}

// Fields are looked up by the enum's value, so kDumpFields must list them in DumpFieldId order.
const DumpField& dumpField(DumpFieldId id) { return kDumpFields[static_cast<std::size_t>(id)]; }

std::optional<int> readDumpField(std::span<const std::uint8_t> dump, DumpFieldId id, int index) {
  const DumpField& f = dumpField(id);
  // Single-place fields such as the selected band have count 1, so only index 0 reads for them.
  if (index < 0 || index >= f.count) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(f.dump + index * f.step);
  const std::size_t width = f.pair ? 2 : 1;
  // A pair needs both of its bytes inside the dump. The attack of band 5 sits at 192 + 55 = 247,
  // so it needs at least 249 bytes.
  if (at + width > dump.size()) return std::nullopt;
  if (!f.pair) return dump[at];
  const int value = pairValue(dump[at], dump[at + 1]);
  // low8 keeps the low eight bits of the pair's value: a value of 300 reads as 44.
  return f.low8 ? value % 256 : value;
}

// The counterpart of readDumpField, patching a dump in place. An index out of range, or a field
// that runs past the end, leaves the dump untouched.
void writeDumpField(std::span<std::uint8_t> dump, DumpFieldId id, int index, int value) {
  const DumpField& f = dumpField(id);
  if (index < 0 || index >= f.count) return;
  const std::size_t at = static_cast<std::size_t>(f.dump + index * f.step);
  if (at + (f.pair ? 2 : 1) > dump.size()) return;
  if (f.pair) {
    // The same fourteen-bit clamp and high/low split as encode's Pair.
    value = std::clamp(value, 0, 0x3FFF);
    dump[at] = static_cast<std::uint8_t>(value / 128);
    dump[at + 1] = static_cast<std::uint8_t>(value % 128);
  } else {
    // A single byte goes through toByte, so it is clamped to 0..127.
    dump[at] = toByte(value);
  }
}

}  // namespace protocol
