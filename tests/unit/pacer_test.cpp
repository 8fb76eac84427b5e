#include "midi/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

using midi::Bytes;
using midi::Pacer;
using namespace std::chrono_literals;

// A parameter change: F0 00 20 32 dev 12 22 module side offset 01 value F7.
Bytes param(std::uint8_t module, std::uint8_t side, std::uint8_t offset, std::uint8_t value, std::uint8_t dev = 0) {
  return {0xF0, 0x00, 0x20, 0x32, dev, 0x12, 0x22, module, side, offset, 0x01, value, 0xF7};
}
Bytes cc(std::uint8_t status, std::uint8_t controller, std::uint8_t value) { return {status, controller, value}; }

struct Sent {
  Pacer::Clock::time_point at;
  int port;
  Bytes bytes;
};

class PacerTest : public ::testing::Test {
 protected:
  Pacer::Clock::time_point now{};
  Pacer pacer{[this] { return now; }};
  std::vector<Sent> sent;

  void push(int port, Bytes bytes) { pacer.push(port, {std::move(bytes), {}}); }
  void release() {
    pacer.releaseDue([this](int port, const Pacer::Message& m) { sent.push_back({now, port, m.bytes}); });
  }
  // Advances the clock to each moment a message is due and releases it,
  // the way the window's timer does, until nothing waits.
  void runToEnd() {
    release();
    while (auto due = pacer.nextDue()) {
      now += std::max<Pacer::Clock::duration>(*due, 1ns);
      release();
    }
  }
};

TEST_F(PacerTest, BurstLeavesAtOnceThenTheRestWaits) {
  // 19 messages of 13 bytes fit in the 256-byte allowance, the 20th does not.
  for (int i = 0; i < 25; ++i) push(0, param(1, 0, static_cast<std::uint8_t>(i), 5));
  release();
  EXPECT_EQ(sent.size(), 19u);
  EXPECT_EQ(pacer.waiting(0), 6u);
  // Credit 256 - 247 = 9 bytes: 4 bytes of cable time (1.28 ms) until the next.
  ASSERT_TRUE(pacer.nextDue());
  EXPECT_EQ(*pacer.nextDue(), 4 * 320us);
  now += 4 * 320us - 1ns;
  release();
  EXPECT_EQ(sent.size(), 19u);
  now += 1ns;
  release();
  EXPECT_EQ(sent.size(), 20u);
}

TEST_F(PacerTest, NeverExceedsTheCableRateOverAnyWindow) {
  // Mixed sizes on one port, nothing coalescing.
  for (int i = 0; i < 600; ++i) {
    if (i % 3 == 0)
      push(0, cc(0xB0, static_cast<std::uint8_t>(i % 120), 1)), push(0, {0xC0, 3});
    else
      push(0, param(static_cast<std::uint8_t>(i % 7), 0, static_cast<std::uint8_t>(i), 1));
  }
  runToEnd();
  ASSERT_EQ(pacer.waiting(), 0u);
  // Over every window [sent[a].at, sent[b].at] the bytes sent are at most
  // the burst allowance plus the cable's rate times the window.
  for (std::size_t a = 0; a < sent.size(); ++a) {
    std::int64_t bytes = 0;
    for (std::size_t b = a; b < sent.size(); ++b) {
      bytes += static_cast<std::int64_t>(sent[b].bytes.size());
      const auto window = std::chrono::duration_cast<std::chrono::nanoseconds>(sent[b].at - sent[a].at).count();
      ASSERT_LE(bytes * 320'000, Pacer::kBurstBytes * 320'000 + window) << a << ".." << b;
    }
  }
  // And the whole run takes no longer than the cable needs.
  std::int64_t total = 0;
  for (const Sent& s : sent) total += static_cast<std::int64_t>(s.bytes.size());
  const auto span = std::chrono::duration_cast<std::chrono::nanoseconds>(sent.back().at - sent.front().at).count();
  EXPECT_LE(span, (total - Pacer::kBurstBytes) * 320'000 + 1'000'000);
}

TEST_F(PacerTest, PortsArePacedSeparately) {
  for (int i = 0; i < 30; ++i) push(0, param(1, 0, static_cast<std::uint8_t>(i), 0));
  for (int i = 0; i < 30; ++i) push(2, param(1, 0, static_cast<std::uint8_t>(i), 0));
  release();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.port == 0; }), 19);
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.port == 2; }), 19);
}

