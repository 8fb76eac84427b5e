// The main window's frame and connection life cycle: start state, port
// ticks, the identify handshake, the data request, the traffic log, the
// echo guards and the dispatch of incoming messages.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include "harness.h"
#include "midi/hex.h"
#include "app/traffic_log.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/rta_page.h"
#include "protocol/parameter_map.h"
#include "widget_test.h"

namespace connection_flow_test {

using namespace testing_support;
using midi::HexToStream;

namespace {

// Every ticked output must receive exactly these bytes, so tests compare whole Sent entries
// against this value.
const Bytes kIdentifyRequest = HexToStream("F00020327f1201F7");

// Lets tests write a message inline as a brace list of bytes.
Bytes message(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }

}  // namespace

class ConnectionFlowTest : public QObject {
  Q_OBJECT
 private slots:
  void startsWithItsDesignState();
  void infoGivesWayToMidiSettingsAfterFiveSeconds();
  void synthesizerOutputsCannotBeTicked();
  void tickingPortsSendsTheIdentifyRequestToTickedOutputs();
  void identifyReplyShowsTheDeviceAndAsksForTheDump();
  void identifyReplyKeepsLabelsOfUntickedPorts();
  void portsAreServedHighestIndexFirstAndLoggedNewestOnTop();
  void incomingMessagesAreLoggedAndDispatched();
  void foreignMessagesAreLoggedButNeitherDispatchedNorTakenAsDeviceByte();
  void meterMessagesStartNoGuards();
  void onlyTheNewestMetersOfABatchAreApplied();
  void presetCollectionTakesEveryMessage();
  void parameterChangesWaitForTheReceiveGuard();
  void shortMessagesAreFilteredAndLogged();
  void aFailingOutputDoesNotStopTheOthers();
  void aPortThatFailsToOpenIsUntickedAgain();
  void untickingAnOutputThatIsNotOpenIsNoError();
  void findsTheBuiltInVirtualDeviceAndReadsItsDump();
  void closingTheWindowClosesEachInputOnce();
  void logAndCompareViewsFollowTheirBoxes();
  void logKeepsAReaderOnTheLinesBeingRead();
};

void ConnectionFlowTest::startsWithItsDesignState() {
  Harness h;
  auto& f = h.f();
  f.show();
  // The window title and the application title differ: the process-wide application title starts
  // as "Quorvane", and an identify reply later replaces it.
  QCOMPARE(f.windowTitle(), QString("Tarvels Quorvane Controll 1.8B"));
  QCOMPARE(app::MainWindow::applicationTitle(), QString("Quorvane"));
  // The pages and the strip keep 794 x 575; the window grows by the menu bar
  // above them and the status bar below.
  QCOMPARE(f.centralWidget()->size(), QSize(794, 575));
  // The pages keep 794 x 575. The window is taller by the menu bar above and the status bar below,
  // and the central widget starts right under the menu bar.
  QCOMPARE(f.size(), QSize(794, 575 + f.menuBar()->height() + f.statusBar()->height()));
  QCOMPARE(f.centralWidget()->y(), f.menuBar()->height());
  QCOMPARE(f.pageTabs->currentIndex(), int(app::kPageInfo));

  struct Tab {
    const char* name;
    const char* caption;
    bool shown;
    bool enabled;
  };
  // The twenty tabs in index order, each with its object name, caption and flags. "RTA && Meter"
  // is written with a double ampersand because Qt takes a single one as a mnemonic marker; a
  // hidden tab can still be enabled, as FBD is.
  const Tab tabs[] = {{"GEQ", "GEQ", true, true},        {"PEQ", "PEQ", true, true},
                      {"DEQ", "DEQ", true, true},        {"FBD", "FBD", false, true},
                      {"WIDTH", "WIDTH", false, true},   {"DYN", "DYN", false, true},
                      {"UTIL", "UTIL", false, true},     {"IO", "IO | Util", true, true},
                      {"Delay", "DELAY", true, true},    {"BYPASS", "BYPASS", true, true},
                      {"RTA", "RTA && Meter", true, true}, {"lockmodule", "Compare", false, false},
                      {"MEMORY", "Memory ", true, true}, {"METER", "METER", false, true},
                      {"scrndmp", "ScreenDump", true, true}, {"Midisettings", "Midisettings", true, true},
                      {"info", "Info", true, true},      {"TabSheet1", "modules", false, false},
                      {"TabSheet2", "TabSheet2", false, true}, {"TabSheet3", "links", true, true}};
  QCOMPARE(f.pageTabs->count(), 20);
  for (int i = 0; i < 20; ++i) {
    QCOMPARE(f.pageTabs->widget(i)->objectName(), QString(tabs[i].name));
    QCOMPARE(f.pageTabs->tabText(i), QString(tabs[i].caption));
    QCOMPARE(f.pageTabs->isTabVisible(i), tabs[i].shown);
    QCOMPARE(f.pageTabs->isTabEnabled(i), tabs[i].enabled);
  }

  QCOMPARE(f.clone->text(), QString("Get Values From DEQ2496"));
  QCOMPARE(f.presetname->text(), QString("Empty"));
  QCOMPARE(f.showPresetBox->currentText(), QString("No Memories"));
  QCOMPARE(f.loadPresetBox->currentText(), QString("No Memories"));
  QCOMPARE(f.sideShown->title(), QString("show"));
  QCOMPARE(f.sideShown->ItemIndex(), 0);
  QCOMPARE(f.inputInUse->text(), QString("No Midi Input Selected"));
  QCOMPARE(f.outputInUse->text(), QString("No Midi Output Selected"));
  QCOMPARE(f.deviceStatus->text(), QString("No Device Found "));
  QVERIFY(!f.logging->isChecked());
  QVERIFY(f.memLog->isHidden());
  QVERIFY(f.dumpCompareText->isHidden());
  QCOMPARE(f.dumpCompareText->toPlainText(), QString("Memo1"));
  QVERIFY(!f.infoText->toPlainText().isEmpty());

  // Traffic guards: incoming data and outgoing control changes blocked for the first second.
  QVERIFY(f.CCin().isRunning());
  // At start CCin (1000 ms) and ccout are already running and Sysexin (100 ms) is idle. The
  // info-page timer runs, while waitclone (10 ms) and the preset timer (150 ms) wait for their
  // triggers.
  QVERIFY(f.ccout().isRunning());
  QVERIFY(!f.Sysexin().isRunning());
  QVERIFY(f.infoPageTimer().isRunning());
  QVERIFY(!f.waitclone().isRunning());
  QVERIFY(!f.presetTimer().isRunning());
  QCOMPARE(f.Sysexin().interval(), 100);
  QCOMPARE(f.CCin().interval(), 1000);
  QCOMPARE(f.waitclone().interval(), 10);
  QCOMPARE(f.presetTimer().interval(), 150);

  auto& geq = f.geqPage();
  QVERIFY(!geq.ccReceive->isChecked());
  QVERIFY(!geq.CCSend->isChecked());
  QVERIFY(geq.sysExReceive->isChecked());
  QVERIFY(geq.SESend->isChecked());
  QVERIFY(!geq.Channel1->isVisible());
  QVERIFY(!geq.receiveGeq->isVisible());
  QVERIFY(!geq.receiveGeq->isEnabled());
  QVERIFY(geq.stereolink->Checked());
  QVERIFY(geq.trueResponse->Checked());
  // Device id, channel and preset gathering all start at 0, before any identify reply.
  const auto state = f.RemoteState();
  QCOMPARE(int(state.DeviceId), 0);
  QCOMPARE(int(state.Channel), 0);
  QCOMPARE(int(state.GatheringPresets), 0);
}

void ConnectionFlowTest::infoGivesWayToMidiSettingsAfterFiveSeconds() {
  {
    Harness h;
    h.f().show();
    // When the info timer runs out while the Info page is still showing, the window switches to
    // Midisettings and the timer stops.
    h.f().infoPageTimer().elapse();
    QCOMPARE(h.f().pageTabs->currentIndex(), int(app::kPageMidiSettings));
    QVERIFY(!h.f().infoPageTimer().isRunning());
  }
  {
    Harness h;
    h.f().show();
    h.f().pageTabs->setCurrentIndex(app::kPageGeq);  // the user chose a page
    h.f().infoPageTimer().elapse();
    // If the user has already picked a page, the timer leaves it alone.
    QCOMPARE(h.f().pageTabs->currentIndex(), int(app::kPageGeq));
  }
}

void ConnectionFlowTest::synthesizerOutputsCannotBeTicked() {
  Harness h(1, {{"Interface", true}, {"FluidSynth", false}});
  // A port listed with false (here FluidSynth) shows but is neither enabled nor checkable. A port
  // listed with true stays checkable.
  QListWidgetItem* synth = h.f().lbxOutputDevices->item(1);
  QCOMPARE(synth->text(), QString("FluidSynth"));
  QVERIFY(!(synth->flags() & Qt::ItemIsEnabled));
  QVERIFY(!(synth->flags() & Qt::ItemIsUserCheckable));
  QVERIFY(h.f().lbxOutputDevices->item(0)->flags() & Qt::ItemIsUserCheckable);
  // The built-in virtual device is listed last and can be ticked.
  QCOMPARE(h.f().lbxOutputDevices->item(2)->text(), QString(device::VirtualService::kPortName));
  // The built-in virtual device comes after the listed ports, at index 2 here.
  QVERIFY(h.f().lbxOutputDevices->item(2)->flags() & Qt::ItemIsUserCheckable);
}

void ConnectionFlowTest::tickingPortsSendsTheIdentifyRequestToTickedOutputs() {
  Harness h;
  h.tickInput(0);
  // Ticking an input opens it and makes it the input in use. No output is ticked yet, so nothing
  // goes out.
  QVERIFY(h.memory->inputOpen(0));
  QCOMPARE(int(h.f().RemoteState().InIndex), 0);
  QVERIFY(h.takeSent().empty());  // no output ticked: nothing goes out

  h.tickOutput(1);
  QCOMPARE(int(h.f().RemoteState().OutIndex), 1);
  // The first ticked output opens and at once gets the identify request.
  QCOMPARE(h.takeSent(), (std::vector<Sent>{{1, false, kIdentifyRequest}}));

  h.tickInput(2);
  h.tickInput(0);  // already ticked: no change, no handler
  QCOMPARE(int(h.f().RemoteState().InIndex), 2);
  // Ticking input 2 resent the request to output 1. Ticking the already ticked input 0 changed
  // nothing and sent nothing.
  QCOMPARE(h.takeSent().size(), std::size_t(1));
  h.tickInput(0, false);
  h.tickInput(0, true);
  QCOMPARE(int(h.f().RemoteState().InIndex), 0);
  h.tickInput(0, false);
  // InIndex follows the most recent tick, and an untick sets it to 255 even though input 2 is
  // still open.
  QCOMPARE(int(h.f().RemoteState().InIndex), 255);
  QVERIFY(h.memory->inputOpen(2));  // still open, still receiving
  QVERIFY(!h.memory->inputOpen(0));

  // Unticking a port sends the request again through the outputs still ticked.
  h.takeSent();
  // Ticking output 2 sends the request to every ticked output, highest index first (2, then 1).
  // Unticking it closes port 2, sends through port 1 alone and leaves OutIndex at 255.
  h.tickOutput(2);
  h.tickOutput(2, false);
  QCOMPARE(h.takeSent(), (std::vector<Sent>{{2, false, kIdentifyRequest},
                                            {1, false, kIdentifyRequest},
                                            {1, false, kIdentifyRequest}}));
  QCOMPARE(int(h.f().RemoteState().OutIndex), 255);
  QVERIFY(!h.memory->outputOpen(2));
  QVERIFY(h.errors.isEmpty());
}

void ConnectionFlowTest::identifyReplyShowsTheDeviceAndAsksForTheDump() {
  Harness h;
  h.tickInput(0);
  h.tickOutput(1);
  h.takeSent();
  h.f().deviceStatus->setText("stale");
  // searchClick resets the status text and resends the identify request.
  h.f().searchClick();
  QCOMPARE(h.f().deviceStatus->text(), QString("No Device Found "));
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{kIdentifyRequest});

