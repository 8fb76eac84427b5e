// The window's sending through the pacer: paced outputs take the MIDI
// cable's rate with a burst allowance, waiting changes to one address end
// on the last value, the log shows messages as they actually go, and
// unpaced outputs (the built-in virtual device) get everything at once.

#include <chrono>

#include <QCheckBox>
#include <QtTest>

#include "app/traffic_log.h"
#include "harness.h"
#include "midi/hex.h"
#include "protocol/sysex.h"
#include "widget_test.h"

namespace paced_sending_test {

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

std::string paramText(std::uint8_t offset, std::uint8_t value) {
  protocol::ParamChangeRecord change;
  change.module = 2;
    change.offset = offset;
  change.length = 1;
  change.value = value;
  return protocol::paramChangeText(0x00, change);
}

// A window whose outputs other than the virtual device are paced, on a
// clock the test moves.
struct Paced {
  Harness h;
  midi::Pacer::Clock::time_point now{};

  Paced() {
    h.f().setPacedPorts([](const QString& name) { return name != device::VirtualService::kPortName; });
    h.f().pacedOutput().setClock([this] { return now; });
    h.f().logging->setChecked(true);
  }
  // Time passes and the pacer's timer fires.
  void advance(midi::Pacer::Clock::duration d) {
    now += d;
    h.f().pacedOutput().releaseDue();
  }
};

}  // namespace

class PacedSendingTest : public QObject {
  Q_OBJECT
 private slots:
  void pacedOutputTakesTheCableRateAndLogsAsItSends();
  void waitingChangesEndOnTheLastValue();
  void unpacedOutputsGetEverythingAtOnce();
  void untickingAnOutputForgetsWhatWaitsForIt();
  void aFailedPacedSendIsReported();
};

void PacedSendingTest::pacedOutputTakesTheCableRateAndLogsAsItSends() {
  Paced p;
  p.h.tickOutput(0);  // the identify request: 8 bytes of the 256 allowed at once
  QCOMPARE(p.h.takeSent().size(), std::size_t(1));
  p.h.f().memLog->clear();

  for (int i = 0; i < 30; ++i) p.h.f().SendToOutputs(paramText(static_cast<std::uint8_t>(i), 1));
  // 19 changes of 13 bytes fit in the remaining 248 bytes.
  auto sent = p.h.takeSent();
  QCOMPARE(sent.size(), std::size_t(19));
  QCOMPARE(p.h.f().logLines().size(), 19);
  QCOMPARE(p.h.f().logLines().first(), QString::fromStdString(" --> Out 0 " + paramText(18, 1)));
  QVERIFY(p.h.f().pacedOutput().timer().isActive());
  QCOMPARE(p.h.f().pacedOutput().waiting(), std::size_t(11));

  // One change's cable time (13 bytes at 3125 a second) lets one more go.
  p.advance(13 * 320us);
  QCOMPARE(p.h.takeSent().size(), std::size_t(1));
  QCOMPARE(p.h.f().logLines().size(), 20);
  QVERIFY(p.h.f().pacedOutput().timer().isActive());
  QVERIFY(p.h.f().pacedOutput().timer().interval() >= 4);  // 4.16 ms, rounded up

  p.advance(1s);
  sent = p.h.takeSent();
  QCOMPARE(sent.size(), std::size_t(10));
  QCOMPARE(sent.back().bytes, midi::HexToStream(paramText(29, 1)));
  QCOMPARE(p.h.f().logLines().size(), 30);
  QCOMPARE(p.h.f().logLines().first(), QString::fromStdString(" --> Out 0 " + paramText(29, 1)));
  QVERIFY(!p.h.f().pacedOutput().timer().isActive());
}