TEST_F(PacerTest, CoalescesOnlyWaitingChangesToTheSameAddressOrController) {
  // Fill the allowance so everything below waits.
  for (int i = 0; i < 19; ++i) push(0, param(9, 0, static_cast<std::uint8_t>(i), 0));
  release();
  ASSERT_EQ(sent.size(), 19u);
  sent.clear();

  push(0, param(1, 0, 5, 10));       // A: replaced below
  push(0, cc(0xB0, 20, 1));          // B: replaced below
  push(0, param(1, 1, 5, 11));       // other side: kept
  push(0, param(1, 0, 6, 12));       // other offset: kept
  push(0, param(1, 0, 5, 10, 0x01)); // other device byte: kept
  push(0, cc(0xB1, 20, 2));          // other channel: kept
  push(0, cc(0xB0, 20, 99));         // B's newer value: B goes, this one waits last
  push(0, param(1, 0, 5, 77));       // A's newer value, likewise
  push(0, {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x10, 0xF7});  // a request: kept
  EXPECT_EQ(pacer.waiting(0), 7u);
  runToEnd();

  const std::vector<Bytes> expected = {param(1, 1, 5, 11),       param(1, 0, 6, 12), param(1, 0, 5, 10, 0x01),
                                       cc(0xB1, 20, 2),          cc(0xB0, 20, 99),   param(1, 0, 5, 77),
                                       {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x10, 0xF7}};
  ASSERT_EQ(sent.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(sent[i].bytes, expected[i]) << i;
}

TEST_F(PacerTest, ANewerValueNeverOvertakesAProgramChangeOrARequest) {
  // Flat's band changes wait behind a full allowance, then a preset recall
  // and a dump request, then edits of bands Flat had set.
  for (int i = 0; i < 19; ++i) push(0, param(9, 0, static_cast<std::uint8_t>(i), 0));
  release();
  sent.clear();
  for (std::uint8_t band = 3; band <= 6; ++band) push(0, param(0, 0, band, 30));
  push(0, {0xC0, 4});
  push(0, param(0, 0, 4, 10));
  push(0, param(0, 0, 4, 11));  // replaces the edit just before it, not Flat's
  push(0, {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x10, 0xF7});
  push(0, param(0, 0, 4, 12));
  push(0, cc(0xB0, 4, 1));
  push(0, {0x90, 60, 100});     // an unknown short message: also kept in its place
  push(0, cc(0xB0, 4, 2));
  runToEnd();

  const std::vector<Bytes> expected = {param(0, 0, 3, 30), param(0, 0, 4, 30), param(0, 0, 5, 30),
                                       param(0, 0, 6, 30), {0xC0, 4},          param(0, 0, 4, 11),
                                       {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x10, 0xF7},
                                       param(0, 0, 4, 12), cc(0xB0, 4, 1),     {0x90, 60, 100},
                                       cc(0xB0, 4, 2)};
  ASSERT_EQ(sent.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(sent[i].bytes, expected[i]) << i;
}

TEST_F(PacerTest, UnderABacklogPortsAreReleasedInTheOrderTheMessagesWerePushed) {
  // The editor sends each message to the highest port first.
  for (int i = 0; i < 40; ++i) {
    for (int port : {2, 1, 0}) push(port, param(1, 0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(port)));
  }
  runToEnd();
  ASSERT_EQ(sent.size(), 120u);
  for (std::size_t k = 0; k < sent.size(); ++k) {
    EXPECT_EQ(sent[k].port, 2 - static_cast<int>(k % 3)) << k;
    EXPECT_EQ(sent[k].bytes[9], k / 3) << k;
  }
}

TEST_F(PacerTest, ASentMessageIsNotReplaced) {
  push(0, param(1, 0, 5, 1));
  release();
  push(0, param(1, 0, 5, 2));
  release();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].bytes, param(1, 0, 5, 1));
  EXPECT_EQ(sent[1].bytes, param(1, 0, 5, 2));
}