  // In this test device id 0x13 shows as channel 3. The reply also fills the port labels, replaces
  // the application title and starts waitclone without sending anything yet.
  h.receive(0, identifyReply(0x13, "DEQ2496"));
  QCOMPARE(int(h.f().RemoteState().DeviceId), 0x13);
  QCOMPARE(int(h.f().RemoteState().Channel), 3);
  QCOMPARE(h.f().deviceStatus->text(), QString("DEQ2496 Channel :3"));
  QCOMPARE(h.f().inputInUse->text(), QString("In 0"));
  QCOMPARE(h.f().outputInUse->text(), QString("Out 1"));
  QCOMPARE(app::MainWindow::applicationTitle(), QString("Empty"));
  QVERIFY(h.f().waitclone().isRunning());
  QVERIFY(h.takeSent().empty());

  // Only when waitclone runs out does the dump request go out, once, and the timer stops.
  h.f().waitclone().elapse();
  QVERIFY(!h.f().waitclone().isRunning());
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{HexToStream("F000203213126000F7")});

  // "Get Values From DEQ2496" asks again.
  QTest::mouseClick(h.f().clone, Qt::LeftButton);
  // The clone button sends the same dump request directly.
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{HexToStream("F000203213126000F7")});
  // The identify reply changed the process-wide application title; setUpApplication() is called
  // again before the next test.
  app::setUpApplication();
}

