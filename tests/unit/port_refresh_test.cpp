// Reading the port lists again on the in-memory service: ports that appear
// join where the system lists them, ports that vanish are dropped (closed
// when open), ports still there keep their handles and are never reopened,
// and every index (opening, the input hand-off) follows the new order.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "midi/devices.h"
#include "midi/memory_service.h"

namespace {

using midi::Bytes;
using midi::MemoryService;
using Names = std::vector<std::string>;

class PortRefreshTest : public ::testing::Test {
 protected:
  MemoryService service{MemoryService::ports("In", 3), MemoryService::ports("Out", 3)};
  midi::MidiInputs in{service};
  midi::MidiOutputs out{service};
  std::vector<std::pair<int, Bytes>> sysex;
  void SetUp() override {
    in.OnSysExData = [this](int i, const Bytes& m) { sysex.emplace_back(i, m); };
  }
  static void deliver() { QCoreApplication::processEvents(); }
};

TEST_F(PortRefreshTest, NothingChangesUntilTheListIsReadAgain) {
  service.addInput({"New", true}, 0);
  service.removeInput("In 2");
  EXPECT_EQ(in.Devices(), (Names{"In 0", "In 1", "In 2"}));
  service.refreshPorts();
  const auto change = in.Refresh();
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(in.Devices(), (Names{"New", "In 0", "In 1"}));
  EXPECT_EQ(change.from, (std::vector<int>{-1, 0, 1}));
  EXPECT_TRUE(change.closed.empty());

  // A second reading without changes changes nothing.
  service.refreshPorts();
  const auto again = in.Refresh();
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.from, (std::vector<int>{0, 1, 2}));
}

TEST_F(PortRefreshTest, NewPortsJoinAfterThePortsListedBeforeThem) {
  struct Case {
    int at;
    Names expected;
    std::vector<int> from;
  };
  for (const Case& c : {Case{0, {"New", "Out 0", "Out 1", "Out 2"}, {-1, 0, 1, 2}},
                        Case{2, {"Out 0", "Out 1", "New", "Out 2"}, {0, 1, -1, 2}},
                        Case{3, {"Out 0", "Out 1", "Out 2", "New"}, {0, 1, 2, -1}}}) {
    MemoryService s(MemoryService::ports("In", 1), MemoryService::ports("Out", 3));
    midi::MidiOutputs o(s);
    s.addOutput({"New", true}, c.at);
    s.refreshPorts();
    const auto change = o.Refresh();
    EXPECT_EQ(o.Devices(), c.expected) << c.at;
    EXPECT_EQ(change.from, c.from) << c.at;
  }
}

TEST_F(PortRefreshTest, OpenPortsStayOpenAndFollowTheirNewIndex) {
  in.Open(2);
  out.Open(1);
  out.Open(2);
  service.removeInput("In 0");
  service.removeOutput("Out 0");
  service.addOutput({"Synth", false}, 3);
  service.refreshPorts();
  in.Refresh();
  out.Refresh();
  EXPECT_EQ(in.Devices(), (Names{"In 1", "In 2"}));
  EXPECT_EQ(out.Devices(), (Names{"Out 1", "Out 2", "Synth"}));
  EXPECT_TRUE(in.isOpen(1));
  EXPECT_FALSE(in.isOpen(0));
  EXPECT_TRUE(out.isOpen(0));
  EXPECT_TRUE(out.isOpen(1));
  EXPECT_FALSE(out.isHardware(2));
  EXPECT_TRUE(out.isHardware(1));
  // Never closed or reopened.
  EXPECT_EQ(service.inputOpenCount(*service.inputIndex("In 2")), 1);
  EXPECT_EQ(service.inputCloseCount(*service.inputIndex("In 2")), 0);

  // Sends and input reach the same ports as before, under their new index.
  out.SendSysEx(0, std::string_view("F07FF7"));
  EXPECT_EQ(service.takeSent(), (std::vector<MemoryService::Sent>{{0, false, {0xF0, 0x7F, 0xF7}}}));
  service.inject(*service.inputIndex("In 2"), {0xF0, 0x01, 0xF7});
  deliver();
  EXPECT_EQ(sysex, (std::vector<std::pair<int, Bytes>>{{1, {0xF0, 0x01, 0xF7}}}));

  // Opening by the new index opens the port of that name.
  in.Open(0);
  EXPECT_TRUE(service.inputOpen("In 1"));
  EXPECT_FALSE(service.inputOpen("In 0"));
}

TEST_F(PortRefreshTest, AnOpenPortThatVanishesIsClosedAndWhatItSentStillArrives) {
  in.Open(0);
  in.Open(1);
  service.inject(0, {0xF0, 0x05, 0xF7});  // not delivered yet
  service.inject(1, {0xF0, 0x06, 0xF7});
  service.removeInput("In 0");
  service.refreshPorts();
  const auto change = in.Refresh();
  EXPECT_EQ(change.closed, Names{"In 0"});
  EXPECT_TRUE(change.error.empty());
  EXPECT_FALSE(service.inputOpen("In 0"));
  EXPECT_TRUE(service.inputOpen("In 1"));
  EXPECT_TRUE(in.isOpen(0));  // "In 1", now first
  deliver();
  // The vanished port's message comes without a port; the other one's under its new index.
  EXPECT_EQ(sysex, (std::vector<std::pair<int, Bytes>>{{-1, {0xF0, 0x05, 0xF7}}, {0, {0xF0, 0x06, 0xF7}}}));
}

TEST_F(PortRefreshTest, AFailedCloseOfAVanishedPortIsReportedAndThePortDroppedAllTheSame) {
  out.Open(2);
  service.failNext(MemoryService::Op::CloseOutput, -1, midi::kErrNotReady);
  service.removeOutput("Out 2");
  service.refreshPorts();
  const auto change = out.Refresh();
  EXPECT_EQ(change.closed, Names{"Out 2"});
  EXPECT_EQ(change.error, *midi::standardErrorText(midi::kErrNotReady));
  EXPECT_EQ(out.Devices(), (Names{"Out 0", "Out 1"}));
}

TEST_F(PortRefreshTest, APortThatComesBackIsANewClosedPort) {
  in.Open(1);
  service.removeInput("In 1");
  service.refreshPorts();
  in.Refresh();
  service.addInput({"In 1", true}, 1);
  service.refreshPorts();
  const auto change = in.Refresh();
  EXPECT_EQ(in.Devices(), (Names{"In 0", "In 1", "In 2"}));
  EXPECT_EQ(change.from, (std::vector<int>{0, -1, 1}));
  EXPECT_FALSE(in.isOpen(1));
  in.Open(1);
  service.inject(1, {0xF0, 0x09, 0xF7});
  deliver();
  EXPECT_EQ(sysex, (std::vector<std::pair<int, Bytes>>{{1, {0xF0, 0x09, 0xF7}}}));
}

}  // namespace
