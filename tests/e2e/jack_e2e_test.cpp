// The editor finds the standalone virtual DEQ2496 over real JACK MIDI ports:
// identify request, reply, data request, dump, and edits that reach the
// device. Run by run_jack_e2e.sh, which provides the JACK server and the
// device (its name in QUORVANE_E2E_DEVICE).

#include <QAbstractSlider>
#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QProcess>
#include <QtTest>

#include "app/main_window.h"
#include "app/midi_backend.h"
#include "app/startup.h"
#include "midi/composite_service.h"
#include "pages/delay_page.h"
#include "pages/io_page.h"
#include "pages/memory_page.h"
#include "pages/peq_page.h"
#include "pages/peq_scale.h"
#include "protocol/decoders.h"
#include "pages/screendump_page.h"
#include "protocol/parameter_map.h"

namespace {

int indexOf(QListWidget* list, const QString& name) {
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text() == name) return i;
  }
  return -1;
}

// The editor on the system's MIDI backend (QUORVANE_MIDI_BACKEND), its errors and the full dumps it receives
// collected.
struct Editor {
  midi::CompositeService service;
  std::unique_ptr<app::MainWindow> window;
  QStringList errors;
  std::vector<midi::Bytes> dumps;

  Editor() {
    app::setUpApplication();
    service.add(app::createSystemMidi("QuorvaneE2E").service);
    window = std::make_unique<app::MainWindow>(service);
    window->setErrorSink([this](const QString& text) { errors << text; });
    // The lists are read again where a test asks for it; the port timer's
    // readings are kept out of the timed traffic.
    window->portTimer().stop();
    QObject::connect(&window->incoming(), &pages::IncomingRecords::fullDump,
                     [this](const protocol::FullDump&, std::span<const std::uint8_t> m) {
                       dumps.emplace_back(m.begin(), m.end());
                     });
  }
  // Ticks the device's MIDI out as our input and its MIDI in as our output.
  void connectTo(const QString& device) {
    window->lbxInputDevices->item(indexOf(window->lbxInputDevices, "JACK: " + device + "-out:midi"))
        ->setCheckState(Qt::Checked);
    window->lbxOutputDevices->item(indexOf(window->lbxOutputDevices, "JACK: " + device + "-in:midi"))
        ->setCheckState(Qt::Checked);
  }
};

}  // namespace

class JackEndToEndTest : public QObject {
  Q_OBJECT
 private slots:
  void findsTheDeviceAndReadsItsSetting();
  void collectsPresetsLoadsOneAndFetchesTheScreen();
  void followsTheDeviceAndItsOwnEdits();
  void aClientStartedAndStoppedAppearsAndVanishes();
};

