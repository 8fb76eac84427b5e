#include "device/virtual_deq2496.h"

#include <algorithm>

#include "protocol/parameter_map.h"
#include "protocol/sysex.h"

namespace device {
namespace {

using namespace protocol;

void putPair(Bytes& b, int at, int value) {
  b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value / 128);
  b[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(value % 128);
}

// A setting as a device fresh from its factory reset might hold: everything
// flat, bands spread over the range, stereo.
Bytes initialSetting(std::uint8_t deviceByte) {
  Bytes s(kDumpLength - 1, 0);
  const std::uint8_t header[] = {0xF0, 0x00, 0x20, 0x32, deviceByte, kModel, kFullDump};
  std::copy(std::begin(header), std::end(header), s.begin());
  for (int band = 0; band < 62; ++band) s[static_cast<std::size_t>(13 + band)] = 30;
  s[75] = 30;
  s[76] = 30;
  for (int n = 0; n < 10; ++n) {
    for (int side : {kDumpPeqLeft, kDumpPeqRight}) {
      const int at = side + 5 * n;
      s[static_cast<std::size_t>(at)] = 13;         // 1/2 octave
      putPair(s, at + 1, 30 + 60 * n);              // 30 Hz upwards
      s[static_cast<std::size_t>(at + 3)] = 30;     // 0 dB
      s[static_cast<std::size_t>(at + 4)] = 0;      // off
    }
  }
  for (int b = 0; b < 6; ++b) {
    const int at = kDumpDeqBands + 11 * b;
    s[static_cast<std::size_t>(at)] = 30;          // gain 0 dB
    s[static_cast<std::size_t>(at + 1)] = 20;      // threshold -20 dB
    s[static_cast<std::size_t>(at + 2)] = 4;       // 1:4
    putPair(s, at + 3, 50);                        // attack
    putPair(s, at + 5, 100);                       // release
    s[static_cast<std::size_t>(at + 7)] = 4;       // band pass
    putPair(s, at + 8, 100 + 80 * b);              // frequency index
    s[static_cast<std::size_t>(at + 10)] = 10;     // 1 octave
  }
  s[313] = 1;         // 48 kHz
  s[314] = 30;        // gain offset 0 dB
  s[318] = 1;         // delay on the main outputs
  putPair(s, 324, 200);  // 20.0 degrees C
  s[kDumpStereoLink] = 1;
  return s;
}

}  // namespace

VirtualDeq2496::VirtualDeq2496(std::uint8_t deviceByte, std::string name)
    : deviceByte_(deviceByte), name_(std::move(name)), setting_(initialSetting(deviceByte)) {
  setPresetName("Virtual Setup");
}

void VirtualDeq2496::setPresetName(const std::string& name) {
  for (int k = 0; k < kPresetNameLength; ++k) {
    setting_[static_cast<std::size_t>(kDumpPresetName + k)] =
        k < static_cast<int>(name.size()) ? static_cast<std::uint8_t>(name[static_cast<std::size_t>(k)]) : ' ';
  }
}

Bytes VirtualDeq2496::frame(std::uint8_t function, std::span<const std::uint8_t> payload) const {
  Bytes m(7 + payload.size() + 1);
  const std::uint8_t header[7] = {0xF0, kManufacturer[0], kManufacturer[1], kManufacturer[2], deviceByte_, kModel, function};
  std::copy(std::begin(header), std::end(header), m.begin());
  std::copy(payload.begin(), payload.end(), m.begin() + 7);
  m.back() = 0xF7;
  return m;
}

Bytes VirtualDeq2496::fullDump() const {
  Bytes m = setting_;
  m[4] = deviceByte_;
  m.push_back(0xF7);
  return m;
}

bool VirtualDeq2496::addressedToMe(std::span<const std::uint8_t> message) const {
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
      if (message.size() >= 9 && message[7] == 0x00) return {fullDump()};
      return {};
    case kParamChange: {
      // F0 00 20 32 id 12 22 module side offset len value [value2] F7
      if (message.size() < 13) return {};
      const std::size_t len = message[10];
      if (len < 1 || len > 2 || message.size() < 12 + len) return {};
      store(message[7], message[9], message.subspan(11, len));
      return {};
    }
    default:
      return {};
  }
}

void VirtualDeq2496::store(std::uint8_t module, std::uint8_t offset, std::span<const std::uint8_t> values) {
  const auto ref = findParameter(module, offset);
  const auto at = ref ? ref->dumpOffset() : std::nullopt;
  if (!at) {
    others_[{module, offset}] = Bytes(values.begin(), values.end());
    return;
  }
  setting_[static_cast<std::size_t>(*at)] = values[0];
  if (ref->entry->pair) setting_[static_cast<std::size_t>(*at + 1)] = values.size() > 1 ? values[1] : 0;
}

Bytes VirtualDeq2496::parameter(std::uint8_t module, std::uint8_t offset) const {
  const auto ref = findParameter(module, offset);
  if (const auto at = ref ? ref->dumpOffset() : std::nullopt) {
    const auto first = setting_.begin() + *at;
    return Bytes(first, first + (ref->entry->pair ? 2 : 1));
  }
  if (auto it = others_.find({module, offset}); it != others_.end()) return it->second;
  return {};
}

Bytes VirtualDeq2496::edit(std::uint8_t module, std::uint8_t offset, std::span<const std::uint8_t> values) {
  const std::size_t len = std::min<std::size_t>(values.size(), 2);
  Bytes payload{module, 0x00, offset, static_cast<std::uint8_t>(len)};
  payload.insert(payload.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(len));
  if (len > 0) store(module, offset, values.first(len));
  return frame(kParamChange, payload);
}

}  // namespace device
