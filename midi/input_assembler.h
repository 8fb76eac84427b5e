#pragma once
// Turns the raw byte stream of one input port into whole messages: short
// messages as packed words, SysEx as byte blocks of at most 8192 bytes. A
// SysEx ends with F7; a longer one is handed out in 8192-byte pieces. Some
// services split a SysEx over several deliveries and some do not, so the
// stream is parsed byte by byte whatever pieces it comes in.

#include <cstdint>
#include <span>

#include "midi/hex.h"

namespace midi {

class InputAssembler {
 public:
  static constexpr std::size_t kSysExBufferSize = 8192;

  class Receiver {
   public:
    virtual ~Receiver() = default;
    virtual void shortMessage(std::uint32_t packed) = 0;
    virtual void sysExMessage(Bytes bytes) = 0;
  };

  void feed(std::span<const std::uint8_t> bytes, Receiver& receiver);
  // Hands out an unfinished SysEx, if any (used when the port closes).
  void flush(Receiver& receiver);

 private:
  void dataByte(std::uint8_t b, Receiver& receiver);
  void finishSysEx(Receiver& receiver);

  Bytes sysEx_;
  bool inSysEx_ = false;
  std::uint8_t runningStatus_ = 0;
  std::uint8_t data_[2] = {0, 0};
  int dataCount_ = 0;
  int dataNeeded_ = 0;
};

}  // namespace midi
