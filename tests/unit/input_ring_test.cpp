/*
 * Tests midi::InputRing, a buffer of numbered byte records. push returns how many bytes it stored,
 * and pop reads records up to a published position. A record that does not fit is cut and followed
 * by a marker record carrying the lost count. Loss with no room even for a marker is kept for
 * takeUnmarkedLoss.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "midi/input_ring.h"

namespace {

using midi::Bytes;
using midi::InputRing;

// Byte i is start + i cut to eight bits, so any prefix can be rebuilt from the record's number.
Bytes pattern(std::size_t size, int start) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(start + static_cast<int>(i));
  return b;
}

std::vector<InputRing::Record> popAll(InputRing& ring) {
  std::vector<InputRing::Record> out;
  InputRing::Record r;
  while (ring.pop(ring.published(), r)) out.push_back(r);
  return out;
}

TEST(InputRing, RecordsKeepTheirBytesAndOrderAcrossTheWrap) {
  InputRing ring(64);
  ASSERT_EQ(ring.capacity(), 64u);
  // Records of odd sizes walk the write position round the buffer many times.
  for (int k = 0; k < 200; ++k) {
    const Bytes a = pattern(1 + k % 13, k);
    const Bytes b = pattern(1 + k % 5, 3 * k);
    ASSERT_EQ(ring.push(2 * k, a), a.size());
    const auto got = popAll(ring);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].seq, std::uint64_t(2 * k));
    EXPECT_EQ(got[0].lost, 0u);
    EXPECT_EQ(got[0].bytes, a);
    ASSERT_EQ(ring.push(2 * k + 1, b), b.size());
    ASSERT_EQ(popAll(ring).at(0).bytes, b);
  }
  EXPECT_EQ(ring.takeUnmarkedLoss(), 0u);
}

TEST(InputRing, WhatDoesNotFitIsStoredInPartAndMarked) {
  InputRing ring(64);  // one record can hold 64 - 2 * 16 bytes
  const Bytes big = pattern(50, 0);
  // 50 bytes are offered and 32 stored; the other 18 go into the marker record read below.
  EXPECT_EQ(ring.push(7, big), 32u);
  // Full up to the marker's room: nothing more is stored, the loss is counted.
  EXPECT_EQ(ring.push(8, pattern(3, 0)), 0u);
  EXPECT_EQ(ring.push(9, pattern(4, 0)), 0u);
  std::uint64_t seq = 0;
  ASSERT_TRUE(ring.peekSeq(ring.published(), seq));
  EXPECT_EQ(seq, 7u);
  const auto got = popAll(ring);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, Bytes(big.begin(), big.begin() + 32));
  EXPECT_EQ(got[1].seq, 7u);
  EXPECT_EQ(got[1].lost, 18u);
  EXPECT_TRUE(got[1].bytes.empty());
  // The 3 + 4 bytes from pushes 8 and 9 had no room even for a marker, so they are counted here,
  // once, and the count then resets.
  EXPECT_EQ(ring.takeUnmarkedLoss(), 7u);
  EXPECT_EQ(ring.takeUnmarkedLoss(), 0u);
  // Read empty, it takes a record again.
  EXPECT_EQ(ring.push(10, pattern(5, 1)), 5u);
  EXPECT_EQ(popAll(ring).at(0).bytes, pattern(5, 1));
  EXPECT_FALSE(ring.peekSeq(ring.published(), seq));
}

TEST(InputRing, OneWriterAndOneReaderAtOnceLoseNothingUncounted) {
  InputRing ring(256);
  constexpr int kRecords = 200000;
  std::atomic<bool> done{false};
  std::uint64_t storedTotal = 0;
  std::uint64_t offered = 0;
  std::thread writer([&] {
    for (int k = 0; k < kRecords; ++k) {
      const Bytes b = pattern(1 + k % 40, k);
      // offered and storedTotal are written only by the writer thread and read only after join.
      offered += b.size();
      storedTotal += ring.push(static_cast<std::uint64_t>(k), b);
    }
    done = true;
  });
  std::uint64_t read = 0;
  std::uint64_t lost = 0;
  std::int64_t lastSeq = -1;
  InputRing::Record r;
  auto take = [&] {
    while (ring.pop(ring.published(), r)) {
      if (r.lost > 0) {
        lost += r.lost;
        // A marker carries the number of the push it cut, so its seq may equal the last record's
        // seq.
        EXPECT_GE(std::int64_t(r.seq), lastSeq);
        continue;
      }
      // A record is a prefix of what was pushed with its number.
      const int k = static_cast<int>(r.seq);
      ASSERT_GT(std::int64_t(r.seq), lastSeq);
      const Bytes pushed = pattern(1 + k % 40, k);
      ASSERT_LE(r.bytes.size(), pushed.size());
      ASSERT_EQ(r.bytes, Bytes(pushed.begin(), pushed.begin() + static_cast<std::ptrdiff_t>(r.bytes.size())));
      lastSeq = k;
      read += r.bytes.size();
    }
  };
  while (!done) take();
  writer.join();
  take();
  lost += ring.takeUnmarkedLoss();
  EXPECT_EQ(read, storedTotal);
  // Every offered byte is either read or counted as lost, whether in a marker or unmarked.
  EXPECT_EQ(read + lost, offered);
}

}  // namespace
