// The port lists follow the system: ports that appear on the in-memory
// service are added, ports that vanish removed; a ticked port that vanishes
// is closed with a note in the device status line, and the ports still
// there are never reopened, keep their ticks and the flow's indexes follow
// them. Remembered ports are ticked at start and again when they come back,
// each time searching the device; the settings live in a temporary file.

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/menu_bar.h"
#include "harness.h"
#include "protocol/sysex.h"
#include "widget_test.h"

namespace live_ports_test {

using namespace testing_support;

namespace {

const Bytes kIdentify = midi::HexToStream(protocol::identifyRequestText());

QStringList names(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}
QStringList ticked(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
  }
  return out;
}
int identifies(const std::vector<Sent>& sent) {
  return static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.bytes == kIdentify; }));
}

const QString kVirtual = "DEQ2496 (built-in virtual device)";

}  // namespace

class LivePortsTest : public QObject {
  Q_OBJECT
 private slots:
  void portsAppearWhereTheSystemListsThem();
  void aTickedPortThatVanishesIsClosedWithANote();
  void portsStillThereAreNeverReopenedAndKeepTheirQueues();
  void theListsAreReadAgainByTimerAndMenu();
  void rememberedPortsAreTickedAtStart();
  void rememberedPortsComingBackAreTickedAndTheDeviceSearched();
};

void LivePortsTest::portsAppearWhereTheSystemListsThem() {
  Harness h(2, midi::MemoryService::ports("Out", 2));
  h.memory->addInput({"Keyboard", true});
  h.memory->addOutput({"Synth", false}, 0);
  h.f().refreshPorts();
  QCOMPARE(names(h.f().lbxInputDevices), (QStringList{"In 0", "In 1", "Keyboard", kVirtual}));
  QCOMPARE(names(h.f().lbxOutputDevices), (QStringList{"Synth", "Out 0", "Out 1", kVirtual}));
  // The new synthesizer cannot be ticked; the new input can.
  QVERIFY(!(h.f().lbxOutputDevices->item(0)->flags() & Qt::ItemIsUserCheckable));
  QVERIFY(h.f().lbxInputDevices->item(2)->flags() & Qt::ItemIsUserCheckable);
  h.tickInput(2);
  QVERIFY(h.memory->inputOpen("Keyboard"));
  QVERIFY(h.errors.isEmpty());

  h.memory->removeInput("Keyboard");
  h.memory->removeOutput("Synth");
  h.f().refreshPorts();
  QCOMPARE(names(h.f().lbxInputDevices), (QStringList{"In 0", "In 1", kVirtual}));
  QCOMPARE(names(h.f().lbxOutputDevices), (QStringList{"Out 0", "Out 1", kVirtual}));
}

void LivePortsTest::aTickedPortThatVanishesIsClosedWithANote() {
  Harness h;
  h.tickInput(1);
  h.tickOutput(1);
  h.tickOutput(2);
  QCOMPARE(int(h.f().RemoteState().OutIndex), 2);
  QCOMPARE(h.f().menu().searchDevice->isEnabled(), true);

  h.memory->removeOutput("Out 2");
  h.memory->removeInput("In 1");
  h.f().refreshPorts();
  QVERIFY(!h.memory->outputOpen("Out 2"));
  QVERIFY(!h.memory->inputOpen("In 1"));
  QCOMPARE(ticked(h.f().lbxOutputDevices), QStringList{"Out 1"});
  QVERIFY(ticked(h.f().lbxInputDevices).isEmpty());
  QCOMPARE(h.f().deviceStatus->text(), QString("Port gone: In 1, Out 2"));
  QVERIFY(h.errors.isEmpty());  // a note, not an error
  QCOMPARE(int(h.f().RemoteState().OutIndex), int(state::kNoPort));
  QCOMPARE(int(h.f().RemoteState().InIndex), int(state::kNoPort));

  // The port left ticked still works under its index.
  h.takeSent();
  h.f().searchClick();
  QCOMPARE(h.takeSent(), (std::vector<Sent>{{1, false, kIdentify}}));
  // With no output left the device menu items go off.
  h.memory->removeOutput("Out 1");
  h.f().refreshPorts();
  QVERIFY(!h.f().menu().searchDevice->isEnabled());
}

