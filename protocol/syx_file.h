#pragma once
// Setting files: standard SysEx files holding the DEQ2496's full dumps as
// raw F0 .. F7 messages one after another, so other SysEx tools can read and
// send them. Reading checks every message before anything is used; a file
// that fails a check gives no dump at all and a message naming the problem.
// Also the current setting kept as a dump: an outgoing parameter change is
// written into it through the map's codec.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace protocol {

inline constexpr std::size_t kMaxSettingFileSize = 1024 * 1024;

struct SettingFile {
  std::vector<std::vector<std::uint8_t>> dumps;  // whole messages, F0 .. F7
  std::string error;                             // empty when the file is sound
  bool ok() const { return error.empty(); }
};

// Reads the bytes of a setting file. Refused: an empty file, more than
// kMaxSettingFileSize bytes, bytes outside a SysEx message, a message cut
// off before its F7, another maker's or model's message, a message that is
// not a full dump, a dump shorter than a whole setting (kDumpLength bytes,
// the closing F7 included). A longer dump is read; the bytes past the
// setting are kept but mean nothing to the editor.
SettingFile readSettingFile(std::span<const std::uint8_t> bytes);

// The file bytes of `dumps`: the messages back to back.
std::vector<std::uint8_t> writeSettingFile(const std::vector<std::vector<std::uint8_t>>& dumps);

// Writes one outgoing parameter change (its value byte, and the second one
// of a pair) into `dump` where the map places the parameter, in the dump's
// own form. False, and nothing written, when the map does not know the
// address, the dump does not carry it or the message is too short for it.
bool applyChangeToDump(std::vector<std::uint8_t>& dump, std::uint8_t module, std::uint8_t offset,
                       std::uint8_t value, std::uint8_t value2);

// The control value `dump` holds for the address, if it carries it.
std::optional<int> controlValueInDump(std::span<const std::uint8_t> dump, std::uint8_t module,
                                      std::uint8_t offset);

}  // namespace protocol
