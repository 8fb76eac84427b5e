/*
 * Reads setting files as back-to-back F0..F7 messages, writes them back by joining them, and moves
 * single parameter values into and out of a stored dump. Reading walks the file one message at a
 * time and copies each accepted message whole into dumps; the first failed check clears them all
 * and returns only the error. The dump functions find the parameter with findParameter, take its
 * position from dumpOffset, and convert values with the map's decode and encode.
 */
#include "protocol/syx_file.h"

#include <algorithm>

#include "protocol/parameter_map.h"
#include "protocol/sysex.h"

namespace protocol {
namespace {

constexpr std::uint8_t kStart = 0xF0;
constexpr std::uint8_t kEnd = 0xF7;
// F0, maker (3), device byte, model, function.
constexpr std::size_t kHeaderLength = 7;

// Position suffix for the error texts: at(12) gives " (at byte 12).".
std::string at(std::size_t position) { return " (at byte " + std::to_string(position) + ")."; }

}  // namespace

SettingFile readSettingFile(std::span<const std::uint8_t> bytes) {
  SettingFile file;
  if (bytes.empty()) {
    file.error = "The file is empty.";
    return file;
  }
  if (bytes.size() > kMaxSettingFileSize) {
    file.error = "The file is larger than 1 MB; a setting file is much smaller.";
    return file;
  }
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes[pos] != kStart) {
      file.error = "The file is not a SysEx file: a message does not start with F0" + at(pos);
      // Dumps accepted from earlier messages are dropped too, so a failing file yields none.
      file.dumps.clear();
      return file;
    }
    // The message ends at the first F7; any other status byte before it
    // means the message was cut off.
    std::size_t end = pos + 1;
    while (end < bytes.size() && bytes[end] < 0x80) ++end;
    // Either the file ran out before any status byte, or the first status byte was not F7 (for
    // example a new F0), which counts as a cut-off message.
    if (end >= bytes.size() || bytes[end] != kEnd) {
      file.error = "The file is truncated: a message has no closing F7" + at(pos);
      file.dumps.clear();
      return file;
    }
    // The message spans F0 through its F7, so its length is end + 1 - pos.
    const std::span<const std::uint8_t> message = bytes.subspan(pos, end + 1 - pos);
    // At least eight bytes ensures the function byte at index 6 exists with F7 after it.
    if (message.size() < kHeaderLength + 1 || !isDeq2496Message(message)) {
      file.error = "The file holds a message of another maker or model, not of a DEQ2496" + at(pos);
      file.dumps.clear();
      return file;
    }
    if (message[6] != kFullDump) {
      file.error = "The file holds a DEQ2496 message that is not a full dump" + at(pos);
      file.dumps.clear();
      return file;
    }
    // Every field of the setting is read, up to the preset name's last
    // byte: a dump that ends before it is only part of a setting.
    if (message.size() < static_cast<std::size_t>(kDumpLength)) {
      file.error = "The file is truncated: a dump holds " + std::to_string(message.size()) +
                   " bytes, shorter than the " + std::to_string(kDumpLength) + " bytes of a whole setting" + at(pos);
      file.dumps.clear();
      return file;
    }
    file.dumps.emplace_back(message.begin(), message.end());
    // The next message must begin right after this F7; any byte in between fails the F0 check.
    pos = end + 1;
  }
  return file;
}

std::vector<std::uint8_t> writeSettingFile(const std::vector<std::vector<std::uint8_t>>& dumps) {
  std::vector<std::uint8_t> out;
  // No separators are added, so readSettingFile gives back the same dumps.
  for (const auto& d : dumps) out.insert(out.end(), d.begin(), d.end());
  return out;
}

bool applyChangeToDump(std::vector<std::uint8_t>& dump, std::uint8_t module, std::uint8_t offset,
                       std::uint8_t value, std::uint8_t value2) {
  const auto ref = findParameter(module, offset);
  if (!ref) return false;
  const auto where = ref->dumpOffset();
  if (!where) return false;
  const ParamEntry& e = *ref->entry;
  const auto first = static_cast<std::size_t>(*where);
  // Never write over the closing F7.
  if (first + e.length() >= dump.size()) return false;
  const std::uint8_t change[2] = {value, value2};
  // Only length() bytes of the change are read, so value2 is ignored for a single-byte parameter;
  // decoding to a control value and encoding again keeps every written byte within 0..7F.
  const ValueBytes bytes = encode(e, decode(e, std::span<const std::uint8_t>(change, e.length())));
  for (std::size_t i = 0; i < bytes.length; ++i) dump[first + i] = bytes.bytes[i];
  return true;
}

std::optional<int> controlValueInDump(std::span<const std::uint8_t> dump, std::uint8_t module,
                                      std::uint8_t offset) {
  const auto ref = findParameter(module, offset);
  if (!ref) return std::nullopt;
  const auto where = ref->dumpOffset();
  if (!where) return std::nullopt;
  const auto first = static_cast<std::size_t>(*where);
  if (first + ref->entry->length() >= dump.size()) return std::nullopt;
  // Decoding as Source::Dump applies the dump's own form, such as a flag that is on only when its
  // byte is exactly 1.
  return decode(*ref->entry, dump.subspan(first, ref->entry->length()), Source::Dump);
}

}  // namespace protocol