TEST_F(PacerTest, BurstOfThousandChangesKeepsOrderAndEndsOnTheLastValues) {
  // A fast drag over 31 bands and controllers: 1000 changes as they come,
  // with time moving 1 ms between them and the pacer released meanwhile.
  std::vector<int> lastParam(31, -1), lastCc(31, -1);
  for (int i = 0; i < 1000; ++i) {
    const auto band = static_cast<std::uint8_t>((i * 7) % 31);
    const auto value = static_cast<std::uint8_t>(i / 8);  // grows with the drag
    if (i % 2 == 0) {
      push(0, param(2, 0, band, value));
      lastParam[band] = value;
    } else {
      push(0, cc(0xB0, band, value));
      lastCc[band] = value;
    }
    now += 1ms;
    release();
  }
  const auto drained = now;
  runToEnd();
  // Far fewer than 1000 went out, the tail took at most one queue's time.
  EXPECT_LT(sent.size(), 1000u);
  EXPECT_LE(now - drained, 62 * 13 * 320us + 1ms);

  // Every address and controller ends on its last value.
  std::vector<int> gotParam(31, -1), gotCc(31, -1);
  for (const Sent& s : sent) {
    if (s.bytes.size() == 13) gotParam[s.bytes[9]] = s.bytes[11];
    else gotCc[s.bytes[1]] = s.bytes[2];
  }
  EXPECT_EQ(gotParam, lastParam);
  EXPECT_EQ(gotCc, lastCc);

  // Order: per address and per controller the values go out in the order
  // they were made, never an older one after a newer one.
  std::vector<int> prevParam(31, -1), prevCc(31, -1);
  for (const Sent& s : sent) {
    const bool isParam = s.bytes.size() == 13;
    int& prev = isParam ? prevParam[s.bytes[9]] : prevCc[s.bytes[1]];
    const int value = isParam ? s.bytes[11] : s.bytes[2];
    EXPECT_GE(value, prev);
    prev = value;
  }
}

TEST_F(PacerTest, MessageLongerThanTheAllowanceWaitsForAFullCredit) {
  push(0, param(1, 0, 0, 0));
  release();
  Bytes dump(377, 0x00);
  dump.front() = 0xF0;
  dump.back() = 0xF7;
  push(0, dump);
  release();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(*pacer.nextDue(), 13 * 320us);
  now += 13 * 320us;
  release();
  ASSERT_EQ(sent.size(), 2u);
  // Then the port owes the cable the rest of the dump.
  push(0, param(1, 0, 1, 0));
  EXPECT_EQ(*pacer.nextDue(), (377 - 256 + 13) * 320us);
}

TEST_F(PacerTest, DropForgetsWaitingMessagesOfThatPortOnly) {
  for (int i = 0; i < 25; ++i) push(0, param(1, 0, static_cast<std::uint8_t>(i), 0));
  for (int i = 0; i < 25; ++i) push(1, param(1, 0, static_cast<std::uint8_t>(i), 0));
  release();
  pacer.drop(0);
  EXPECT_EQ(pacer.waiting(0), 0u);
  EXPECT_EQ(pacer.waiting(1), 6u);
  runToEnd();
  EXPECT_EQ(sent.size(), 19u + 25u);
}

TEST(CoalescingKey, OnlyParameterAndControlChangesHaveOne) {
  EXPECT_TRUE(midi::coalescingKey(param(1, 0, 2, 3)));
  EXPECT_TRUE(midi::coalescingKey(cc(0xB5, 7, 0)));
  EXPECT_FALSE(midi::coalescingKey({0xC0, 1}));
  EXPECT_FALSE(midi::coalescingKey({0x90, 60, 100}));
  EXPECT_FALSE(midi::coalescingKey({0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 0x01, 0x00}));  // cut short
  EXPECT_FALSE(midi::coalescingKey({}));
}

}  // namespace
