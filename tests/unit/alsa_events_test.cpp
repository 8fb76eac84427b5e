// ALSA sequencer events to and from MIDI bytes, without a sequencer: SysEx
// whole in one event, split over several, and longer than 8192 bytes, as
// the input's assembler puts them together again.

#include <gtest/gtest.h>

#include "midi/alsa_events.h"
#include "midi/input_assembler.h"

namespace {

using midi::Bytes;

struct Recorder : midi::InputAssembler::Receiver {
  std::vector<std::uint32_t> shorts;
  std::vector<Bytes> sysex;
  void shortMessage(std::uint32_t packed) override { shorts.push_back(packed); }
  void sysExMessage(Bytes bytes) override { sysex.push_back(std::move(bytes)); }
};

Bytes sysEx(std::size_t size) {
  Bytes m(size);
  m.front() = 0xF0;
  m.back() = 0xF7;
  for (std::size_t i = 1; i + 1 < size; ++i) m[i] = static_cast<std::uint8_t>((i * 5) & 0x7F);
  return m;
}

class AlsaEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(snd_midi_event_new(16, &decoder), 0);
    snd_midi_event_no_status(decoder, 1);
  }
  void TearDown() override { snd_midi_event_free(decoder); }
  // Feeds an event's bytes to the assembler as the service's reader does.
  void receive(const snd_seq_event_t& ev) {
    std::uint8_t scratch[16];
    assembler.feed(midi::alsaEventBytes(decoder, ev, scratch), recorder);
  }
  // Sends `message` out as chunk events and takes them in again.
  void roundTrip(const Bytes& message) {
    for (auto chunk : midi::alsaSysExChunks(message)) receive(midi::alsaSysExEvent(chunk));
  }

  snd_midi_event_t* decoder = nullptr;
  midi::InputAssembler assembler;
  Recorder recorder;
};

TEST_F(AlsaEvents, ChunksAreConsecutiveAndNoneLongerThanTheLimit) {
  for (const std::size_t size : {1u, 16u, 256u, 257u, 20000u}) {
    SCOPED_TRACE(size);
    const Bytes m = sysEx(std::max<std::size_t>(size, 2));
    const auto chunks = midi::alsaSysExChunks(m);
    Bytes joined;
    for (auto c : chunks) {
      EXPECT_LE(c.size(), midi::kSysExChunk);
      joined.insert(joined.end(), c.begin(), c.end());
    }
    EXPECT_EQ(joined, m);
    EXPECT_EQ(chunks.size(), (m.size() + midi::kSysExChunk - 1) / midi::kSysExChunk);
  }
}

TEST_F(AlsaEvents, SysExWholeInOneEvent) {
  const Bytes m = sysEx(16);
  receive(midi::alsaSysExEvent(m));
  ASSERT_EQ(recorder.sysex.size(), 1u);
  EXPECT_EQ(recorder.sysex[0], m);
}

// A SysEx the sequencer delivers in chunks (the later ones without F0) is one
// message again, and a short message after it stays a short message.
TEST_F(AlsaEvents, SysExSplitOverEventsIsWholeAgain) {
  const Bytes m = sysEx(377);
  roundTrip(m);
  snd_seq_event_t cc;
  snd_seq_ev_clear(&cc);
  snd_seq_ev_set_controller(&cc, 0, 7, 10);
  receive(cc);
  ASSERT_EQ(recorder.sysex.size(), 1u);
  EXPECT_EQ(recorder.sysex[0], m);
  EXPECT_EQ(recorder.shorts, (std::vector<std::uint32_t>{0x0A07B0}));
}

TEST_F(AlsaEvents, SysExLongerThan8192BytesArrivesInOrder) {
  const Bytes m = sysEx(20000);
  roundTrip(m);
  ASSERT_EQ(recorder.sysex.size(), 3u);
  EXPECT_EQ(recorder.sysex[0].size(), 8192u);
  Bytes joined;
  for (const Bytes& piece : recorder.sysex) joined.insert(joined.end(), piece.begin(), piece.end());
  EXPECT_EQ(joined, m);
}

// Announcements and subscriptions carry no MIDI bytes; note events become
// their bytes, every one with its status (no running status).
TEST_F(AlsaEvents, OtherEvents) {
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  ev.type = SND_SEQ_EVENT_PORT_START;
  std::uint8_t scratch[16];
  EXPECT_TRUE(midi::alsaEventBytes(decoder, ev, scratch).empty());
  snd_seq_ev_set_noteon(&ev, 1, 60, 100);
  auto bytes = midi::alsaEventBytes(decoder, ev, scratch);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{0x91, 60, 100}));
  bytes = midi::alsaEventBytes(decoder, ev, scratch);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{0x91, 60, 100}));
}

}  // namespace
