#include <gtest/gtest.h>

#include "midi/hex.h"
#include "midi/input_assembler.h"
#include "midi/output_queue.h"

namespace {

using midi::Bytes;
using midi::OutputQueue;

// A period's MIDI buffer as JACK keeps it: a fixed number of bytes, each
// event costing its size and an 8-byte header.
struct PeriodBuffer {
  static constexpr std::size_t kHeader = 8;
  std::size_t size;
  std::size_t used = 0;
  std::vector<Bytes> events;

  explicit PeriodBuffer(std::size_t bytes) : size(bytes) {}
  std::size_t maxEventSize() const { return size - used > kHeader ? size - used - kHeader : 0; }
  std::uint8_t* reserve(std::size_t n) {
    if (n == 0 || n > maxEventSize()) return nullptr;
    used += kHeader + n;
    events.emplace_back(n);
    return events.back().data();
  }
};

// Runs periods until the queue is empty; the events of each period.
std::vector<std::vector<Bytes>> periods(OutputQueue& queue, std::size_t bufferSize, int maxPeriods = 1000) {
  std::vector<std::vector<Bytes>> all;
  while (!queue.empty() && maxPeriods-- > 0) {
    PeriodBuffer buffer(bufferSize);
    const std::size_t empty = buffer.maxEventSize();
    queue.drainInto(buffer, empty);
    all.push_back(buffer.events);
  }
  return all;
}

void put(OutputQueue& queue, const Bytes& message) {
  ASSERT_TRUE(queue.begin(message.size()));
  ASSERT_EQ(queue.write(message), message.size());
}

Bytes sysEx(std::size_t size) {
  Bytes m(size, 0x55);
  m.front() = 0xF0;
  m.back() = 0xF7;
  return m;
}

TEST(OutputQueue, MessagesGoOutWholeAndInOrderInOnePeriod) {
  OutputQueue queue(4096);
  const Bytes a{0xB0, 0x07, 0x0A}, b = sysEx(13), c{0xC0, 0x05};
  put(queue, a);
  put(queue, b);
  put(queue, c);
  const auto out = periods(queue, 1024);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (std::vector<Bytes>{a, b, c}));
}

// A message that does not fit in what is left of a period goes out whole in
// the next one, and what follows it waits behind it.
TEST(OutputQueue, AMessageThatDoesNotFitNowWaitsWholeForTheNextPeriod) {
  OutputQueue queue(4096);
  const Bytes first = sysEx(600), second = sysEx(600), third{0x90, 0x40, 0x7F};
  put(queue, first);
  put(queue, second);
  put(queue, third);
  const auto out = periods(queue, 1024);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (std::vector<Bytes>{first}));
  EXPECT_EQ(out[1], (std::vector<Bytes>{second, third}));
}

// Longer than an empty buffer (a dump of more than 8192 bytes on a short
// period): consecutive pieces as large as the buffer takes, the next message
// after the last piece; a MIDI parser reads the pieces as one SysEx.
TEST(OutputQueue, ASysExLongerThanABufferGoesOutInConsecutivePieces) {
  for (const std::size_t size : {1017u, 1500u, 8193u, 20000u}) {
    SCOPED_TRACE(size);
    OutputQueue queue(64 * 1024);
    Bytes big = sysEx(size);
    for (std::size_t i = 1; i + 1 < size; ++i) big[i] = static_cast<std::uint8_t>(i & 0x7F);
    const Bytes after{0xB0, 0x01, 0x02};
    put(queue, big);
    put(queue, after);
    const auto out = periods(queue, 1024);
    Bytes joined;
    std::size_t events = 0;
    for (const auto& period : out) {
      for (const Bytes& e : period) {
        EXPECT_LE(e.size(), 1024u - PeriodBuffer::kHeader);
        if (e == after) {
          EXPECT_EQ(joined, big) << "the next message comes after the last piece";
          continue;
        }
        joined.insert(joined.end(), e.begin(), e.end());
        ++events;
      }
    }
    EXPECT_EQ(joined, big);
    EXPECT_GT(events, 1u);
    struct Recorder : midi::InputAssembler::Receiver {
      Bytes all;
      int messages = 0;
      void shortMessage(std::uint32_t) override {}
      void sysExMessage(Bytes bytes) override {
        all.insert(all.end(), bytes.begin(), bytes.end());
        ++messages;
      }
    } r;
    midi::InputAssembler assembler;
    for (const auto& period : out) {
      for (const Bytes& e : period) assembler.feed(e, r);
    }
    EXPECT_EQ(r.all, big);
    EXPECT_EQ(r.messages, static_cast<int>((size + 8191) / 8192));
  }
}

// A message is taken only once all of it is queued; one longer than the
// queue is written in parts while the reader makes room.
TEST(OutputQueue, HalfWrittenMessagesWaitAndLongOnesPassInParts) {
  OutputQueue queue(256);
  const Bytes m = sysEx(40);
  ASSERT_TRUE(queue.begin(m.size()));
  ASSERT_EQ(queue.write(std::span(m).first(20)), 20u);
  EXPECT_TRUE(periods(queue, 1024, 1)[0].empty());
  ASSERT_EQ(queue.write(std::span(m).subspan(20)), 20u);
  EXPECT_EQ(periods(queue, 1024), (std::vector<std::vector<Bytes>>{{m}}));

  const Bytes big = sysEx(5000);
  ASSERT_TRUE(queue.begin(big.size()));
  std::span<const std::uint8_t> rest(big);
  Bytes received;
  for (int round = 0; round < 1000 && received.size() < big.size(); ++round) {
    rest = rest.subspan(queue.write(rest));
    PeriodBuffer buffer(1024);
    queue.drainInto(buffer, buffer.maxEventSize());
    for (const Bytes& e : buffer.events) received.insert(received.end(), e.begin(), e.end());
  }
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(received, big);
  EXPECT_TRUE(queue.empty());
}

TEST(OutputQueue, RefusesAnEmptyMessageAndOneWhenFull) {
  OutputQueue queue(64);
  EXPECT_FALSE(queue.begin(0));
  ASSERT_TRUE(queue.begin(100));
  EXPECT_EQ(queue.write(sysEx(100)), 60u);
  EXPECT_FALSE(queue.begin(3));
}

}  // namespace