void ConnectionFlowTest::identifyReplyKeepsLabelsOfUntickedPorts() {
  Harness h;
  h.tickInput(1);
  h.tickOutput(0);
  h.tickOutput(0, false);
  // Name bytes are characters of their own code (from code: a MIDI stream
  // cannot carry bytes above 7F inside a SysEx).
  h.f().onSysEx(1, identifyReply(0x7F, std::string("\xC4") + "Q"));
  // Output 0 was unticked before the reply, so its label stays at the default. The input label and
  // the status still update, and device id 0x7F here shows as channel 15.
  QCOMPARE(h.f().outputInUse->text(), QString("No Midi Output Selected"));  // OutIndex is 255
  QCOMPARE(h.f().inputInUse->text(), QString("In 1"));
  QCOMPARE(h.f().deviceStatus->text(), QString::fromLatin1("\xC4Q Channel :15"));
  app::setUpApplication();
}

void ConnectionFlowTest::portsAreServedHighestIndexFirstAndLoggedNewestOnTop() {
  Harness h;
  h.tickOutput(0);
  h.tickOutput(2);
  h.takeSent();
  h.f().logging->setChecked(true);
  QVERIFY(!h.f().memLog->isHidden());
  h.f().searchClick();
  // searchClick sends on port 2 before port 0. Because the log puts the newest line on top, the
  // line for Out 0, sent last, comes first.
  const auto sent = h.takeSent();
  QCOMPARE(sent.size(), std::size_t(2));
  QCOMPARE(sent[0].port, 2);
  QCOMPARE(sent[1].port, 0);
  QCOMPARE(h.f().logLines(), (QStringList{" --> Out 0 F00020327f1201F7", " --> Out 2 F00020327f1201F7"}));
}

