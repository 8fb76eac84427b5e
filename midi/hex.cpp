/*
 * Converts between bytes and hex text. Writing looks each nibble up in one digit table. Reading
 * first reduces the text to upper-case characters without spaces, then reads them two at a time.
 */
#include "midi/hex.h"

namespace midi {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Value of an upper-case hex digit; anything else counts as 0.
std::uint8_t digitValue(char c) {
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  // '0' is not in the first range but ends up here, which still gives its true value 0.
  return 0;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string hexByte(std::uint8_t value) {
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string StreamToHex(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Each byte takes exactly three characters, so this one reserve covers the whole result.
  text.reserve(bytes.size() * 3);
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
    text.push_back(' ');
  }
  return text;
}

Bytes HexToStream(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c != ' ') digits.push_back(upper(c));
  }
  // Example: "F0 7" leaves "F07", and 3 / 2 gives one byte, F0.
  Bytes bytes(digits.size() / 2);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    bytes[k] = static_cast<std::uint8_t>(16 * digitValue(digits[2 * k]) + digitValue(digits[2 * k + 1]));
  }
  return bytes;
}

}  // namespace midi
