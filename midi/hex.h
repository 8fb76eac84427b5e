#pragma once
// Conversions between MIDI bytes and the hex text the program works with:
// outgoing SysEx is built as hex text, and the traffic log shows bytes as hex.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace midi {

using Bytes = std::vector<std::uint8_t>;

// Two upper-case hex digits and a space per byte, also after the last one:
// {F0, 7F} gives "F0 7F ".
std::string StreamToHex(std::span<const std::uint8_t> bytes);

// Upper-cases the text, drops every U+0020 space (tabs and line breaks stay),
// then reads pairs of characters; a last unpaired character is ignored and a
// character that is not a hex digit counts as 0 ("F0G1" gives F0 01).
Bytes HexToStream(std::string_view text);

// One byte as exactly two upper-case hex digits (0x0A gives "0A").
std::string hexByte(std::uint8_t value);

}  // namespace midi
