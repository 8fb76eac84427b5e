#pragma once
// The DEQ2496's SysEx messages: F0 00 20 32, device byte, model 12,
// function, payload, F7. Outgoing messages are built as hex text (each
// inserted byte two upper-case hex digits, no separators); the MIDI layer
// turns the text into bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace protocol {

inline constexpr std::uint8_t kManufacturer[3] = {0x00, 0x20, 0x32};
inline constexpr std::uint8_t kModel = 0x12;

enum Function : std::uint8_t {
  kIdentifyRequest = 0x01,
  kIdentifyReply = 0x02,
  kFullDump = 0x20,
  kParamChange = 0x22,
  kMeters = 0x26,
  kScreenDump = 0x36,
  kDataRequest = 0x60,
  kScreenDumpRequest = 0x76,
};

// The side byte of a parameter change: 1 while the device runs its two
// channels linked (stereo), 0 in dual mono.
enum class Side : std::uint8_t { DualMono = 0, Stereo = 1 };

// One outgoing parameter change.
struct ParamChangeRecord {
  std::uint8_t module = 0;
  Side side = Side::DualMono;
  std::uint8_t offset = 0;
  std::uint8_t length = 1;  // 1, or 2 when value2 goes too
  std::uint8_t value = 0;
  std::uint8_t value2 = 0;
};

// "F00020327f1201F7": to every device, whatever its device byte.
std::string identifyRequestText();
// Data request for memory 00 (the current setting) or a preset number.
std::string dataRequestText(std::uint8_t deviceId, std::uint8_t memory);
std::string screenDumpRequestText(std::uint8_t deviceId);
// Parameter change; any side but Stereo goes out as 0. The second value goes
// only with length 2; values are sent as they are.
std::string paramChangeText(std::uint8_t deviceId, const ParamChangeRecord& change);

// Whether bytes 1..3 and 5 are the DEQ2496's (the message has at least 7
// bytes). Another maker's or model's message is logged but not acted on.
bool isDeq2496Message(std::span<const std::uint8_t> message);

struct IdentifyReply {
  std::string name;         // one character per byte
  std::uint8_t deviceId = 0;
  std::uint8_t channel = 0; // low four bits of the device byte
};
// Name from bytes 7 .. n-3: the byte before F7 and F7 are not part of it.
IdentifyReply parseIdentifyReply(std::span<const std::uint8_t> message);

// MIDI controller number of a graphic EQ band offset: left 3..33 -> 1..31,
// right 34..64 -> 33..63.
std::uint8_t geqControllerNumber(std::uint8_t offset);

}  // namespace protocol
