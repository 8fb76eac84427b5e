/*
 * Tests midi::InputAssembler, which takes raw MIDI bytes in deliveries of any size. It calls a
 * Receiver with each finished short message as a packed integer and with each SysEx as bytes. An
 * open SysEx carries over between feed calls until F7, another status byte or flush ends it.
 */
#include <gtest/gtest.h>

#include "midi/input_assembler.h"

namespace {

using midi::Bytes;
using midi::InputAssembler;

// Keeps every callback in arrival order, so a test can compare against the whole sequence.
struct Recorder : InputAssembler::Receiver {
  std::vector<std::uint32_t> shorts;
  std::vector<Bytes> sysex;
  void shortMessage(std::uint32_t packed) override { shorts.push_back(packed); }
  void sysExMessage(Bytes bytes) override { sysex.push_back(std::move(bytes)); }
};

TEST(InputAssembler, WholeSysExInOnePiece) {
  InputAssembler a;
  Recorder r;
  const Bytes m{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x02, 0xF7};
  a.feed(m, r);
  ASSERT_EQ(r.sysex.size(), 1u);
  EXPECT_EQ(r.sysex[0], m);
}

TEST(InputAssembler, SysExSplitOverDeliveriesIsJoined) {
  InputAssembler a;
  Recorder r;
  a.feed(Bytes{0xF0, 0x00, 0x20}, r);
  EXPECT_TRUE(r.sysex.empty());
  a.feed(Bytes{0x32, 0x00}, r);
  a.feed(Bytes{0x12, 0x02, 0xF7, 0xB0, 0x07, 0x0A}, r);
  ASSERT_EQ(r.sysex.size(), 1u);
  EXPECT_EQ(r.sysex[0], (Bytes{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x02, 0xF7}));
  // A short message is packed with the status in the low byte: B0 07 0A becomes 0x0A07B0.
  EXPECT_EQ(r.shorts, (std::vector<std::uint32_t>{0x0A07B0}));
}

TEST(InputAssembler, LongSysExComesIn8192BytePieces) {
  for (std::size_t size : {8191u, 8192u, 10000u, 16384u, 16385u}) {
    InputAssembler a;
    Recorder r;
    Bytes m(size, 0x11);
    m.front() = 0xF0;
    m.back() = 0xF7;
    a.feed(m, r);
    std::size_t total = 0;
    for (std::size_t k = 0; k < r.sysex.size(); ++k) {
      const bool last = k + 1 == r.sysex.size();
      if (!last) {
        EXPECT_EQ(r.sysex[k].size(), 8192u) << size;
      }
      total += r.sysex[k].size();
    }
    EXPECT_EQ(total, size);
    // Long SysEx comes out in 8192-byte pieces, so the count rounds up: 16385 bytes give (16385 +
    // 8191) / 8192 = 3 pieces, the last holding one byte.
    EXPECT_EQ(r.sysex.size(), (size + 8191) / 8192) << size;
    EXPECT_EQ(r.sysex.front().front(), 0xF0);
    EXPECT_EQ(r.sysex.back().back(), 0xF7);
  }
}

TEST(InputAssembler, TenThousandBytesGive8192And1808) {
  InputAssembler a;
  Recorder r;
  Bytes m(10000, 0x01);
  m.front() = 0xF0;
  m.back() = 0xF7;
  a.feed(m, r);
  ASSERT_EQ(r.sysex.size(), 2u);
  EXPECT_EQ(r.sysex[0].size(), 8192u);
  // 10000 - 8192 = 1808 bytes go in the second piece, which ends with the F7.
  EXPECT_EQ(r.sysex[1].size(), 1808u);
}

TEST(InputAssembler, ShortMessagesWithRunningStatusAndRealTime) {
  InputAssembler a;
  Recorder r;
  // Note on, running status, program change, active sensing, clock inside a SysEx.
  a.feed(Bytes{0x90, 0x40, 0x7F, 0x41, 0x00, 0xC3, 0x05, 0xFE, 0xF0, 0x01, 0xF8, 0x02, 0xF7}, r);
  // 41 00 reuses status 0x90, giving 0x004190. The program change has one data byte, giving
  // 0x05C3. FE and F8 are delivered alone; the F8 inside the SysEx leaves that SysEx open and is
  // not among its bytes.
  EXPECT_EQ(r.shorts, (std::vector<std::uint32_t>{0x7F4090, 0x004190, 0x05C3, 0xFE, 0xF8}));
  ASSERT_EQ(r.sysex.size(), 1u);
  EXPECT_EQ(r.sysex[0], (Bytes{0xF0, 0x01, 0x02, 0xF7}));
}

TEST(InputAssembler, StatusByteEndsAnUnfinishedSysEx) {
  InputAssembler a;
  Recorder r;
  // B0 hands out F0 01 02 without an F7; the trailing 0x03 yields nothing.
  a.feed(Bytes{0xF0, 0x01, 0x02, 0xB0, 0x07, 0x0A, 0x03}, r);
  ASSERT_EQ(r.sysex.size(), 1u);
  EXPECT_EQ(r.sysex[0], (Bytes{0xF0, 0x01, 0x02}));
  EXPECT_EQ(r.shorts, (std::vector<std::uint32_t>{0x0A07B0}));
}

TEST(InputAssembler, StrayBytesAreDropped) {
  InputAssembler a;
  Recorder r;
  // Data bytes and an F7 with no message open give no callback.
  a.feed(Bytes{0x01, 0x02, 0xF7, 0x7F}, r);
  EXPECT_TRUE(r.shorts.empty());
  EXPECT_TRUE(r.sysex.empty());
}

TEST(InputAssembler, FlushHandsOutWhatHasBegun) {
  InputAssembler a;
  Recorder r;
  a.flush(r);
  EXPECT_TRUE(r.sysex.empty());
  a.feed(Bytes{0xF0, 0x00, 0x20}, r);
  a.flush(r);
  ASSERT_EQ(r.sysex.size(), 1u);
  EXPECT_EQ(r.sysex[0], (Bytes{0xF0, 0x00, 0x20}));
  // The next message starts afresh.
  a.feed(Bytes{0x05, 0xF0, 0x06, 0xF7}, r);
  ASSERT_EQ(r.sysex.size(), 2u);
  EXPECT_EQ(r.sysex[1], (Bytes{0xF0, 0x06, 0xF7}));
}

}  // namespace
