#pragma once
// The connection variables: device byte and channel, the ports last ticked,
// and the flags that hold back or redirect traffic.

#include <cstdint>

namespace state {

inline constexpr std::uint8_t kNoPort = 255;

struct RemoteStateRecord {
  std::uint8_t DeviceId = 0;   // byte 4 of the device's messages
  std::uint8_t Channel = 0;    // MIDI channel 0..15, low four bits of the device byte
  std::uint8_t InIndex = 0;    // input last ticked; kNoPort after one was unticked
  std::uint8_t OutIndex = 0;   // output likewise
  std::uint8_t LeftDelayFocused = 0;
  std::uint8_t RightDelayFocused = 0;
  std::uint8_t SuppressSend = 0;      // set while a handler recomputes without sending
  std::uint8_t GatheringPresets = 0;  // set while preset names are collected
};

}  // namespace state
