/*
 * Builds the DEQ2496's outgoing messages as hex text and reads a few fields of incoming ones. Each
 * builder joins the maker prefix F0 00 20 32, the device byte as two hex digits from hexByte, the
 * model byte 12, the function and its payload, then F7.
 */
#include "protocol/sysex.h"

#include "midi/hex.h"

namespace protocol {

using midi::hexByte;

std::string identifyRequestText() { return "F00020327f1201F7"; }

std::string dataRequestText(std::uint8_t deviceId, std::uint8_t memory) {
  return "F0002032" + hexByte(deviceId) + "1260" + hexByte(memory) + "F7";
}

std::string screenDumpRequestText(std::uint8_t deviceId) { return "F0002032" + hexByte(deviceId) + "1276F7"; }

std::string paramChangeText(std::uint8_t deviceId, const ParamChangeRecord& change) {
  // 22 is the parameter-change function; the side byte that follows is 1 only for Side::Stereo.
  std::string text = "F0002032" + hexByte(deviceId) + "12" + "22";
  text += hexByte(change.module);
  text += hexByte(change.side == Side::Stereo ? 1 : 0);
  text += hexByte(change.offset);
  text += hexByte(change.length);
  text += hexByte(change.value);
  // The length byte goes out as given, but a second value byte follows only when it is exactly 2.
  if (change.length == 2) text += hexByte(change.value2);
  text += "F7";
  return text;
}

bool isDeq2496Message(std::span<const std::uint8_t> message) {
  // Byte 4, the device byte, is not compared, so a message from any device id passes.
  return message.size() >= 7 && message[1] == kManufacturer[0] && message[2] == kManufacturer[1] &&
         message[3] == kManufacturer[2] && message[5] == kModel;
}

IdentifyReply parseIdentifyReply(std::span<const std::uint8_t> message) {
  IdentifyReply reply;
  if (message.size() > 4) reply.deviceId = message[4];
  // With a message of four bytes or fewer, deviceId stays 0 and so does the channel.
  reply.channel = reply.deviceId & 0x0F;
  // The name runs from byte 7 through byte size-3: a 12-byte message gives bytes 7..9, three
  // characters, and one under 10 bytes gives an empty name.
  for (std::size_t k = 7; k + 2 < message.size(); ++k) reply.name.push_back(static_cast<char>(message[k]));
  return reply;
}

std::uint8_t geqControllerNumber(std::uint8_t offset) {
  // Left offsets lose 2 and right offsets lose 1, so offset 33 gives 31, offset 34 gives 33, and
  // 32 is never produced.
  return static_cast<std::uint8_t>(offset <= 33 ? offset - 2 : offset - 1);
}

}  // namespace protocol