void JackEndToEndTest::findsTheDeviceAndReadsItsSetting() {
  const QString device = qEnvironmentVariable("QUORVANE_E2E_DEVICE");
  QVERIFY2(!device.isEmpty(), "QUORVANE_E2E_DEVICE names the virtual device's JACK client");
  Editor editor;
  app::MainWindow& form = *editor.window;
  QStringList& errors = editor.errors;
  std::vector<midi::Bytes>& dumps = editor.dumps;
  form.logging->setChecked(true);

  // The device's MIDI out is our input and the other way round.
  const int in = indexOf(form.lbxInputDevices, "JACK: " + device + "-out:midi");
  const int out = indexOf(form.lbxOutputDevices, "JACK: " + device + "-in:midi");
  QVERIFY2(in >= 0 && out >= 0, qPrintable("ports of " + device + " not listed"));
  QVERIFY(form.lbxOutputDevices->item(out)->flags() & Qt::ItemIsUserCheckable);

  form.lbxInputDevices->item(in)->setCheckState(Qt::Checked);
  form.lbxOutputDevices->item(out)->setCheckState(Qt::Checked);
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));

  // Real traffic takes real time: wait for it, with a deadline.
  QTRY_COMPARE_WITH_TIMEOUT(form.deviceStatus->text(), QString("DEQ2496 Channel :3"), 10000);
  QCOMPARE(int(form.RemoteState().DeviceId), 0x13);
  QTRY_COMPARE_WITH_TIMEOUT(dumps.size(), std::size_t(1), 10000);
  QCOMPARE(int(dumps[0].size()), protocol::kDumpLength);
  QCOMPARE(int(dumps[0][4]), 0x13);
  QCOMPARE(int(dumps[0][6]), 0x20);
  QCOMPARE(int(dumps[0].back()), 0xF7);

  // An edit goes to the device, and the next dump carries it.
  form.Sysexin().elapse();
  form.ioPage().Dither->setItemIndex(2);
  form.cloneClick();
  QTRY_COMPARE_WITH_TIMEOUT(dumps.size(), std::size_t(2), 10000);
  QCOMPARE(int(dumps[1][317]), 2);

  // Stereo edits carry side byte 1 once the mode has changed; in Dual Mono
  // the right delay goes with side byte 0, and the device keeps it.
  form.Sysexin().elapse();
  form.ioPage().Mode->setItemIndex(1);
  form.ioPage().Mode->setItemIndex(0);
  form.delayPage().delayl->setValue(1000);
  form.ioPage().Mode->setItemIndex(1);
  form.delayPage().delayr->setValue(6172);
  form.cloneClick();
  QTRY_COMPARE_WITH_TIMEOUT(dumps.size(), std::size_t(3), 10000);
  QCOMPARE(protocol::pairValue(dumps[2][320], dumps[2][321]), 1000);
  QCOMPARE(protocol::pairValue(dumps[2][322], dumps[2][323]), 6172);

  const QStringList log = form.logLines();
  QVERIFY(log.contains(" --> JACK: " + device + "-in:midi F00020327f1201F7"));
  QVERIFY(log.contains(" --> JACK: " + device + "-in:midi F000203213126000F7"));
  QVERIFY(log.contains(" --> JACK: " + device + "-in:midi F000203213122205010B020768F7"));
  QVERIFY(log.contains(" --> JACK: " + device + "-in:midi F000203213122205000D02301CF7"));
  QVERIFY(errors.isEmpty());
}

// The preset names come in with the paced loop on real time, "Load Preset"
// recalls one on the device, and its display arrives as a screen dump.
void JackEndToEndTest::collectsPresetsLoadsOneAndFetchesTheScreen() {
  const QString device = qEnvironmentVariable("QUORVANE_E2E_DEVICE");
  QVERIFY(!device.isEmpty());
  Editor editor;
  app::MainWindow& form = *editor.window;
  QStringList& errors = editor.errors;
  std::vector<midi::Bytes>& dumps = editor.dumps;
  int screens = 0;
  QObject::connect(&form.incoming(), &pages::IncomingRecords::screenDump, [&] { ++screens; });

  editor.connectTo(device);
  QTRY_COMPARE_WITH_TIMEOUT(dumps.size(), std::size_t(1), 10000);

  pages::MemoryPage& memory = form.memoryPage();
  memory.getPresetsButton->click();
  QTRY_COMPARE_WITH_TIMEOUT(memory.getPresetsButton->text(), QString("Get Memories"), 30000);
  QVERIFY(memory.presetmemory->count() > 2);
  QCOMPARE(memory.presetmemory->item(0)->text(), QString("   0 - Initial Data"));
  QCOMPARE(memory.presetmemory->item(1)->text(), QString("   1 - Flat Reference  "));
  QCOMPARE(memory.presetmemory->item(2)->text(), QString("   2 - Living Room     "));
  QCOMPARE(dumps.size(), std::size_t(1));  // the replies were no live setting

  QTRY_VERIFY_WITH_TIMEOUT(!memory.lateReplies->isRunning(), 3000);
  form.Sysexin().elapse();
  emit form.loadPresetBox->activated(2);
  QTRY_COMPARE_WITH_TIMEOUT(dumps.size(), std::size_t(2), 10000);
  QCOMPARE(int(dumps[1][7]), 2);
  QCOMPARE(QString::fromLatin1(reinterpret_cast<const char*>(dumps[1].data()) + 360, 16), QString("Living Room     "));
  // The device's own setting is the recalled preset now.
  form.cloneClick();
  QTRY_COMPARE_WITH_TIMEOUT(dumps.size(), std::size_t(3), 10000);
  QCOMPARE(QString::fromLatin1(reinterpret_cast<const char*>(dumps[2].data()) + 360, 16), QString("Living Room     "));

  form.screenDumpPage().Screendump->click();
  QTRY_COMPARE_WITH_TIMEOUT(screens, 1, 10000);
  QVERIFY(!form.screenDumpPage().screenView->isHidden());
  QCOMPARE(form.screenDumpPage().screen().size(), QSize(322, 80));
  QVERIFY(errors.isEmpty());
}