void ConnectionFlowTest::incomingMessagesAreLoggedAndDispatched() {
  Harness h;
  h.tickInput(0);
  h.quiet();
  std::vector<int> decoded;
  std::vector<protocol::ParamChangeMessage> changes;
  auto& in = h.f().incoming();
  // Each connection records which decoded signal fired, so the test can tell which messages were
  // dispatched and which were only logged.
  QObject::connect(&in, &pages::IncomingRecords::fullDump, [&] { decoded.push_back(protocol::kFullDump); });
  QObject::connect(&in, &pages::IncomingRecords::meters, [&] { decoded.push_back(protocol::kMeters); });
  QObject::connect(&in, &pages::IncomingRecords::screenDump, [&] { decoded.push_back(protocol::kScreenDump); });
  QObject::connect(&in, &pages::IncomingRecords::paramChange, [&](const protocol::ParamChangeMessage& c) {
    decoded.push_back(protocol::kParamChange);
    changes.push_back(c);
  });
  h.f().logging->setChecked(true);

  const Bytes change = message({0xF0, 0x00, 0x20, 0x32, 0x05, 0x12, 0x22, 0x00, 0x00, 0x28, 0x01, 0x00, 0xF7});
  h.receive(0, change);
  // Each incoming message logs its byte count and its bytes in hex, e.g. 13 bytes for a parameter
  // change.
  QCOMPARE(h.f().logLines().first(), QString("<Bytes>{ 13 }<SysEx>{F0 00 20 32 05 12 22 00 00 28 01 00 F7 }"));
  QCOMPARE(decoded, std::vector<int>{protocol::kParamChange});
  QCOMPARE(int(changes.at(0).module), 0);
  QCOMPARE(int(changes.at(0).offset), 0x28);
  QCOMPARE(int(changes.at(0).v), 0);
  // The device byte at index 4 (0x05) becomes DeviceId, and the dispatched message starts both
  // receive guards.
  QCOMPARE(int(h.f().RemoteState().DeviceId), 5);
  QVERIFY(h.f().Sysexin().isRunning());
  QVERIFY(h.f().CCin().isRunning());

  // Function 7E: logged, guards, device byte, nothing else.
  h.quiet();
  decoded.clear();
  // A message with function 7E is logged, starts the guards and sets DeviceId to 9, but fires no
  // decoded signal; the log then has two lines.
  h.receive(0, message({0xF0, 0x00, 0x20, 0x32, 0x09, 0x12, 0x7E, 0xF7}));
  QVERIFY(decoded.empty());
  QCOMPARE(int(h.f().RemoteState().DeviceId), 9);
  QVERIFY(h.f().Sysexin().isRunning());
  QCOMPARE(h.f().logLines().size(), 2);

  // Five bytes: logged and guarded, the device byte stays.
  h.quiet();
  // In this five-byte message index 4 holds the end byte. DeviceId stays 9, yet the message is
  // still logged and still starts both guards.
  h.receive(0, message({0xF0, 0x00, 0x20, 0x32, 0xF7}));
  QCOMPARE(int(h.f().RemoteState().DeviceId), 9);
  QVERIFY(h.f().Sysexin().isRunning());
  QVERIFY(h.f().CCin().isRunning());
  QCOMPARE(h.f().logLines().first(), QString("<Bytes>{ 5 }<SysEx>{F0 00 20 32 F7 }"));

  // Without logging nothing is written.
  h.f().logging->setChecked(false);
  // With logging off the message is still handled but adds no line; the log keeps its three lines.
  h.receive(0, change);
  QCOMPARE(h.f().logLines().size(), 3);
}

