// The connection state under the page strip: "no device" until the device
// answers, then its name and channel; "port gone" when a ticked port goes
// away; "JACK stopped" when the server does. Edits that reach no port are
// counted there once and stay in the current setting until Send Setting to
// Device brings the device in line or the device's next dump replaces them.

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include "app/connection_status.h"
#include "app/menu_bar.h"
#include "app/setting_files.h"
#include "app/undo_history.h"
#include "harness.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/rta_page.h"
#include "widget_test.h"

namespace connection_status_test {

using namespace testing_support;
using State = app::ConnectionStatus::State;

namespace {

// Ticked on the built-in virtual device; its dump has arrived.
struct OnDevice : Harness {
  OnDevice() {
    tickInput(virtualInput());
    tickOutput(virtualOutput());
    deliver();
    f().waitclone().elapse();
    deliver();
    quiet();
    takeSent();
  }
  app::ConnectionStatus& status() { return f().connectionStatus(); }
  QString state() { return status().stateText->text(); }
};

}  // namespace

class ConnectionStatusTest : public QObject {
  Q_OBJECT
 private slots:
  void showsTheDeviceUnderTheStripOnEveryPage();
  void aTickedPortThatGoesAwayShowsPortGone();
  void aStoppedJackServerShowsJackStopped();
  void unsentEditsAreCountedKeptAndSentWithTheSetting();
  void unsentEditsOutsideTheDumpShowTheDeviceAfterItsDump();
  void sendSettingSendsTheUnsentEditsOutsideTheDump();
};

void ConnectionStatusTest::showsTheDeviceUnderTheStripOnEveryPage() {
  Harness h;
  app::ConnectionStatus& s = h.f().connectionStatus();
  QCOMPARE(s.stateText->text(), QString("no device"));
  QCOMPARE(s.state(), State::NoDevice);
  QVERIFY(!s.canSend());
  h.f().show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.f()));
  // Below the client area (pages and strip), inside the window.
  const QRect client = h.f().centralWidget()->geometry();
  QVERIFY(s.bar->geometry().top() >= client.bottom());
  QVERIFY(s.bar->geometry().bottom() <= h.f().rect().bottom());
  for (int page = 0; page < h.f().pageTabs->count(); ++page) {
    if (!h.f().pageTabs->isTabEnabled(page)) continue;
    h.f().pageTabs->setCurrentIndex(page);
    QVERIFY(s.stateText->isVisible());
  }

  h.tickInput(h.virtualInput());
  h.tickOutput(h.virtualOutput());
  h.deliver();
  QCOMPARE(s.state(), State::Device);
  QVERIFY2(s.stateText->text().endsWith(", channel 3"), qPrintable(s.stateText->text()));
  QVERIFY(s.canSend());
  // A new search: no device until it answers again.
  h.tickOutput(h.virtualOutput(), false);
  QCOMPARE(s.stateText->text(), QString("no device"));
  QVERIFY(!s.canSend());
  QVERIFY(h.errors.isEmpty());
}

void ConnectionStatusTest::aTickedPortThatGoesAwayShowsPortGone() {
  OnDevice h;
  h.tickOutput(1);
  h.deliver();
  h.memory->removeOutput("Out 1");
  h.f().refreshPorts();
  QCOMPARE(h.state(), QString("port gone"));
  QCOMPARE(h.status().state(), State::PortGone);
  QVERIFY(h.status().stateText->toolTip().contains("Out 1"));
  // The virtual device's port is still ticked.
  QVERIFY(h.status().canSend());
  h.f().searchClick();
  h.deliver();
  QCOMPARE(h.status().state(), State::Device);
}

void ConnectionStatusTest::aStoppedJackServerShowsJackStopped() {
  Harness h;
  h.tickOutput(0);
  const midi::MidiResult dead = 2000;
  h.memory->setErrorText(dead, "The JACK server has stopped: its MIDI ports no longer work.");
  h.memory->failNext(midi::MemoryService::Op::SendLong, -1, dead);
  h.expectError("The JACK server has stopped");
  h.quiet();
  h.f().geqPage().setBandFromDevice(5, 50);
  QCOMPARE(h.f().connectionStatus().state(), State::JackStopped);
  QCOMPARE(h.f().connectionStatus().stateText->text(), QString("JACK stopped"));
  QVERIFY(!h.f().connectionStatus().canSend());
  QCOMPARE(h.errors.size(), 1);
  // The server's ports going away keep the cause in view.
  h.memory->removeOutput("Out 0");
  h.f().refreshPorts();
  QCOMPARE(h.f().connectionStatus().stateText->text(), QString("JACK stopped"));
}

