#include "midi/input_assembler.h"

#include "midi/service.h"

namespace midi {
namespace {

std::uint32_t pack(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  return status | (static_cast<std::uint32_t>(d1) << 8) | (static_cast<std::uint32_t>(d2) << 16);
}

}  // namespace

void InputAssembler::finishSysEx(Receiver& receiver) {
  if (!sysEx_.empty()) {
    Bytes out;
    out.swap(sysEx_);
    receiver.sysExMessage(std::move(out));
  }
  sysEx_.reserve(256);
}

void InputAssembler::flush(Receiver& receiver) {
  finishSysEx(receiver);
  inSysEx_ = false;
}

void InputAssembler::dataByte(std::uint8_t b, Receiver& receiver) {
  if (inSysEx_) {
    sysEx_.push_back(b);
    // A full buffer goes out as one piece; the message goes on in the next.
    if (sysEx_.size() == kSysExBufferSize) finishSysEx(receiver);
    return;
  }
  if (runningStatus_ == 0) return;  // stray data byte
  data_[dataCount_++] = b;
  if (dataCount_ == dataNeeded_) {
    receiver.shortMessage(pack(runningStatus_, data_[0], dataNeeded_ > 1 ? data_[1] : 0));
    dataCount_ = 0;
    // System common messages do not set a running status.
    if (runningStatus_ >= 0xF0) runningStatus_ = 0;
  }
}

void InputAssembler::feed(std::span<const std::uint8_t> bytes, Receiver& receiver) {
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      dataByte(b, receiver);
      continue;
    }
    if (b >= 0xF8) {  // real-time bytes may come anywhere, even inside a SysEx
      receiver.shortMessage(b);
      continue;
    }
    if (b == 0xF7) {
      if (inSysEx_) {
        sysEx_.push_back(b);
        finishSysEx(receiver);
        inSysEx_ = false;
      }
      continue;
    }
    // Any other status byte ends an unfinished SysEx.
    if (inSysEx_) {
      finishSysEx(receiver);
      inSysEx_ = false;
    }
    dataCount_ = 0;
    if (b == 0xF0) {
      inSysEx_ = true;
      runningStatus_ = 0;
      sysEx_.push_back(b);
      continue;
    }
    dataNeeded_ = shortMessageDataBytes(b);
    if (dataNeeded_ == 0) {
      receiver.shortMessage(b);
      runningStatus_ = 0;
    } else {
      runningStatus_ = b;
    }
  }
}

}  // namespace midi