void ConnectionFlowTest::foreignMessagesAreLoggedButNeitherDispatchedNorTakenAsDeviceByte() {
  Harness h;
  h.tickInput(0);
  h.quiet();
  int decoded = 0;
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::paramChange, [&] { ++decoded; });
  h.f().logging->setChecked(true);
  // The first message differs at index 3 and the second at index 5. Neither fires paramChange nor
  // sets DeviceId, yet both are logged and Sysexin still starts.
  h.receive(0, message({0xF0, 0x00, 0x20, 0x33, 0x44, 0x12, 0x22, 0x00, 0x00, 0x28, 0x01, 0x00, 0xF7}));
  h.receive(0, message({0xF0, 0x00, 0x20, 0x32, 0x44, 0x13, 0x22, 0x00, 0x00, 0x28, 0x01, 0x00, 0xF7}));
  QCOMPARE(decoded, 0);
  QCOMPARE(int(h.f().RemoteState().DeviceId), 0);
  QCOMPARE(h.f().logLines().size(), 2);
  QVERIFY(h.f().Sysexin().isRunning());
}

void ConnectionFlowTest::meterMessagesStartNoGuards() {
  Harness h;
  h.tickInput(0);
  h.tickOutput(0);
  h.quiet();
  h.takeSent();
  std::vector<int> levels;
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::meters,
                   [&](const protocol::MeterValues& m) { levels.assign(m.levels.begin(), m.levels.end()); });
  // With 0x01 before the level byte, the first level reads 128 + 0x70 = 240. Meter messages start
  // neither guard.
  h.receive(0, message({0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x26, 0x00, 0x01, 0x70, 0x00, 0x00, 0x00, 0x00, 0xF7}));
  QCOMPARE(levels, (std::vector<int>{240, 0, 0}));
  QVERIFY(!h.f().Sysexin().isRunning());
  QVERIFY(!h.f().CCin().isRunning());
  // An edit made while meters stream in still goes out.
  h.f().rtaPage().RTArange->setItemIndex(2);
  // Because no guard started, the RTA range edit goes out at once.
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{HexToStream("F0002032001222090004" "0102F7")});
}

// Meter messages taken in one drain are applied once, the newest values
// winning; the parameter changes among them are each applied, in order.
void ConnectionFlowTest::onlyTheNewestMetersOfABatchAreApplied() {
  Harness h;
  h.tickInput(0);
  h.quiet();
  std::vector<std::vector<int>> applied;
  std::vector<int> changes;
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::meters,
                   [&](const protocol::MeterValues& m) { applied.emplace_back(m.levels.begin(), m.levels.end()); });
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::paramChange,
                   [&](const protocol::ParamChangeMessage& c) { changes.push_back(c.offset); });
  auto meters = [](std::uint8_t level) {
    return message({0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x26, 0x00, 0x01, level, 0x00, 0x00, 0x00, 0x00, 0xF7});
  };
  auto change = [](std::uint8_t offset) {
    return message({0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 0x00, 0x00, offset, 0x01, 0x00, 0xF7});
  };
  // Four meter messages and four changes are queued alternately without being delivered, so one
  // deliver() drains all eight as a single batch.
  for (std::uint8_t k = 1; k <= 4; ++k) {
    h.memory->inject(0, meters(0x10 * k));
    h.memory->inject(0, change(0x20 + k));
  }
  h.deliver();
  QCOMPARE(applied.size(), std::size_t(1));
  // Only the last meter message (k = 4, level 0x40) is applied: 128 + 0x40 = 192. Every change
  // still arrives, in order 0x21 to 0x24.
  QCOMPARE(applied[0], (std::vector<int>{128 + 0x40, 0, 0}));
  QCOMPARE(changes, (std::vector<int>{0x21, 0x22, 0x23, 0x24}));
  // The next batch applies its own.
  h.receive(0, meters(0x70));
  // A later delivery is a new batch and applies its meters again.
  QCOMPARE(applied.size(), std::size_t(2));
}