void PacedSendingTest::waitingChangesEndOnTheLastValue() {
  Paced p;
  p.h.tickOutput(0);
  for (int i = 0; i < 19; ++i) p.h.f().SendToOutputs(paramText(static_cast<std::uint8_t>(100 + i), 0));
  p.h.takeSent();
  // A fast drag: parameter changes to one address and control changes for
  // one controller, 100 of each, while the allowance is used up.
  for (int v = 0; v < 100; ++v) {
    p.h.f().SendToOutputs(paramText(7, static_cast<std::uint8_t>(v)));
    p.h.f().sendShort(0, 0xB0, 40, static_cast<std::uint8_t>(v));
  }
  p.h.f().sendShort(0, 0xC0, 3, 0);  // a program change is never replaced
  QCOMPARE(p.h.f().pacedOutput().waiting(), std::size_t(3));
  p.advance(1s);
  const auto sent = p.h.takeSent();
  QCOMPARE(sent.size(), std::size_t(3));
  QCOMPARE(sent[0].bytes, midi::HexToStream(paramText(7, 99)));
  QCOMPARE(sent[1].bytes, (Bytes{0xB0, 40, 99}));
  QVERIFY(sent[1].isShort);
  QCOMPARE(sent[2].bytes, (Bytes{0xC0, 3}));
}

void PacedSendingTest::unpacedOutputsGetEverythingAtOnce() {
  {
    // Without a pacing rule nothing is paced.
    Harness h;
    h.tickOutput(1);
    h.takeSent();
    for (int i = 0; i < 40; ++i) h.f().SendToOutputs(paramText(static_cast<std::uint8_t>(i), 0));
    QCOMPARE(h.takeSent().size(), std::size_t(40));
    QCOMPARE(h.f().pacedOutput().waiting(), std::size_t(0));
  }
  // The built-in virtual device has no cable: all 40 reach it at once.
  Paced p;
  p.h.tickOutput(p.h.virtualOutput());
  p.h.f().memLog->clear();
  for (int i = 0; i < 40; ++i) p.h.f().SendToOutputs(paramText(static_cast<std::uint8_t>(i), 0));
  QCOMPARE(p.h.f().pacedOutput().waiting(), std::size_t(0));
  QCOMPARE(p.h.f().logLines().size(), 40);
  QVERIFY(p.h.f().logLines().first().startsWith(" --> DEQ2496 (built-in virtual device) "));
}

void PacedSendingTest::untickingAnOutputForgetsWhatWaitsForIt() {
  Paced p;
  p.h.tickOutput(0);
  p.h.tickOutput(2);
  for (int i = 0; i < 30; ++i) p.h.f().SendToOutputs(paramText(static_cast<std::uint8_t>(i), 0));
  p.h.takeSent();
  // Port 0 carried two identify requests, port 2 one.
  QCOMPARE(p.h.f().pacedOutput().waiting(), std::size_t(12 + 11));
  // Unticking searches again: the identify request queues behind port 2's 11.
  p.h.tickOutput(0, false);
  QCOMPARE(p.h.f().pacedOutput().waiting(), std::size_t(11 + 1));
  p.advance(1s);
  const auto sent = p.h.takeSent();
  QCOMPARE(sent.size(), std::size_t(12));
  QCOMPARE(sent.back().bytes, midi::HexToStream("F00020327f1201F7"));
  for (const Sent& s : sent) QCOMPARE(s.port, 2);
  QVERIFY(p.h.errors.isEmpty());
}

void PacedSendingTest::aFailedPacedSendIsReported() {
  Paced p;
  p.h.tickOutput(0);
  for (int i = 0; i < 20; ++i) p.h.f().SendToOutputs(paramText(static_cast<std::uint8_t>(i), 0));
  p.h.takeSent();
  QVERIFY(p.h.errors.isEmpty());
  p.h.memory->failNext(midi::MemoryService::Op::SendLong, 0, midi::kErrNotReady);
  p.h.expectError(QString::fromStdString(*midi::standardErrorText(midi::kErrNotReady)));
  p.advance(1s);
  QCOMPARE(p.h.errors.size(), 1);
  QVERIFY(!p.h.f().pacedOutput().timer().isActive());
}

}  // namespace paced_sending_test

QUORVANE_WIDGET_TEST(paced_sending_test, paced_sending_test::PacedSendingTest)
#include "paced_sending_test.moc"