void ConnectionStatusTest::unsentEditsAreCountedKeptAndSentWithTheSetting() {
  OnDevice h;
  pages::GeqPage& g = h.f().geqPage();
  QLabel* unsent = h.status().unsentText;
  h.f().show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.f()));
  QVERIFY(!unsent->isVisible());
  const Bytes deviceBefore = h.virtualDevice->device().fullDump();

  // The device's port is unticked: two edits reach nothing.
  h.tickOutput(h.virtualOutput(), false);
  h.quiet();
  g.setBandFromDevice(5, 50);                       // left band 3
  h.f().ioPage().Dither->setItemIndex(2);
  QVERIFY(unsent->isVisible());
  QCOMPARE(unsent->text(), QString("2 changes not sent"));
  QVERIFY(h.errors.isEmpty());
  QCOMPARE(h.f().settingFiles().currentSetting()[17], std::uint8_t(50));
  QCOMPARE(h.f().settingFiles().currentSetting()[317], std::uint8_t(2));
  g.setBandFromDevice(5, 40);  // the same band again: still two
  QCOMPARE(unsent->text(), QString("2 changes not sent"));

  // The device comes back and is read again: its dump replaces the
  // setting, on the screen and in the file alike, and nothing is counted
  // as unsent any more.
  h.tickOutput(h.virtualOutput());
  h.deliver();
  h.f().waitclone().elapse();
  h.deliver();
  QCOMPARE(h.virtualDevice->device().fullDump(), deviceBefore);
  QCOMPARE(h.f().settingFiles().currentSetting(), deviceBefore);
  QVERIFY(!unsent->isVisible());
}

namespace {

// What the virtual device keeps for a parameter the dump does not carry.
int onDevice(Harness& h, const char* key) {
  const protocol::ParamEntry& e = pages::ControlRegistry::entry(key);
  const Bytes stored = h.virtualDevice->device().parameter(e.module, e.offsetOf(0));
  return stored.empty() ? -1 : protocol::decode(e, stored, protocol::Source::Change);
}

// On the device, the noise gain at 20 and the RTA rate at "Slow", then the
// port unticked and both edited: nothing reaches the device.
struct EditedWhileGone : OnDevice {
  EditedWhileGone() {
    f().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f()));
    rta.noisegain->setValue(20);
    rta.rtaRate->setItemIndex(2);
    QCOMPARE(onDevice(*this, "util.noiseGain"), 20);
    QCOMPARE(onDevice(*this, "rta.rate"), 2);
    tickOutput(virtualOutput(), false);
    quiet();
    rta.noisegain->setValue(35);
    rta.noisegain->setValue(40);  // the same address again
    rta.rtaRate->setItemIndex(0);
    QCOMPARE(status().unsentText->text(), QString("2 changes not sent"));
    QCOMPARE(onDevice(*this, "util.noiseGain"), 20);
    tickOutput(virtualOutput());
    quiet();
    takeSent();
  }
  pages::RtaPage& rta = f().rtaPage();
};

}  // namespace

// The device's dump replaces the edits not sent; the parameters it does not
// carry show again what the device kept, and nothing is sent for them.
void ConnectionStatusTest::unsentEditsOutsideTheDumpShowTheDeviceAfterItsDump() {
  EditedWhileGone h;
  h.f().cloneClick();
  h.deliver();
  h.f().waitclone().elapse();
  h.deliver();
  QCOMPARE(h.rta.noisegain->value(), 20);
  QCOMPARE(h.rta.rtaRate->ItemIndex(), 2);
  QVERIFY(!h.status().unsentText->isVisible());
  h.quiet();
  for (const Bytes& m : h.takeSysEx()) QVERIFY2(m.size() <= 7 || m[6] != 0x22, "a parameter change was sent");
  QCOMPARE(onDevice(h, "util.noiseGain"), 20);
  // Undo starts from the device's value: a new edit undone goes back to it.
  h.rta.noisegain->setValue(30);
  h.f().undoHistory().closeStep();
  h.f().undoHistory().undo();
  QCOMPARE(h.rta.noisegain->value(), 20);
  QCOMPARE(onDevice(h, "util.noiseGain"), 20);
}

// Send Setting to Device brings the device in line with the screen, also
// for the edits not sent that the dump does not carry.
void ConnectionStatusTest::sendSettingSendsTheUnsentEditsOutsideTheDump() {
  EditedWhileGone h;
  h.f().settingFiles().setDialogs({{}, {}, {}, [](int, int) { return true; }, [](const QString&) {}});
  QVERIFY(h.f().settingFiles().sendSettingToDevice());
  h.deliver();
  h.f().waitclone().elapse();
  h.deliver();
  QCOMPARE(onDevice(h, "util.noiseGain"), 40);
  QCOMPARE(onDevice(h, "rta.rate"), 0);
  QCOMPARE(h.rta.noisegain->value(), 40);
  QCOMPARE(h.rta.rtaRate->ItemIndex(), 0);
  QVERIFY(!h.status().unsentText->isVisible());
}

}  // namespace connection_status_test

QUORVANE_WIDGET_TEST(connection_status_test, connection_status_test::ConnectionStatusTest)
#include "connection_status_test.moc"
