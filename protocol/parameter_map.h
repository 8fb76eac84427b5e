#pragma once
// The one table of every device parameter the editor knows: its (module,
// offset) address, the control (or band-record field) that shows it, how its
// value is encoded, where the full dump carries it, whether the editor sends
// it and what an incoming change of it does. Beside it, the few dump fields
// that have no parameter address (dynamic EQ band details, stereo link,
// preset name). Sending, receiving, dump decoding and the virtual device all
// read these tables, through the codec below; nothing else knows an offset.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace protocol {

// How a control value maps onto its value byte (or pair).
enum class Encoding : std::uint8_t {
  ItemIndex,         // radio group item index
  ItemIndexPlusOne,  // page selectors: item index + 1
  Flag,              // checked = bit 0
  GainCode,          // 0..60, (30 - v)/2 dB, carried as it is
  Pair,              // two bytes, high part first: h * 128 + l
  Position,          // slider position as it is
  InvertedPosition,  // v = 60 - slider position
  PeqBandwidth,      // bandwidth index 0..30
  PeqType,           // band type 0..4
  MenuScreen,        // item index, 10 and 11 sent as 11 and 12
  ScreenPage,        // item index + 1, module byte = the menu screen shown
};

// How the full dump carries a value where it differs from a change.
enum class DumpForm : std::uint8_t {
  AsChange,       // the same bytes as a parameter change
  FlagExactlyOne, // a flag that is on only when its byte is exactly 1
};

// What an incoming change of the parameter does.
enum class Received : std::uint8_t {
  Ignored,
  CheckImage,        // setCheckPicture with the flag
  GeqBand,           // change(), while "System Exclusive > Recieve" is on
  GeqGain,           // onGainDrag(), likewise
  PeqField,          // store into the band record, refresh its row
  DeqBandGain,       // store into the dynamic EQ band record, refresh its row (and the slider for the selected band)
  ItemIndex,         // item index := the decoded value (v, v - 1 for page selectors)
  Position,          // position := the decoded value (v, a pair, or 60 - v)
  Checked,           // checked := flag
  Bypass,            // picture transparency and label from the flag
  AllBypassed,       // "All Bypassed" box := flag
  ChannelMode,       // Mode and the "show" selector
  MenuScreen,        // item index := v when v <= 10, else v - 1 (any offset)
};

struct ParamEntry {
  std::uint8_t module;
  std::uint8_t offset;      // the first offset of the block
  std::uint8_t count;       // parameters in the block
  std::uint8_t offsetStep;  // offset distance between them
  std::string_view key;     // what it is, e.g. "geq.left.band"; controls bind to it, it never changes
  Encoding encoding;
  bool sent;                // the editor sends it
  int dump;                 // dump offset of the first parameter, -1: not in the dump
  int dumpStep;             // dump distance between parameters of the block
  Received received;
  DumpForm dumpForm = DumpForm::AsChange;

  bool pair() const { return encoding == Encoding::Pair; }
  std::uint8_t length() const { return pair() ? 2 : 1; }
  std::uint8_t offsetOf(int index) const { return static_cast<std::uint8_t>(offset + index * offsetStep); }
};

// A parameter found in the map: its block and its place in the block.
struct ParamRef {
  const ParamEntry* entry;
  int index;
  std::uint8_t module() const { return entry->module; }
  std::uint8_t offset() const { return entry->offsetOf(index); }
  // Dump offset of the value (of its high byte for a pair), if the dump has it.
  std::optional<int> dumpOffset() const;
};

std::span<const ParamEntry> parameterMap();
std::optional<ParamRef> findParameter(std::uint8_t module, std::uint8_t offset);
// The block with key `key`; nullptr when no row or more than one row has it.
const ParamEntry* findByKey(std::string_view key);

// ---- The codec: control values to value bytes and back.

// The value bytes of one parameter (one, or two for a pair).
struct ValueBytes {
  std::array<std::uint8_t, 2> bytes{};
  std::uint8_t length = 1;
  std::uint8_t first() const { return bytes[0]; }
  std::uint8_t second() const { return bytes[1]; }
};

enum class Source : std::uint8_t { Change, Dump };

// The bytes that carry `controlValue`; every byte stays within 0..7F so a
// value from outside can never break the SysEx frame.
ValueBytes encode(const ParamEntry& entry, int controlValue);
// The control value that `bytes` carry. A pair whose second byte is missing
// counts it as 0; an empty span gives 0.
int decode(const ParamEntry& entry, std::span<const std::uint8_t> bytes, Source source = Source::Change);
// The value of a pair, and its two bytes.
inline constexpr int pairValue(std::uint8_t high, std::uint8_t low) { return high * 128 + low; }

// ---- The full dump.

// Full dump: offsets 0..375 and the closing F7.
inline constexpr int kDumpLength = 377;
inline constexpr int kDumpMinimumLength = 75;
inline constexpr int kPresetNameLength = 16;

// Dump fields that no parameter address reaches. A block holds `count`
// values `step` bytes apart; a pair is two bytes, high part first.
struct DumpField {
  std::string_view name;
  int dump;
  int count;
  int step;
  bool pair;
  // Keep only the low eight bits of a pair (attack and release).
  bool low8 = false;
};

enum class DumpFieldId : std::uint8_t {
  SelectedDeqBand,
  DeqThreshold,
  DeqRatio,
  DeqAttack,
  DeqRelease,
  DeqMode,
  DeqFrequency,
  DeqBandwidth,
  StereoLink,
  PresetName,
  Count,
};
const DumpField& dumpField(DumpFieldId id);
// Value `index` of a dump field, if the message reaches it.
std::optional<int> readDumpField(std::span<const std::uint8_t> dump, DumpFieldId id, int index = 0);
// Writes value `index` of a dump field into a setting laid out as the dump.
void writeDumpField(std::span<std::uint8_t> dump, DumpFieldId id, int index, int value);

// Modules that are not real modules: the device's menu screen and, for the
// page selector, "no menu screen chosen".
inline constexpr std::uint8_t kModuleMenuScreen = 127;
inline constexpr std::uint8_t kModuleScreenPage = 126;

}  // namespace protocol
