#pragma once
// Decoders of the device's messages: pure functions from the bytes of one
// whole SysEx message to a typed record. They never read past the message's
// end; a message too short for its fixed fields gives no record. What the
// records mean to the pages is applied elsewhere.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/parameter_map.h"

namespace protocol {

// ---- Parameter change (function 22): module, side, offset, length, values.
struct ParamChangeMessage {
  std::uint8_t module = 0;
  std::uint8_t side = 0;
  std::uint8_t offset = 0;
  std::uint8_t length = 1;  // as sent: 1, or anything else for two value bytes
  std::uint8_t v = 0;
  std::uint8_t u = 0;       // 0 when the length is 1
};
// Needs 12 bytes, 13 when the length byte is not 1.
std::optional<ParamChangeMessage> decodeParamChange(std::span<const std::uint8_t> message);

// A parameter change resolved through the map: which parameter, and the
// control value its bytes carry.
struct IncomingValue {
  ParamRef ref;
  int value = 0;
};
// Nothing for an address the map does not know.
std::optional<IncomingValue> resolve(const ParamChangeMessage& change);

// ---- Meter values (function 26): three level pairs at bytes 8/9, 10/11, 12/13.
struct MeterValues {
  std::array<int, 3> levels{};
};
std::optional<MeterValues> decodeMeters(std::span<const std::uint8_t> message);

// ---- Full dump (function 20).
struct DumpValue {
  ParamRef ref;
  int value = 0;  // the control value, as for a parameter change
};

// One dynamic EQ band's raw fields as the dump carries them.
struct DeqBandRecord {
  int mgain = 0;
  int threshold = 0;
  int ratio = 0;
  int attack = 0;   // kept to eight bits
  int release = 0;  // kept to eight bits
  int mode = 0;
  int frq = 0;
  int bndwdth = 0;
};

struct FullDump {
  // Every map parameter the dump carries and the message reaches, by rising
  // dump offset (so the graphic EQ bands come left 1, right 1, left 2, ...).
  std::vector<DumpValue> values;
  std::optional<int> selectedDeqBand;
  // Bands whose eleven bytes the message holds whole.
  std::vector<DeqBandRecord> deqBands;
  std::optional<int> stereoLink;   // the byte: 1 stereo, 0 dual mono
  std::optional<std::string> presetName;  // 16 characters, spaces kept
};
// Nothing for a message shorter than 75 bytes; a longer one up to where it
// reaches.
std::optional<FullDump> decodeFullDump(std::span<const std::uint8_t> message);

// ---- Preset reply: the full dump a data request for a preset number
// brings, at least 376 bytes, the preset's number at byte 7.
inline constexpr std::size_t kPresetReplyLength = 376;
struct PresetReply {
  int number = 0;
  std::span<const std::uint8_t> name;  // the 16 name bytes, inside the message
};
// Nothing for another maker's or model's message, another function or a
// message too short for the name.
std::optional<PresetReply> decodePresetReply(std::span<const std::uint8_t> message);

}  // namespace protocol