// The pages match the device's dump; an edit made on the device moves the
// editor's control; a PEQ band edited with the mouse reaches the device and
// its next dump reports it.
void JackEndToEndTest::followsTheDeviceAndItsOwnEdits() {
  const QString device = qEnvironmentVariable("QUORVANE_E2E_DEVICE");
  const QString deviceInput = qEnvironmentVariable("QUORVANE_E2E_DEVICE_INPUT");
  QVERIFY(!device.isEmpty() && !deviceInput.isEmpty());
  Editor editor;
  app::MainWindow& form = *editor.window;
  QStringList& errors = editor.errors;
  std::vector<midi::Bytes>& dumps = editor.dumps;
  form.show();
  editor.connectTo(device);
  // A loaded machine (the test command builds in parallel) can be slow here.
  QTRY_COMPARE_WITH_TIMEOUT(dumps.size(), std::size_t(1), 30000);

  // Every parameter of the dump shows on its control.
  const auto dump = protocol::decodeFullDump(dumps[0]);
  QVERIFY(dump);
  int compared = 0;
  for (const protocol::DumpValue& v : dump->values) {
    QWidget* control = form.registry().control(*v.ref.entry, v.ref.index);
    if (auto* select = qobject_cast<state::ChoiceGroup*>(control)) {
      QCOMPARE(select->ItemIndex(), std::clamp(v.value, -1, select->count() - 1));
      ++compared;
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
      QCOMPARE(slider->value(), std::clamp(v.value, slider->minimum(), slider->maximum()));
      ++compared;
    }
  }
  QVERIFY(compared > 10);
  QCOMPARE(form.presetname->text(),
           QString::fromLatin1(reinterpret_cast<const char*>(dumps[0].data()) + 360, 16));

  // An edit on the device's panel: digital output source to "After Width".
  QFile in(deviceInput);
  QVERIFY(in.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
  QVERIFY(in.write("set 5 2 3\n") > 0);
  in.flush();
  QTRY_COMPARE_WITH_TIMEOUT(form.ioPage().digout->ItemIndex(), 3, 10000);

  // A PEQ band edited with the mouse: band 4, "Parameter (PEQ)", a release
  // on the field sends its changes; the next dump reports them.
  form.Sysexin().elapse();
  form.pageTabs->setCurrentIndex(app::kPagePeq);
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  pages::PeqPage& peq = form.peqPage();
  QTableWidget* grid = peq.bandGrid;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(4, 2)).center());
  QTest::mouseClick(peq.Peqmode->button(1), Qt::LeftButton, {}, QPoint(6, 6));
  form.Sysexin().elapse();
  QTest::mousePress(peq.scale, Qt::LeftButton, {}, QPoint(340, 130));
  QTest::mouseEvent(QTest::MouseMove, peq.scale, Qt::NoButton, {}, QPoint(346, 130));
  QTest::mouseRelease(peq.scale, Qt::LeftButton, {}, QPoint(346, 130));
  const state::PeqBand sent = *form.bandTables().PeqLeft.band(4);
  QCOMPARE(int(sent.BandType), 1);
  form.Sysexin().elapse();
  form.cloneClick();
  QTRY_COMPARE_WITH_TIMEOUT(dumps.size(), std::size_t(2), 10000);
  const auto after = protocol::decodeFullDump(dumps[1]);
  for (const protocol::DumpValue& v : after->values) {
    // Left band 4 (in Dual Mono only the side shown, the left, is edited).
    const std::string_view name = v.ref.entry->key;
    if (v.ref.index != 3 || !name.starts_with("peq.left.")) continue;
    if (name.ends_with("type")) QCOMPARE(v.value, 1);
    if (name.ends_with("frequency")) QCOMPARE(v.value, sent.frequencyIndex());
    if (name.ends_with("gain")) QCOMPARE(v.value, int(sent.GainIndex));
    if (name.ends_with("bandwidth")) QCOMPARE(v.value, int(sent.BwIndex));
  }
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
}