void ConnectionFlowTest::presetCollectionTakesEveryMessage() {
  Harness h;
  h.tickInput(0);
  h.quiet();
  std::vector<Bytes> collected;
  int decoded = 0;
  // While GatheringPresets is nonzero and the collector's test accepts a message, the message goes
  // only to the collector. It is not logged or decoded, starts no guard and leaves DeviceId alone.
  h.f().setPresetCollector({[](const Bytes&) { return true; }, [&](const Bytes& m) { collected.push_back(m); }});
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::fullDump, [&] { ++decoded; });
  h.f().logging->setChecked(true);
  h.f().RemoteState().GatheringPresets = 1;
  const Bytes reply = message({0xF0, 0x00, 0x20, 0x32, 0x22, 0x12, 0x20, 0x05, 0xF7});
  h.receive(0, reply);
  QCOMPARE(collected, std::vector<Bytes>{reply});
  QCOMPARE(decoded, 0);
  QVERIFY(h.f().logLines().isEmpty());
  QVERIFY(!h.f().Sysexin().isRunning());
  QVERIFY(!h.f().CCin().isRunning());
  QCOMPARE(int(h.f().RemoteState().DeviceId), 0);
  // Each collected reply restarts the 150 ms preset timer.
  QVERIFY(h.f().presetTimer().isRunning());  // the next request follows 150 ms after the reply

  // A collector that fails still gets the timer started again.
  h.f().presetTimer().stop();
  // A collector that throws reports its message through the error path, and the preset timer still
  // starts again.
  h.f().setPresetCollector({[](const Bytes&) { return true; }, [](const Bytes&) { throw std::runtime_error("bad reply"); }});
  h.expectError("bad reply");
  h.receive(0, reply);
  QVERIFY(h.f().presetTimer().isRunning());
  QCOMPARE(h.errors, QStringList{"bad reply"});
}

void ConnectionFlowTest::parameterChangesWaitForTheReceiveGuard() {
  Harness h;
  h.tickInput(0);
  h.tickOutput(0);
  h.quiet();
  h.takeSent();
  const protocol::ParamChangeRecord change{
      .module = 5, .side = protocol::Side::DualMono, .offset = 0x11, .length = 1, .value = 0x2A, .value2 = 0x7F};
  h.f().logging->setChecked(true);
  h.f().send(change);
  // Once the guards are quiet, send() writes the record and logs it as an outgoing line.
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{HexToStream("F0002032001222050011012AF7")});
  QCOMPARE(h.f().logLines().first(), QString(" --> Out 0 F0002032001222050011012AF7"));

  // A burst of incoming messages: nothing goes out until the guard that the
  // first one started runs out.
  for (int k = 0; k < 3; ++k) {
    // Each received 7E message restarts the Sysexin guard, so every send in the burst is held back
    // and dropped.
    h.receive(0, message({0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x7E, 0xF7}));
    h.f().send(change);
  }
  QVERIFY(h.takeSent().empty());
  // After the guard runs out, a single send gets through.
  h.f().Sysexin().elapse();
  h.f().send(change);
  QCOMPARE(h.takeSysEx().size(), std::size_t(1));

  // A nonzero SuppressSend blocks sending even with every guard idle.
  h.f().RemoteState().SuppressSend = 1;
  h.f().send(change);
  QVERIFY(h.takeSent().empty());
}

void ConnectionFlowTest::shortMessagesAreFilteredAndLogged() {
  Harness h;
  h.tickInput(0);
  h.f().logging->setChecked(true);
  auto& geq = h.f().geqPage();
  auto band7 = [&] { return int(geq.GeqValues[7]); };

  // "Recieve" unchecked (the default): ignored, not logged.
  h.f().ccout().elapse();
  // ccout is run out first, so the unchecked Receive box is the only thing that blocks this
  // controller message.
  h.receive(0, message({0xB0, 0x07, 0x0A}));
  QVERIFY(h.f().logLines().isEmpty());
  QCOMPARE(band7(), 30);

  geq.ccReceive->setChecked(true);
  // ccout running (the EQ sent within a second): ignored.
  h.f().ccout().start();
  // With Receive checked, a running ccout still drops the message without logging it; it is run
  // out again afterwards.
  h.receive(0, message({0xB0, 0x07, 0x0A}));
  QVERIFY(h.f().logLines().isEmpty());
  h.f().ccout().elapse();

  // Active sensing is never logged.
  h.receive(0, message({0xFE}));
  QVERIFY(h.f().logLines().isEmpty());

  // On the device's channel: band with paramOffset 7 (left band 5) to 60 - 10 = 50.
  h.f().RemoteState().Channel = 3;
  // CCin is run out so the controller message is not held by the guard. Status 0xB3 carries
  // channel 3, matching the device, and the applied message starts CCin again.
  h.f().CCin().elapse();
  h.receive(0, message({0xB3, 0x07, 0x0A}));
  QCOMPARE(band7(), 50);
  QCOMPARE(geq.valueLabel(7)->text(), QString("-10.0"));
  QVERIFY(h.f().CCin().isRunning());
  QCOMPARE(h.f().logLines(), QStringList{"Type B3  07, 0A"});

  // Another channel, or a controller above the bands: only logged.
  h.f().RemoteState().Channel = 4;
  // Channel 4 does not match, controller 0x41 lies above the bands, and 0x93 is no controller
  // message. All three are only logged, newest on top, and band 7 stays at 50.
  h.receive(0, message({0xB3, 0x07, 0x14}));
  h.f().RemoteState().Channel = 3;
  h.receive(0, message({0xB3, 0x41, 0x00}));
  h.receive(0, message({0x93, 0x40, 0x7F}));
  QCOMPARE(band7(), 50);
  QCOMPARE(h.f().logLines(), (QStringList{"Type 93  40, 7F", "Type B3  41, 00", "Type B3  07, 14", "Type B3  07, 0A"}));

  // A controller value beyond 60 puts the band at its top, not above it.
  h.receive(0, message({0xB3, 0x07, 0x7F}));
  // 60 - 127 would be negative, so the band is held at 0. Its marker then sits at y = 15.
  QCOMPARE(band7(), 0);
  QCOMPARE(geq.marker(7)->y(), 15);
}

