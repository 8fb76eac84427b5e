/*
 * Simulates the device's side of the SysEx exchange over a byte vector laid out like its full dump
 * without the closing F7. The anonymous helpers build that layout through the parameter map: put
 * and writeDumpField place encoded values at dump offsets, initialSetting makes the default
 * setting and initialPresets derives the named presets from it. receive dispatches each addressed
 * message by its function byte at index 6, either to a reply or to store, which keeps a value in
 * setting_ or, when the map gives no dump offset, in others_. Parameter changes also drive
 * followDisplay, whose menu screen and page feed screenDump.
 */
#include "device/virtual_deq2496.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "device/screen_render.h"
#include "protocol/parameter_map.h"
#include "protocol/screen_dump.h"
#include "protocol/sysex.h"

namespace device {
namespace {

using namespace protocol;

// Writes value `index` of the map row named `name` into the setting, as the
// dump carries it.
void put(Bytes& s, std::string_view name, int index, int value) {
  // The row must exist and index must have a dump offset, since both results are dereferenced
  // without a check.
  const ParamEntry* e = findByKey(name);
  const int at = *ParamRef{e, index}.dumpOffset();
  const ValueBytes v = encode(*e, value);
  // Only the first v.length bytes of the encoding are copied, starting at the dump offset.
  std::copy_n(v.bytes.begin(), v.length, s.begin() + at);
}

// A setting as a device fresh from its factory reset might hold: everything
// flat, bands spread over the range, stereo.
Bytes initialSetting(std::uint8_t deviceByte) {
  // One byte shorter than kDumpLength because the closing F7 is appended only when a message is
  // built, in fullDump and presetDump.
  Bytes s(kDumpLength - 1, 0);
  // The device byte sits at index 4 and the function at index 6, the same positions receive and
  // addressedToMe read.
  const std::uint8_t header[] = {0xF0, 0x00, 0x20, 0x32, deviceByte, kModel, kFullDump};
  std::copy(std::begin(header), std::end(header), s.begin());
  for (int band = 0; band < 31; ++band) {
    put(s, "geq.left.band", band, 30);
    put(s, "geq.right.band", band, 30);
  }
  put(s, "geq.left.gain", 0, 30);
  put(s, "geq.right.gain", 0, 30);
  for (int n = 0; n < 10; ++n) {
    for (std::string_view side : {"peq.left.", "peq.right."}) {
      const std::string prefix(side);
      put(s, prefix + "bandwidth", n, 13);        // 1/2 octave
      // Raw values 30, 90, 150 and so on up to 570 for the ten filters.
      put(s, prefix + "frequency", n, 30 + 60 * n);  // 30 Hz upwards
      put(s, prefix + "gain", n, 30);      // 0 dB
      put(s, prefix + "type", n, 0);        // off
    }
  }
  for (int b = 0; b < 6; ++b) {
    put(s, "deq.band.gain", b, 30);                                  // gain 0 dB
    writeDumpField(s, DumpFieldId::DeqThreshold, b, 20);        // -20 dB
    writeDumpField(s, DumpFieldId::DeqRatio, b, 4);             // 1:4
    writeDumpField(s, DumpFieldId::DeqAttack, b, 50);
    writeDumpField(s, DumpFieldId::DeqRelease, b, 100);
    writeDumpField(s, DumpFieldId::DeqMode, b, 4);              // band pass
    // Raw values 100, 180 and so on up to 500 for the six bands.
    writeDumpField(s, DumpFieldId::DeqFrequency, b, 100 + 80 * b);
    writeDumpField(s, DumpFieldId::DeqBandwidth, b, 10);        // 1 octave
  }
  put(s, "io.clockSource", 0, 1);   // 48 kHz
  put(s, "io.gainOffset", 0, 30);       // gain offset 0 dB
  put(s, "delay.path", 0, 1);   // delay on the main outputs
  put(s, "delay.temperature", 0, 200);      // 20.0 degrees C
  writeDumpField(s, DumpFieldId::StereoLink, 0, 1);
  return s;
}

// Pads with spaces to kPresetNameLength characters; characters past that length are dropped.
void putName(Bytes& s, std::string_view name) {
  for (int k = 0; k < kPresetNameLength; ++k) {
    const auto at = static_cast<std::size_t>(k);
    writeDumpField(s, DumpFieldId::PresetName, k, at < name.size() ? static_cast<unsigned char>(name[at]) : ' ');
  }
}

// The stored presets: a few named settings with their own graphic EQ curve;
// the slots without a name are empty.
std::vector<Bytes> initialPresets(std::uint8_t deviceByte) {
  // Slot numbers are 1-based and not contiguous; each listed slot gets its own copy of
  // initialSetting, and every other slot stays an empty vector.
  static constexpr std::pair<int, std::string_view> kNamed[] = {
      {1, "Flat Reference"}, {2, "Living Room"},  {3, "Studio Monitors"}, {4, "Club PA"},
      {5, "Vocal Stage"},    {6, "Sub Cut 40Hz"}, {7, "Loudness"},        {8, "Speech"},
      {9, "Church Hall"},    {10, "Car Test"},    {12, "Outdoor Stage"},  {15, "Broadcast"},
      {20, "Headphones"},    {32, "Measurement"}, {48, "Backup A"},       {64, "Last Preset"},
  };
  // kPresets + 1 entries so that slot n sits at index n; index 0 stays empty.
  std::vector<Bytes> presets(VirtualDeq2496::kPresets + 1);
  for (const auto& [n, name] : kNamed) {
    Bytes s = initialSetting(deviceByte);
    for (int band = 0; band < 31; ++band) {
      // Example: n = 1 and band 0 give 30 + 3 - 6 = 27; the modulo keeps the offset within -6..6,
      // so the raw values stay between 24 and 36.
      const int gain = 30 + ((band * 7 + n * 3) % 13) - 6;  // within +-3 dB
      put(s, "geq.left.band", band, gain);
      put(s, "geq.right.band", band, gain);
    }
    putName(s, name);
    presets[static_cast<std::size_t>(n)] = std::move(s);
  }
  return presets;
}

}  // namespace

VirtualDeq2496::VirtualDeq2496(std::uint8_t deviceByte, std::string name)
    : deviceByte_(deviceByte), name_(std::move(name)), setting_(initialSetting(deviceByte)),
      presets_(initialPresets(deviceByte)) {
  // Only the current setting is renamed; the presets were built before this and keep their own
  // names.
  setPresetName("Virtual Setup");
}

Bytes VirtualDeq2496::presetDump(int n) const {
  // An empty vector for n outside 1..kPresets and for an empty slot, which is how callers tell
  // them apart.
  if (n < 1 || n > kPresets || presets_[static_cast<std::size_t>(n)].empty()) return {};
  Bytes m = presets_[static_cast<std::size_t>(n)];
  // Bytes 4 and 7 are set on the copy, so the stored preset keeps its own bytes.
  m[4] = deviceByte_;
  m[7] = static_cast<std::uint8_t>(n);
  m.push_back(0xF7);
  return m;
}

std::string VirtualDeq2496::presetName(int n) const {
  if (n < 1 || n > kPresets || presets_[static_cast<std::size_t>(n)].empty()) return {};
  std::string name;
  for (int k = 0; k < kPresetNameLength; ++k) {
    // A name position that readDumpField cannot read comes out as a space.
    name += static_cast<char>(readDumpField(presets_[static_cast<std::size_t>(n)], DumpFieldId::PresetName, k).value_or(' '));
  }
  return name;
}

void VirtualDeq2496::shortMessage(std::uint8_t status, std::uint8_t data1) {
  // Program Change on the device's channel: recall preset data1.
  if (status != (0xC0 | (deviceByte_ & 0x0F))) return;
  // data1 is the preset number itself, 1..64; an empty slot leaves the current setting unchanged.
  if (data1 < 1 || data1 > kPresets || presets_[data1].empty()) return;
  setting_ = presets_[data1];
  setting_[4] = deviceByte_;
  // Byte 7 goes back to 0, so a later full dump reports the recalled setting as memory 00 and not
  // as its slot.
  setting_[7] = 0;
}

void VirtualDeq2496::setPresetName(const std::string& name) {
  for (int k = 0; k < kPresetNameLength; ++k) {
    writeDumpField(setting_, DumpFieldId::PresetName, k,
                   k < static_cast<int>(name.size()) ? static_cast<unsigned char>(name[static_cast<std::size_t>(k)]) : ' ');
  }
}

Bytes VirtualDeq2496::frame(std::uint8_t function, std::span<const std::uint8_t> payload) const {
  // Seven header bytes, the payload, then F7: a 5-byte payload gives a 13-byte message.
  Bytes m(7 + payload.size() + 1);
  const std::uint8_t header[7] = {0xF0, kManufacturer[0], kManufacturer[1], kManufacturer[2], deviceByte_, kModel, function};
  std::copy(std::begin(header), std::end(header), m.begin());
  std::copy(payload.begin(), payload.end(), m.begin() + 7);
  m.back() = 0xF7;
  return m;
}

Bytes VirtualDeq2496::fullDump() const {
  // A copy of setting_ with F7 appended; setting_ itself never holds the terminator.
  Bytes m = setting_;
  m[4] = deviceByte_;
  m.push_back(0xF7);
  return m;
}

Bytes VirtualDeq2496::screenDump() const {
  DisplayContent content;
  // The display is rendered from menuScreen_, page_ and the name stored in the current setting,
  // then packed into pixel bytes for the kScreenDump frame.
  content.menuScreen = std::string(menuScreenName(menuScreen_));
  content.page = page_;
  for (int k = 0; k < kPresetNameLength; ++k)
    content.presetName += static_cast<char>(readDumpField(setting_, DumpFieldId::PresetName, k).value_or(' '));
  return frame(kScreenDump, screenDumpPixelBytes(renderDisplay(content)));
}

bool VirtualDeq2496::addressedToMe(std::span<const std::uint8_t> message) const {
  // A message carrying device byte 0x7F is accepted as well as one carrying this device's own
  // byte.
  return isDeq2496Message(message) && message.front() == 0xF0 &&
         (message[4] == deviceByte_ || message[4] == 0x7F);
}

std::vector<Bytes> VirtualDeq2496::receive(std::span<const std::uint8_t> message) {
  if (!addressedToMe(message)) return {};
  switch (message[6]) {
    case kIdentifyRequest: {
      Bytes payload(name_.begin(), name_.end());
      payload.push_back(0x00);  // the byte before F7 is not part of the name
      return {frame(kIdentifyReply, payload)};
    }
    case kDataRequest:
      // Index 7 holds the memory number: 0 asks for the current setting, any other number for a
      // preset, and an empty or out-of-range preset gets no reply.
      if (message.size() < 9) return {};
      if (message[7] == 0x00) return {fullDump()};
      if (Bytes preset = presetDump(message[7]); !preset.empty()) return {preset};
      return {};
    case kParamChange: {
      // F0 00 20 32 id 12 22 module side offset len value [value2] F7
      if (message.size() < 13) return {};
      // Example: len 2 needs at least 14 bytes, 11 before the values, two values and F7.
      const std::size_t len = message[10];
      if (len < 1 || len > 2 || message.size() < 12 + len) return {};
      // The module comes from index 7 and the offset from index 9; index 8 is not passed on.
      store(message[7], message[9], message.subspan(11, len));
      // Only the first value byte reaches followDisplay.
      followDisplay(message[7], message[9], message[11]);
      return {};
    }
    case kScreenDumpRequest:
      return {screenDump()};
    default:
      return {};
  }
}

void VirtualDeq2496::store(std::uint8_t module, std::uint8_t offset, std::span<const std::uint8_t> values) {
  const auto ref = findParameter(module, offset);
  const auto at = ref ? ref->dumpOffset() : std::nullopt;
  // With no map row or no dump offset the raw bytes are kept by (module, offset), replacing any
  // earlier ones.
  if (!at) {
    others_[{module, offset}] = Bytes(values.begin(), values.end());
    return;
  }
  // Through the codec, so the dump holds the value as the device reports it.
  const ParamEntry& e = *ref->entry;
  const ValueBytes v = encode(e, decode(e, values, Source::Change));
  std::copy_n(v.bytes.begin(), v.length, setting_.begin() + *at);
}

Bytes VirtualDeq2496::parameter(std::uint8_t module, std::uint8_t offset) const {
  const auto ref = findParameter(module, offset);
  if (const auto at = ref ? ref->dumpOffset() : std::nullopt) {
    const auto first = setting_.begin() + *at;
    // Returns entry->length() bytes from the dump offset, however many bytes the last change
    // carried.
    return Bytes(first, first + ref->entry->length());
  }
  if (auto it = others_.find({module, offset}); it != others_.end()) return it->second;
  return {};
}

Bytes VirtualDeq2496::meters(int level1, int level2, int level3) const {
  Bytes payload{0x00};
  for (int level : {level1, level2, level3}) {
    // Example: 200 gives the pair 1, 72, and 300 is clamped to 240, giving 1, 112; the payload is
    // a 0x00 and three pairs, 7 bytes.
    level = std::clamp(level, 0, 240);
    payload.push_back(static_cast<std::uint8_t>(level / 128));
    payload.push_back(static_cast<std::uint8_t>(level % 128));
  }
  return frame(kMeters, payload);
}

Bytes VirtualDeq2496::edit(std::uint8_t module, std::uint8_t offset, std::span<const std::uint8_t> values) {
  // At most two value bytes are reported and stored; with no values the change is still framed,
  // with length 0, but nothing is stored.
  const std::size_t len = std::min<std::size_t>(values.size(), 2);
  Bytes payload{module, 0x00, offset, static_cast<std::uint8_t>(len)};
  payload.insert(payload.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(len));
  if (len > 0) store(module, offset, values.first(len));
  return frame(kParamChange, payload);
}

void VirtualDeq2496::followDisplay(std::uint8_t module, std::uint8_t offset, std::uint8_t value) {
  if (module == kModuleMenuScreen) {
    // A value with no menu screen name is ignored; a new screen always starts on page 1.
    if (menuScreenName(value).empty()) return;
    menuScreen_ = value;
    page_ = 1;
    return;
  }
  // A page of the screen shown comes under the module of its menu item.
  const std::uint8_t shown[] = {menuScreen_};
  // Decoding the current menu screen value through the screen.menu row gives the module whose
  // offset-0 changes select the page.
  const int item = decode(*findByKey("screen.menu"), shown);
  // Only pages 1..4 are taken; any other value leaves page_ as it is.
  if (module == item && offset == 0 && value >= 1 && value <= 4) page_ = value;
}

}  // namespace device
