// Raw input bytes into the SysEx assembler, cut into pieces as a MIDI service
// might deliver them. The first byte chooses the piece sizes. Whatever the
// cut, the same messages come out as from one delivery, every SysEx piece
// fits the 8192-byte buffer and holds no real-time byte, and every short
// message is a status byte with its data bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <span>
#include <vector>

#include "midi/input_assembler.h"
#include "midi/service.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Collected final : midi::InputAssembler::Receiver {
  std::vector<std::uint32_t> shorts;
  std::vector<midi::Bytes> sysEx;
  void shortMessage(std::uint32_t packed) override {
    const auto status = static_cast<std::uint8_t>(packed & 0xFF);
    FUZZ_CHECK(status >= 0x80 && status != 0xF0 && status != 0xF7);
    const int data = midi::shortMessageDataBytes(status);
    FUZZ_CHECK((packed >> (8 * (1 + data))) == 0);
    for (int k = 0; k < data; ++k) FUZZ_CHECK(((packed >> (8 * (1 + k))) & 0x80) == 0);
    shorts.push_back(packed);
  }
  void sysExMessage(midi::Bytes bytes) override {
    FUZZ_CHECK(!bytes.empty() && bytes.size() <= midi::InputAssembler::kSysExBufferSize);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      FUZZ_CHECK(bytes[k] < 0xF8);
      if (k > 0 && k + 1 < bytes.size()) FUZZ_CHECK(bytes[k] < 0x80);
    }
    FUZZ_CHECK(bytes.front() == 0xF0 || bytes.front() < 0x80);
    if (bytes.size() > 1) FUZZ_CHECK(bytes.back() == 0xF7 || bytes.back() < 0x80);
    sysEx.push_back(std::move(bytes));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned cut = data[0];
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  Collected whole;
  midi::InputAssembler one;
  one.feed(stream, whole);
  one.flush(whole);

  Collected pieces;
  midi::InputAssembler many;
  std::size_t at = 0;
  std::size_t k = 0;
  while (at < stream.size()) {
    // Piece sizes 1 .. 16, varied by the chooser byte.
    const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + ((cut >> (k % 5)) + k) % 16);
    ++k;
    many.feed(stream.subspan(at, n), pieces);
    at += n;
  }
  many.flush(pieces);

  FUZZ_CHECK(whole.shorts == pieces.shorts);
  FUZZ_CHECK(whole.sysEx == pieces.sysEx);
  return 0;
}
