/*
 * Tests the MIDI input and output port lists against an in-memory service with three input and
 * three output ports, and tests the ALSA check for synthesizer port types. Each fixture test
 * builds the service first, then the input and output lists over it, and attaches a recorder to
 * the input handlers. `inject` plays the part of bytes arriving at an open input. The recorder
 * sees them only after `deliver` runs the Qt event loop, or after `drain` is called directly. The
 * tests check error texts and codes, how often the service is asked to open or close, ordering
 * across ports and threads, splitting of long SysEx, ring overflow counting and frame pacing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QCoreApplication>

#include "midi/devices.h"
#include "midi/memory_service.h"

namespace {

using midi::Bytes;
using midi::MemoryService;
using midi::MidiError;
using Op = MemoryService::Op;

// The texts a raised error carries.
std::string errorOf(const std::function<void()>& call) {
  // Only a MidiError is caught and its text returned; any other exception propagates out of the
  // test.
  try {
    call();
  } catch (const MidiError& e) {
    return e.what();
  }
  // An empty string means no MidiError was raised, which is why callers test `.empty()` or compare
  // against a known text.
  return "";
}

// Keeps every delivery in arrival order: SysEx with its port index, and short messages as {port,
// status, data1, data2}.
struct Deliveries {
  std::vector<std::pair<int, Bytes>> sysex;
  std::vector<std::array<int, 4>> shorts;
  void attach(midi::MidiInputs& in) {
    // Replaces whatever handler was set before; tests that set OnSysExData themselves afterwards
    // override this recorder.
    in.OnSysExData = [this](int i, const Bytes& m) { sysex.emplace_back(i, m); };
    in.OnMidiData = [this](int i, std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
      shorts.push_back({i, s, d1, d2});
    };
  }
};

// Members are built in declaration order, so `service` exists before `in` and `out`, which take it
// in their constructors.
class MidiDevicesTest : public ::testing::Test {
 protected:
  // `ports("In", 3)` yields the names "In 0" to "In 2", as ListsThePortNames checks.
  MemoryService service{MemoryService::ports("In", 3), MemoryService::ports("Out", 3)};
  midi::MidiInputs in{service};
  midi::MidiOutputs out{service};
  Deliveries got;
  void SetUp() override { got.attach(in); }
  // Runs the pending Qt events once; handlers are called from here, not from `inject`.
  static void deliver() { QCoreApplication::processEvents(); }
};

TEST_F(MidiDevicesTest, ListsThePortNames) {
  EXPECT_EQ(in.Devices(), (std::vector<std::string>{"In 0", "In 1", "In 2"}));
  EXPECT_EQ(out.Devices(), (std::vector<std::string>{"Out 0", "Out 1", "Out 2"}));
}

// Both -1 and 3 (the port count) are rejected, so the valid indexes are 0 to 2, and each check
// names its list in the text.
TEST_F(MidiDevicesTest, IndexOutOfBoundsNamesTheListAndTheIndex) {
  EXPECT_EQ(errorOf([&] { in.Open(-1); }), "TMidiInput: Device index out of bounds! (-1)");
  EXPECT_EQ(errorOf([&] { in.Close(3); }), "TMidiInput: Device index out of bounds! (3)");
  EXPECT_EQ(errorOf([&] { out.Open(7); }), "TMidiOutput: Device index out of bounds! (7)");
  EXPECT_EQ(errorOf([&] { out.Send(3, 0x90, 1, 2); }), "TMidiOutput: Device index out of bounds! (3)");
  EXPECT_EQ(errorOf([&] { out.SendSysEx(-1, std::string_view("F0F7")); }),
            "TMidiOutput: Device index out of bounds! (-1)");
}

// A second Open of an open port and a Close of a closed one never reach the service, as the open
// and close counts show.
TEST_F(MidiDevicesTest, OpeningTwiceOpensOnceAndClosingAClosedPortDoesNothing) {
  in.Open(1);
  in.Open(1);
  EXPECT_EQ(service.inputOpenCount(1), 1);
  EXPECT_TRUE(in.isOpen(1));
  in.Close(0);  // never opened
  EXPECT_EQ(service.inputCloseCount(0), 0);
  in.Close(1);
  in.Close(1);
  EXPECT_EQ(service.inputCloseCount(1), 1);

  out.Open(2);
  out.Open(2);
  EXPECT_TRUE(service.outputOpen(2));
  out.Close(2);
  // Closing an output that is not open is no error.
  EXPECT_NO_THROW(out.Close(2));
  EXPECT_NO_THROW(out.Close(0));
  EXPECT_FALSE(service.outputOpen(2));
}

// A known code raises its standard text, and a code registered with setErrorText raises that text.
// Either way the port stays closed and lastResult keeps the code.
TEST_F(MidiDevicesTest, ServiceErrorsRaiseTheirTextAndLeaveThePortClosed) {
  service.failNext(Op::OpenInput, 0, midi::kErrAllocated);
  EXPECT_EQ(errorOf([&] { in.Open(0); }), *midi::standardErrorText(midi::kErrAllocated));
  EXPECT_FALSE(in.isOpen(0));
  EXPECT_EQ(in.lastResult(), midi::kErrAllocated);

  service.setErrorText(500, "The interface was unplugged.");
  service.failNext(Op::OpenOutput, 1, 500);
  EXPECT_EQ(errorOf([&] { out.Open(1); }), "The interface was unplugged.");
  EXPECT_FALSE(out.isOpen(1));
}

TEST_F(MidiDevicesTest, ACodeWithoutTextIsOnlyRecorded) {
  // Code 999 has no text, so Open returns normally and only lastResult and isOpen show the
  // failure.
  service.failNext(Op::OpenOutput, 0, 999);
  EXPECT_NO_THROW(out.Open(0));
  EXPECT_EQ(out.lastResult(), 999u);
  EXPECT_FALSE(out.isOpen(0));
}

// The failed close leaves the port open, so a second Close is still needed and does close it.
TEST_F(MidiDevicesTest, AFailedCloseKeepsThePortOpen) {
  in.Open(2);
  service.failNext(Op::CloseInput, 2, midi::kErrNotReady);
  EXPECT_FALSE(errorOf([&] { in.Close(2); }).empty());
  EXPECT_TRUE(in.isOpen(2));
  in.Close(2);
  EXPECT_FALSE(in.isOpen(2));
}

// Send opens a closed port itself, while SendSysEx to closed port 0 raises the invalid-handle text
// and leaves it closed. In `sent()`, `true` marks short messages and `false` long ones. The
// program change goes out as two bytes.
TEST_F(MidiDevicesTest, ShortSendOpensThePortLongSendDoesNot) {
  out.Send(1, 0xB3, 0x07, 0x0A);
  EXPECT_TRUE(out.isOpen(1));
  out.Send(1, 0xC0, 0x05, 0x00);  // a program change carries one data byte
  EXPECT_EQ(errorOf([&] { out.SendSysEx(0, std::string_view("F07EF7")); }),
            *midi::standardErrorText(midi::kErrInvalidHandle));
  EXPECT_FALSE(out.isOpen(0));
  // SysEx hex text may be lower case and spaced.
  out.SendSysEx(1, std::string_view("f0 00 20 32 7f 12 01 f7"));
  EXPECT_EQ(service.sent(), (std::vector<MemoryService::Sent>{
                                {1, true, {0xB3, 0x07, 0x0A}},
                                {1, true, {0xC0, 0x05}},
                                {1, false, {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x01, 0xF7}},
                            }));
}

TEST_F(MidiDevicesTest, MessagesReachTheHandlersOnlyThroughTheEventLoop) {
  in.Open(0);
  // One buffer holding a SysEx followed by a control change comes out as an 8-byte SysEx and one
  // short message.
  service.inject(0, {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x02, 0xF7, 0xB0, 0x07, 0x0A});
  EXPECT_TRUE(got.sysex.empty());
  deliver();
  ASSERT_EQ(got.sysex.size(), 1u);
  EXPECT_EQ(got.sysex[0].first, 0);
  EXPECT_EQ(got.sysex[0].second.size(), 8u);
  EXPECT_EQ(got.shorts, (std::vector<std::array<int, 4>>{{0, 0xB0, 0x07, 0x0A}}));
}

TEST_F(MidiDevicesTest, MessagesFromAnotherThreadArriveInOrder) {
  in.Open(0);
  in.Open(2);
  std::thread sender([&] {
    for (int k = 0; k < 200; ++k) {
      // Even k goes to port 0 and odd k to port 2. k is split into 7-bit bytes, e.g. k=130 becomes
      // 1 and 2, and 1*128+2 = 130.
      service.inject(k % 2 == 0 ? 0 : 2,
                     {0xF0, 0x00, static_cast<std::uint8_t>(k >> 7), static_cast<std::uint8_t>(k & 0x7F), 0xF7});
    }
  });
  sender.join();
  deliver();
  ASSERT_EQ(got.sysex.size(), 200u);
  for (int k = 0; k < 200; ++k) {
    const auto& [port, message] = got.sysex[static_cast<std::size_t>(k)];
    EXPECT_EQ(port, k % 2 == 0 ? 0 : 2);
    EXPECT_EQ(message[2] * 128 + message[3], k);
  }
}

// With frame pacing a steady stream (meters, 220 a second: about four a
// frame) wakes the UI thread once, not once a message: after a drain,
// deliveries wait for the frame's end, driven here by the test (the frame
// is set so long that only the test ends it). Nothing is merged or lost,
// and after a quiet frame the next message wakes the UI thread at once.
TEST_F(MidiDevicesTest, FramePacingWakesTheUiThreadOncePerFrameAndKeepsEveryMessage) {
  // One hour, so no frame ends on its own; only `frameElapsed` ends one.
  in.setFramePacing(60 * 60 * 1000);
  in.Open(0);
  int drains = 0;
  in.OnDrained = [&] { ++drains; };
  auto numbered = [](int k) {
    return Bytes{0xF0, 0x00, static_cast<std::uint8_t>(k >> 7), static_cast<std::uint8_t>(k & 0x7F), 0xF7};
  };
  int sent = 0;
  service.inject(0, numbered(sent++));
  deliver();
  ASSERT_EQ(got.sysex.size(), 1u);
  // The first message after opening wakes the UI thread at once.
  EXPECT_EQ(in.wakeUps(), 1u);
  for (int frame = 0; frame < 12; ++frame) {
    std::thread stream([&] {
      for (int k = 0; k < 4; ++k) service.inject(0, numbered(sent + k));
    });
    stream.join();
    sent += 4;
    deliver();
    // The four new messages are held until the frame ends.
    EXPECT_EQ(got.sysex.size(), static_cast<std::size_t>(sent - 4)) << "nothing before the frame's end";
    in.frameElapsed();
    EXPECT_EQ(got.sysex.size(), static_cast<std::size_t>(sent));
  }
  EXPECT_EQ(in.wakeUps(), 1u);
  // 13 drains = the first delivery plus one per frame for 12 frames, while wakeUps stays 1.
  EXPECT_EQ(drains, 13);
  // A frame with nothing in it lifts the hold: the next message is taken at once.
  in.frameElapsed();
  service.inject(0, numbered(sent++));
  deliver();
  EXPECT_EQ(got.sysex.size(), static_cast<std::size_t>(sent));
  // The quiet frame lifted the hold, so this message caused a second wake-up.
  EXPECT_EQ(in.wakeUps(), 2u);
  for (int k = 0; k < sent; ++k) {
    const Bytes& m = got.sysex[static_cast<std::size_t>(k)].second;
    EXPECT_EQ(m[2] * 128 + m[3], k);
  }
}

TEST_F(MidiDevicesTest, LongMessagesArriveIn8192BytePieces) {
  in.Open(1);
  Bytes m(10000, 0x33);
  m.front() = 0xF0;
  m.back() = 0xF7;
  service.inject(1, m);
  deliver();
  // 10000 bytes arrive as 8192 + 1808.
  ASSERT_EQ(got.sysex.size(), 2u);
  EXPECT_EQ(got.sysex[0].second.size(), 8192u);
  EXPECT_EQ(got.sysex[1].second.size(), 1808u);
}

TEST_F(MidiDevicesTest, ClosingHandsOutAnUnfinishedMessageAndNothingForAnEmptyBuffer) {
  in.Open(0);
  in.Open(1);
  service.inject(0, {0xF0, 0x00, 0x20});
  // Closing port 0 hands out its unfinished 3-byte SysEx without F7; port 1 had nothing buffered
  // and delivers nothing.
  in.Close(0);
  in.Close(1);
  deliver();
  ASSERT_EQ(got.sysex.size(), 1u);
  EXPECT_EQ(got.sysex[0], (std::pair<int, Bytes>{0, {0xF0, 0x00, 0x20}}));
  service.inject(0, {0xF0, 0xF7});  // closed: nothing comes in
  deliver();
  EXPECT_EQ(got.sysex.size(), 1u);
}

// CloseAll asks the service to close only open ports, so port 1 and the second CloseAll add no
// close calls.
TEST_F(MidiDevicesTest, CloseAllClosesOnlyWhatIsOpen) {
  in.Open(0);
  in.Open(2);
  in.CloseAll();
  EXPECT_EQ(service.inputCloseCount(0), 1);
  EXPECT_EQ(service.inputCloseCount(1), 0);
  EXPECT_EQ(service.inputCloseCount(2), 1);
  in.CloseAll();
  EXPECT_EQ(service.inputCloseCount(0), 1);
}

TEST_F(MidiDevicesTest, AHandlerThatRaisesIsReportedNotPropagated) {
  std::vector<std::string> errors;
  in.OnError = [&](const std::string& text) { errors.push_back(text); };
  // A handler that throws has its text passed to OnError, and deliver itself does not throw.
  in.OnSysExData = [](int, const Bytes&) { throw MidiError("handler failed"); };
  in.Open(0);
  service.inject(0, {0xF0, 0xF7});
  EXPECT_NO_THROW(deliver());
  EXPECT_EQ(errors, std::vector<std::string>{"handler failed"});
}

// A SysEx numbered k, `size` bytes long: F0, k in three 7-bit bytes, fill
// bytes derived from k, F7.
Bytes numbered(int k, std::size_t size) {
  // The fill byte k % 0x70 is at most 0x6F, below 0x80, so it can never be read as a status byte
  // or as F0 or F7.
  Bytes m(size, static_cast<std::uint8_t>(k % 0x70));
  m[0] = 0xF0;
  // Three 7-bit bytes carry k up to 2^21 - 1; e.g. 1999 becomes 0, 15, 79, since 15*128 + 79 =
  // 1999.
  m[1] = static_cast<std::uint8_t>((k >> 14) & 0x7F);
  m[2] = static_cast<std::uint8_t>((k >> 7) & 0x7F);
  m[3] = static_cast<std::uint8_t>(k & 0x7F);
  m.back() = 0xF7;
  return m;
}
// Inverse of numbered: rebuilds k from bytes 1 to 3.
int numberOf(const Bytes& m) { return (m[1] << 14) | (m[2] << 7) | m[3]; }

TEST_F(MidiDevicesTest, AFloodBeyondTheRingIsDeliveredInOrderAndTheRestCountedAndReported) {
  std::vector<std::string> errors;
  in.OnError = [&](const std::string& text) { errors.push_back(text); };
  in.Open(1);
  constexpr int kMessages = 2000;
  constexpr std::size_t kSize = 100;
  // 2000 * 100 = 200000 bytes, more than twice the ring, so with no reads during sending an
  // overflow is certain.
  static_assert(kMessages * kSize > 2 * midi::InputRing::kDefaultCapacity);
  // The UI thread does not look while the other thread sends.
  std::thread sender([&] {
    for (int k = 0; k < kMessages; ++k) service.inject(1, numbered(k, kSize));
  });
  sender.join();
  deliver();

  // Whole messages from the first on, in order; the one the ring was full
  // in comes as the piece that fitted.
  ASSERT_GT(got.sysex.size(), 100u);
  ASSERT_LT(got.sysex.size(), std::size_t{kMessages});
  std::size_t delivered = 0;
  for (std::size_t k = 0; k < got.sysex.size(); ++k) {
    const Bytes& m = got.sysex[k].second;
    delivered += m.size();
    EXPECT_EQ(got.sysex[k].first, 1);
    // Message k sits at position k, so none is skipped before the point where the ring filled.
    EXPECT_EQ(numberOf(m), static_cast<int>(k));
    if (k + 1 < got.sysex.size()) {
      // The last delivered message is not compared whole, as it may be the piece that fitted.
      EXPECT_EQ(m, numbered(static_cast<int>(k), kSize));
    }
  }
  // Nothing vanished without a count.
  EXPECT_EQ(delivered + in.lostBytes(), kMessages * kSize);
  EXPECT_GE(in.overflows(), 1);
  // One OnError report for each counted overflow.
  ASSERT_EQ(errors.size(), static_cast<std::size_t>(in.overflows()));
  EXPECT_EQ(errors[0].rfind("In 1: MIDI input overflow, ", 0), 0u) << errors[0];

  // Once read, the ring takes messages again.
  got.sysex.clear();
  // After the flood is read, a 20-byte message passes through unchanged.
  service.inject(1, numbered(7, 20));
  deliver();
  ASSERT_EQ(got.sysex.size(), 1u);
  EXPECT_EQ(got.sysex[0].second, numbered(7, 20));
}

TEST_F(MidiDevicesTest, AFloodReadWhileItComesLosesNothingUncounted) {
  std::vector<std::string> errors;
  in.OnError = [&](const std::string& text) { errors.push_back(text); };
  in.Open(0);
  in.Open(2);
  constexpr int kMessages = 20000;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    for (int k = 0; k < kMessages; ++k) service.inject(k % 3 == 0 ? 2 : 0, numbered(k, 40));
    done = true;
  });
  while (!done) in.drain();
  sender.join();
  in.drain();

  std::size_t delivered = 0;
  int last = -1;
  for (const auto& [port, m] : got.sysex) {
    delivered += m.size();
    const int k = numberOf(m);
    // Numbers only grow, across both ports together, and each message keeps the port it was sent
    // on (k % 3 == 0 gives port 2).
    EXPECT_GT(k, last);
    EXPECT_EQ(port, k % 3 == 0 ? 2 : 0);
    last = k;
  }
  EXPECT_EQ(delivered + in.lostBytes(), kMessages * 40u);
  EXPECT_EQ(errors.size(), static_cast<std::size_t>(in.overflows()));
  // Only when nothing was lost must all 20000 messages have arrived.
  if (in.lostBytes() == 0) {
    EXPECT_EQ(got.sysex.size(), std::size_t{kMessages});
  }
}

TEST_F(MidiDevicesTest, AMessageLargerThanTheRingComesInPiecesAndTheRestIsCounted) {
  std::vector<std::string> errors;
  in.OnError = [&](const std::string& text) { errors.push_back(text); };
  in.Open(0);
  Bytes m(100000, 0x22);
  m.front() = 0xF0;
  m.back() = 0xF7;
  service.inject(0, m);
  deliver();
  ASSERT_GT(got.sysex.size(), 1u);
  std::size_t delivered = 0;
  for (std::size_t k = 0; k < got.sysex.size(); ++k) {
    const Bytes& piece = got.sysex[k].second;
    if (k + 1 < got.sysex.size()) {
      EXPECT_EQ(piece.size(), midi::InputAssembler::kSysExBufferSize);
    }
    // Every byte except the first piece's F0 is 0x22, so the closing F7 is among the lost bytes.
    EXPECT_EQ(Bytes(piece.begin() + (k == 0), piece.end()), Bytes(piece.size() - (k == 0), 0x22));
    delivered += piece.size();
  }
  EXPECT_EQ(got.sysex[0].second.front(), 0xF0);
  // More than half the ring's capacity must still get through before the loss.
  EXPECT_GT(delivered, midi::InputRing::kDefaultCapacity / 2);
  EXPECT_EQ(delivered + in.lostBytes(), m.size());
  EXPECT_EQ(in.overflows(), 1);
  // A single overflow report, which gives the port name and the exact count of lost bytes.
  EXPECT_EQ(errors, std::vector<std::string>{"In 0: MIDI input overflow, " + std::to_string(in.lostBytes()) +
                                             " bytes lost"});
}

TEST(MidiInputLifetime, DestroyingTheListClosesItsInputsAndDropsPendingDeliveries) {
  MemoryService service{MemoryService::ports("In", 2), {}};
  int delivered = 0;
  {
    midi::MidiInputs in(service);
    in.OnSysExData = [&](int, const Bytes&) { ++delivered; };
    in.Open(1);
    // Delivery of this message is still pending when `in` is destroyed at the closing brace.
    service.inject(1, {0xF0, 0xF7});
  }
  EXPECT_FALSE(service.inputOpen(1));
  QCoreApplication::processEvents();
  // The event processed after destruction calls no handler.
  EXPECT_EQ(delivered, 0);
}

}  // namespace

#include <alsa/asoundlib.h>

#include "midi/rtmidi_service.h"

namespace {

// Each true case carries SND_SEQ_PORT_TYPE_SYNTHESIZER or SND_SEQ_PORT_TYPE_SYNTH, and each false
// case carries neither.
TEST(AlsaPortTypes, SynthesizersCannotBeOutputs) {
  // FluidSynth, TiMidity and a sound card's synthesizer.
  EXPECT_TRUE(midi::isAlsaSynthPortType(SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTHESIZER |
                                        SND_SEQ_PORT_TYPE_APPLICATION));
  EXPECT_TRUE(midi::isAlsaSynthPortType(SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_MIDI_GM |
                                        SND_SEQ_PORT_TYPE_SYNTH));
  EXPECT_TRUE(midi::isAlsaSynthPortType(SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_SYNTH));
  // A USB interface, Midi Through, an application's virtual port.
  EXPECT_FALSE(midi::isAlsaSynthPortType(SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE |
                                         SND_SEQ_PORT_TYPE_PORT));
  EXPECT_FALSE(midi::isAlsaSynthPortType(SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE));
  EXPECT_FALSE(midi::isAlsaSynthPortType(SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION));
}

}  // namespace
