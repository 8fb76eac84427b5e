#pragma once
// The one table of every device parameter the editor knows: its (module,
// offset) address, the control that shows it, how its value is encoded,
// where the full dump carries it, whether the editor sends it and what an
// incoming change of it does. Sending, receiving, dump decoding and the
// virtual device all read this table.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace protocol {

// How a value byte (or pair) maps onto its control.
enum class Encoding : std::uint8_t {
  ItemIndex,         // radio group item index
  ItemIndexPlusOne,  // page selectors: item index + 1
  Flag,              // bit 0
  GainCode,          // 0..60, (30 - v)/2 dB; a control position of 60 - v where it is a slider
  Pair,              // two bytes, high part first: h * 128 + l
  Position,          // slider position as it is
  InvertedPosition,  // v = 60 - slider position
  PeqBandwidth,      // bandwidth index 0..30
  PeqType,           // band type 0..4
  MenuScreen,        // item index, 10 and 11 sent as 11 and 12
  ScreenPage,        // item index + 1, module byte = the menu screen shown
};

// What an incoming change of the parameter does.
enum class Received : std::uint8_t {
  Ignored,
  CheckImage,        // checkimage with the flag
  GeqBand,           // change(), while "System Exclusive > Recieve" is on
  GeqGain,           // gchange(), likewise
  PeqField,          // store into the band record, refresh its row
  ItemIndex,         // item index := v
  ItemIndexMinusOne, // item index := v - 1
  Position,          // position := v (or the pair)
  InvertedPosition,  // position := 60 - v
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
  std::string_view control; // the control (or first control) that shows it
  Encoding encoding;
  bool pair;                // two value bytes
  bool sent;                // the editor sends it
  int dump;                 // dump offset of the first parameter, -1: not in the dump
  int dumpStep;             // dump distance between parameters of the block
  Received received;
};

// A parameter found in the map: its block and its place in the block.
struct ParamRef {
  const ParamEntry* entry;
  int index;
  // Dump offset of the value (of its high byte for a pair), if the dump has it.
  std::optional<int> dumpOffset() const;
};

std::span<const ParamEntry> parameterMap();
std::optional<ParamRef> findParameter(std::uint8_t module, std::uint8_t offset);
// The block whose control is `control` (its first parameter for a block).
const ParamEntry* findControl(std::string_view control);

// Full dump: offsets 0..375 and the closing F7.
inline constexpr int kDumpLength = 377;
inline constexpr int kDumpMinimumLength = 75;
inline constexpr int kDumpPresetName = 360;
inline constexpr int kPresetNameLength = 16;
inline constexpr int kDumpStereoLink = 359;
inline constexpr int kDumpSelectedDeqBand = 188;
inline constexpr int kDumpPeqLeft = 82;
inline constexpr int kDumpPeqRight = 132;
inline constexpr int kDumpDeqBands = 189;
// Modules that are not real modules: the device's menu screen and, for the
// page selector, "no menu screen chosen".
inline constexpr std::uint8_t kModuleMenuScreen = 127;
inline constexpr std::uint8_t kModuleScreenPage = 126;

}  // namespace protocol