void JackEndToEndTest::aClientStartedAndStoppedAppearsAndVanishes() {
  const QString program = qEnvironmentVariable("QUORVANE_E2E_DEVICE_PROGRAM");
  const QString device = qEnvironmentVariable("QUORVANE_E2E_DEVICE");
  QVERIFY2(!program.isEmpty(), "QUORVANE_E2E_DEVICE_PROGRAM names the standalone virtual device");
  Editor editor;
  app::MainWindow& form = *editor.window;
  // Our own ports, once open, never show in the lists.
  editor.connectTo(device);
  QTRY_COMPARE_WITH_TIMEOUT(form.deviceStatus->text(), QString("DEQ2496 Channel :3"), 10000);

  const QString late = device + "-late";
  const QString lateIn = "JACK: " + late + "-out:midi";
  const QString lateOut = "JACK: " + late + "-in:midi";
  QCOMPARE(indexOf(form.lbxInputDevices, lateIn), -1);
  QProcess client;
  client.setProgram(program);
  client.setArguments({"--api", "jack", "--name", late, "--device-byte", "5"});
  client.start();
  QVERIFY(client.waitForStarted(5000));
  // Read again as the port timer would, until the ports show (bounded).
  QTRY_VERIFY_WITH_TIMEOUT((form.refreshPorts(), indexOf(form.lbxInputDevices, lateIn) >= 0 &&
                                                     indexOf(form.lbxOutputDevices, lateOut) >= 0),
                           10000);
  for (QListWidget* list : {form.lbxInputDevices, form.lbxOutputDevices}) {
    for (int i = 0; i < list->count(); ++i) QVERIFY(!list->item(i)->text().contains("QuorvaneE2E"));
  }
  // The first device's ports are still ticked and in use.
  QCOMPARE(form.lbxInputDevices->item(form.RemoteState().InIndex)->text(), "JACK: " + device + "-out:midi");
  QCOMPARE(form.lbxOutputDevices->item(form.RemoteState().OutIndex)->text(), "JACK: " + device + "-in:midi");

  // Ticked, then the client stops: the ports go, unticked, with a note.
  form.lbxOutputDevices->item(indexOf(form.lbxOutputDevices, lateOut))->setCheckState(Qt::Checked);
  QVERIFY(form.MidiOutput().isOpen(indexOf(form.lbxOutputDevices, lateOut)));
  client.terminate();
  QVERIFY(client.waitForFinished(5000));
  QTRY_VERIFY_WITH_TIMEOUT((form.refreshPorts(), indexOf(form.lbxInputDevices, lateIn) < 0 &&
                                                     indexOf(form.lbxOutputDevices, lateOut) < 0),
                           10000);
  QVERIFY(form.deviceStatus->text().contains(lateOut));
  QVERIFY2(editor.errors.isEmpty(), qPrintable(editor.errors.join("; ")));

  // The first device is found again on the ports that stayed, and sends its setting.
  editor.dumps.clear();
  form.searchClick();
  QTRY_COMPARE_WITH_TIMEOUT(form.deviceStatus->text(), QString("DEQ2496 Channel :3"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!editor.dumps.empty(), 10000);
  QCOMPARE(int(editor.dumps.back()[4]), 0x13);
}

QTEST_MAIN(JackEndToEndTest)
#include "jack_e2e_test.moc"