void LivePortsTest::portsStillThereAreNeverReopenedAndKeepTheirQueues() {
  Harness h;
  // Outputs paced, on a clock the test holds still: messages wait.
  h.f().setPacedPorts([](const QString& name) { return name.startsWith("Out"); });
  auto now = midi::Pacer::Clock::time_point{};
  h.f().pacedOutput().setClock([&now] { return now; });
  h.tickInput(2);
  h.tickOutput(0);
  h.tickOutput(2);
  QCOMPARE(int(h.f().RemoteState().OutIndex), 2);
  QCOMPARE(int(h.f().RemoteState().InIndex), 2);
  // Three 302-byte messages to each: more than the burst lets out at once.
  for (int k = 0; k < 3; ++k) h.f().SendToOutputs("F0" + std::string(600, '0') + "F7");
  h.takeSent();
  const std::size_t waitingBefore = h.f().pacedOutput().waiting();
  QVERIFY(waitingBefore > 0);

  h.memory->removeOutput("Out 0");
  h.memory->removeInput("In 0");
  h.f().refreshPorts();
  QCOMPARE(names(h.f().lbxOutputDevices), (QStringList{"Out 1", "Out 2", kVirtual}));
  QCOMPARE(ticked(h.f().lbxOutputDevices), QStringList{"Out 2"});
  QCOMPARE(ticked(h.f().lbxInputDevices), QStringList{"In 2"});
  QCOMPARE(int(h.f().RemoteState().OutIndex), 1);
  QCOMPARE(int(h.f().RemoteState().InIndex), 1);
  QCOMPARE(h.memory->inputOpenCount(*h.memory->inputIndex("In 2")), 1);
  QCOMPARE(h.memory->inputCloseCount(*h.memory->inputIndex("In 2")), 0);
  QVERIFY(h.memory->outputOpen("Out 2"));
  // Out 0's queue went with it; Out 2's moved to its new index and drains there.
  QVERIFY(h.f().pacedOutput().waiting() < waitingBefore);
  QVERIFY(h.f().pacedOutput().waiting() > 0);
  for (int k = 0; k < 10 && h.f().pacedOutput().waiting() > 0; ++k) {
    now += std::chrono::seconds(1);
    h.f().pacedOutput().releaseDue();
  }
  QCOMPARE(h.f().pacedOutput().waiting(), std::size_t(0));
  const std::vector<Sent> sent = h.takeSent();
  QVERIFY(!sent.empty());
  for (const Sent& s : sent) QCOMPARE(s.port, *h.memory->outputIndex("Out 2"));
  QVERIFY(h.errors.isEmpty());
}

void LivePortsTest::theListsAreReadAgainByTimerAndMenu() {
  Harness h;
  QCOMPARE(h.f().portTimer().interval(), 2000);
  QVERIFY(h.f().portTimer().isActive());
  h.memory->addInput({"Late", true});
  QVERIFY(!names(h.f().lbxInputDevices).contains("Late"));
  h.f().menu().refreshPorts->trigger();
  QVERIFY(names(h.f().lbxInputDevices).contains("Late"));
  h.memory->addOutput({"Later", true});
  emit h.f().portTimer().timeout({});
  QVERIFY(names(h.f().lbxOutputDevices).contains("Later"));
}

void LivePortsTest::rememberedPortsAreTickedAtStart() {
  QTemporaryDir dir;
  QSettings settings(dir.filePath("ports.ini"), QSettings::IniFormat);
  settings.setValue("ports/inputs", QStringList{"In 1", "Gone"});
  settings.setValue("ports/outputs", QStringList{"Out 2"});
  Harness h;
  h.f().rememberPorts(&settings);
  QCOMPARE(ticked(h.f().lbxInputDevices), QStringList{"In 1"});
  QCOMPARE(ticked(h.f().lbxOutputDevices), QStringList{"Out 2"});
  QVERIFY(h.memory->inputOpen("In 1"));
  QVERIFY(h.memory->outputOpen("Out 2"));
  QCOMPARE(int(h.f().RemoteState().OutIndex), 2);
  // The output's tick searched the device, as the user's would.
  QCOMPARE(h.takeSent(), (std::vector<Sent>{{2, false, kIdentify}}));
  QCOMPARE(h.f().deviceStatus->text(), QString("No Device Found "));

  // The user's ticks and unticks are remembered; a port not there stays remembered.
  h.tickOutput(0);
  h.tickOutput(2, false);
  QCOMPARE(settings.value("ports/outputs").toStringList(), QStringList{"Out 0"});
  QCOMPARE(settings.value("ports/inputs").toStringList(), (QStringList{"In 1", "Gone"}));
}

void LivePortsTest::rememberedPortsComingBackAreTickedAndTheDeviceSearched() {
  QTemporaryDir dir;
  QSettings settings(dir.filePath("ports.ini"), QSettings::IniFormat);
  Harness h;
  h.f().rememberPorts(&settings);
  QVERIFY(ticked(h.f().lbxOutputDevices).isEmpty());
  h.tickInput(1);
  h.tickOutput(1);
  h.takeSent();

  // Unplugged: unticked, but still remembered.
  h.memory->removeInput("In 1");
  h.memory->removeOutput("Out 1");
  h.f().refreshPorts();
  QVERIFY(ticked(h.f().lbxOutputDevices).isEmpty());
  QCOMPARE(settings.value("ports/outputs").toStringList(), QStringList{"Out 1"});

  // Plugged back in: ticked again, and the device searched on it.
  h.memory->addInput({"In 1", true}, 1);
  h.memory->addOutput({"Out 1", true}, 1);
  h.f().refreshPorts();
  QCOMPARE(ticked(h.f().lbxInputDevices), QStringList{"In 1"});
  QCOMPARE(ticked(h.f().lbxOutputDevices), QStringList{"Out 1"});
  QVERIFY(h.memory->inputOpen("In 1"));
  QVERIFY(h.memory->outputOpen("Out 1"));
  QCOMPARE(identifies(h.takeSent()), 1);
  QCOMPARE(int(h.f().RemoteState().OutIndex), 1);
  // The device answers on it as before.
  h.receive(1, identifyReply(0x05, "DEQ2496"));
  QCOMPARE(h.f().deviceStatus->text(), QString("DEQ2496 Channel :5"));
  QVERIFY(h.errors.isEmpty());
}

}  // namespace live_ports_test

QUORVANE_WIDGET_TEST(live_ports_test, live_ports_test::LivePortsTest)
#include "live_ports_test.moc"