void ConnectionFlowTest::aFailingOutputDoesNotStopTheOthers() {
  Harness h;
  for (int i = 0; i < 3; ++i) h.tickOutput(i);
  h.takeSent();
  // Port 1 fails with code 700 and its own error text, and port 2 fails with not-ready. The search
  // then sends only through port 0 and logs only that line, and of the two failures only the
  // not-ready text reaches the error list.
  h.memory->setErrorText(700, "Port 1 is gone.");
  h.memory->failNext(midi::MemoryService::Op::SendLong, 1, 700);
  h.memory->failNext(midi::MemoryService::Op::SendLong, 2, midi::kErrNotReady);
  h.f().logging->setChecked(true);
  h.expectError(QString::fromStdString(*midi::standardErrorText(midi::kErrNotReady)));
  h.f().searchClick();
  const auto sent = h.takeSent();
  QCOMPARE(sent.size(), std::size_t(1));
  QCOMPARE(sent[0].port, 0);
  QCOMPARE(h.errors, QStringList{QString::fromStdString(*midi::standardErrorText(midi::kErrNotReady))});
  QCOMPARE(h.f().logLines(), QStringList{" --> Out 0 F00020327f1201F7"});
}

void ConnectionFlowTest::aPortThatFailsToOpenIsUntickedAgain() {
  Harness h;
  h.tickOutput(0);
  h.takeSent();
  // Opening output 2 fails, so the window reports the error, unticks the item, keeps OutIndex at 0
  // and sends no identify request.
  h.memory->failNext(midi::MemoryService::Op::OpenOutput, 2, midi::kErrAllocated);
  h.expectError(QString::fromStdString(*midi::standardErrorText(midi::kErrAllocated)));
  h.tickOutput(2);
  QCOMPARE(h.errors, QStringList{QString::fromStdString(*midi::standardErrorText(midi::kErrAllocated))});
  QCOMPARE(h.f().lbxOutputDevices->item(2)->checkState(), Qt::Unchecked);
  QCOMPARE(int(h.f().RemoteState().OutIndex), 0);
  QVERIFY(h.takeSent().empty());  // no identify request after a failed tick
  // Later sends do not trip over it.
  h.f().searchClick();
  // The failed port does not block later sends: the search reaches port 0 alone and raises no new
  // error.
  QCOMPARE(h.takeSent(), (std::vector<Sent>{{0, false, kIdentifyRequest}}));
  QCOMPARE(h.errors.size(), 1);
  // Ticking it again works once the port is free.
  h.tickOutput(2);
  // Without a planned failure the same tick opens port 2.
  QVERIFY(h.memory->outputOpen(2));

  // A failing input open is handled the same way: the item is unticked and one more error is
  // counted.
  h.memory->failNext(midi::MemoryService::Op::OpenInput, 1, midi::kErrNoMem);
  h.expectError(QString::fromStdString(*midi::standardErrorText(midi::kErrNoMem)));
  h.tickInput(1);
  QCOMPARE(h.f().lbxInputDevices->item(1)->checkState(), Qt::Unchecked);
  QCOMPARE(h.errors.size(), 2);
}

void ConnectionFlowTest::untickingAnOutputThatIsNotOpenIsNoError() {
  Harness h;
  h.tickOutput(1);
  h.takeSent();
  // Unticking an output that was never opened raises no error. It still sets OutIndex to 255 and
  // resends the request through the ticked port 1.
  h.f().lbxOutputDevicesClickCheck(0);  // item 0 unticked, port 0 never opened
  QVERIFY(h.errors.isEmpty());
  QCOMPARE(int(h.f().RemoteState().OutIndex), 255);
  QCOMPARE(h.takeSent(), (std::vector<Sent>{{1, false, kIdentifyRequest}}));
}

