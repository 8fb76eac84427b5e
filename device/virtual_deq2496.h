#pragma once
// A DEQ2496 in software. It keeps a complete setting laid out as in the
// device's full dump and answers what the editor asks: the identify request,
// the data request for the current setting (memory 00) and parameter
// changes, which it stores. It can also make edits of its own, reported as
// the real device reports them: as parameter changes. It keeps 64 presets
// (some of them empty): a data request for preset n is answered with its
// dump (byte 7 = n, the name at 360..375), a Program Change on the device's
// channel recalls it. Its display follows the menu screen and page chosen.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace device {

using Bytes = std::vector<std::uint8_t>;

class VirtualDeq2496 {
 public:
  // The device byte's low four bits are the MIDI channel.
  explicit VirtualDeq2496(std::uint8_t deviceByte = 0x00, std::string name = "DEQ2496");

  // One message from the editor (a whole SysEx, F0 .. F7); returns the
  // device's replies, none for a message it does not answer.
  std::vector<Bytes> receive(std::span<const std::uint8_t> message);

  // An edit made on the device: stored, and returned as the parameter
  // change the device sends about it.
  Bytes edit(std::uint8_t module, std::uint8_t offset, std::span<const std::uint8_t> values);
  // The level meters as the device streams them: three pairs, 0..240 each.
  Bytes meters(int level1, int level2, int level3) const;

  // The current setting as the full-dump message.
  Bytes fullDump() const;
  // What the display shows, as the screen-dump message (function 36).
  Bytes screenDump() const;
  std::uint8_t deviceByte() const { return deviceByte_; }
  const std::string& name() const { return name_; }
  // A parameter's value bytes as last stored (empty for one never set that
  // the dump does not carry).
  Bytes parameter(std::uint8_t module, std::uint8_t offset) const;
  void setPresetName(const std::string& name);

  static constexpr int kPresets = 64;
  // One short message from the editor (status and data bytes).
  void shortMessage(std::uint8_t status, std::uint8_t data1);
  // Preset n's dump message, empty for an empty slot or n outside 1..64.
  Bytes presetDump(int n) const;
  // Preset n's name, empty for an empty slot.
  std::string presetName(int n) const;
  // What the display shows: the menu screen's value (as module 127 takes
  // it) and the page.
  int menuScreen() const { return menuScreen_; }
  int page() const { return page_; }

 private:
  bool addressedToMe(std::span<const std::uint8_t> message) const;
  void store(std::uint8_t module, std::uint8_t offset, std::span<const std::uint8_t> values);
  Bytes frame(std::uint8_t function, std::span<const std::uint8_t> payload) const;
  // The menu screen and page selections move the display.
  void followDisplay(std::uint8_t module, std::uint8_t offset, std::uint8_t value);

  std::uint8_t deviceByte_;
  std::string name_;
  Bytes setting_;  // the dump without its closing F7: offsets 0..375
  // Parameters the dump does not carry.
  std::map<std::pair<std::uint8_t, std::uint8_t>, Bytes> others_;
  // The menu screen (the value module 127 takes) and page on the display.
  std::uint8_t menuScreen_ = 0;
  int page_ = 1;
  // Presets 1..64 as settings laid out like the dump (index 0 unused); an
  // empty slot holds nothing.
  std::vector<Bytes> presets_;
};

}  // namespace device
