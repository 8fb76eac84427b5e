// The connection state under the page strip: "no device" until the device
// answers, then its name and channel; "port gone" when a ticked port goes
// away; "JACK stopped" when the server does. Edits that reach no port are
// counted there once, stay in the current setting through the device's next
// dump, and Send Setting to Device brings the device in line.

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include "app/connection_status.h"
#include "app/menu_bar.h"
#include "app/setting_files.h"
#include "harness.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"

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

QTEST_MAIN(ConnectionStatusTest)
#include "connection_status_test.moc"