void ConnectionFlowTest::findsTheBuiltInVirtualDeviceAndReadsItsDump() {
  Harness h;
  std::vector<Bytes> dumps;
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::fullDump,
                   [&](const protocol::FullDump&, std::span<const std::uint8_t> m) { dumps.emplace_back(m.begin(), m.end()); });
  h.tickInput(h.virtualInput());
  h.tickOutput(h.virtualOutput());
  // deliver() passes the virtual device's identify reply to the window, which shows the device as
  // it would a real one.
  Harness::deliver();
  QCOMPARE(h.f().deviceStatus->text(), QString("DEQ2496 Channel :3"));
  QCOMPARE(int(h.f().RemoteState().DeviceId), 0x13);
  QCOMPARE(h.f().outputInUse->text(), QString(device::VirtualService::kPortName));
  // Once waitclone runs out, the dump request reaches the virtual device. Its reply is a full dump
  // of kDumpLength bytes with 0x20 at index 6.
  h.f().waitclone().elapse();
  Harness::deliver();
  QCOMPARE(dumps.size(), std::size_t(1));
  QCOMPARE(int(dumps[0].size()), protocol::kDumpLength);
  QCOMPARE(int(dumps[0][6]), 0x20);

  // Edits reach the device.
  h.quiet();
  // A Dither edit changes the virtual device's own parameter at module 5, offset 8.
  h.f().ioPage().Dither->setItemIndex(3);
  QCOMPARE(h.virtualDevice->device().parameter(5, 8), Bytes{3});
  app::setUpApplication();
}

void ConnectionFlowTest::closingTheWindowClosesEachInputOnce() {
  Harness h;
  h.tickInput(0);
  h.tickInput(2);
  h.f().show();
  // Closing the window closes both open inputs. form.reset() afterwards must not close them again,
  // and the never-opened input 1 is never closed.
  h.f().close();
  QVERIFY(!h.memory->inputOpen(0));
  QVERIFY(!h.memory->inputOpen(2));
  h.form.reset();
  QCOMPARE(h.memory->inputCloseCount(0), 1);
  QCOMPARE(h.memory->inputCloseCount(1), 0);
  QCOMPARE(h.memory->inputCloseCount(2), 1);
}

void ConnectionFlowTest::logAndCompareViewsFollowTheirBoxes() {
  Harness h;
  auto& f = h.f();
  f.show();
  // The comparison view follows only the dumpcompare box: showAllBox neither shows it nor keeps it
  // shown.
  f.showAllBox->setChecked(true);  // "Show All" alone leaves the comparison hidden
  QVERIFY(f.dumpCompareText->isHidden());
  f.dumpcompare->setChecked(true);
  QVERIFY(!f.dumpCompareText->isHidden());
  f.showAllBox->setChecked(false);
  QVERIFY(!f.dumpCompareText->isHidden());
  f.dumpcompare->setChecked(false);
  QVERIFY(f.dumpCompareText->isHidden());

  f.logging->setChecked(true);
  QVERIFY(!f.memLog->isHidden());
  // With logging on, ticking an output logs the outgoing identify request. The clear button
  // empties the log, and unchecking logging hides it.
  h.tickOutput(0);
  QCOMPARE(f.logLines().size(), 1);
  QTest::mouseClick(f.clearLogButton, Qt::LeftButton);
  QVERIFY(f.logLines().isEmpty());
  f.logging->setChecked(false);
  QVERIFY(f.memLog->isHidden());
}

void ConnectionFlowTest::logKeepsAReaderOnTheLinesBeingRead() {
  TrafficLog log;
  log.resize(300, 100);
  log.show();
  for (int k = 0; k < 50; ++k) log.insertLine(QString("line %1").arg(k));
  QCOMPARE(log.lines().first(), QString("line 49"));
  QScrollBar* bar = log.verticalScrollBar();
  QCOMPARE(bar->value(), 0);
  // A reader at the top stays at the top, so the newest line is the one shown.
  log.insertLine("newest");  // at the top, the newest line shows
  QCOMPARE(bar->value(), 0);
  bar->setValue(10);
  const QString shown = log.lines()[10];
  // When scrolled down, an insert at the top moves the scroll position with it, so the reader
  // keeps the same line (10 becomes 11).
  log.insertLine("newer still");
  QCOMPARE(log.lines()[bar->value()], shown);
  QVERIFY(bar->maximum() > 40);
  // clear() removes every line and brings the scroll range back to 0.
  log.clear();
  QCOMPARE(log.lineCount(), 0);
  QCOMPARE(bar->maximum(), 0);
}

}  // namespace connection_flow_test

QUORVANE_WIDGET_TEST(connection_flow_test, connection_flow_test::ConnectionFlowTest)
#include "connection_flow_test.moc"
