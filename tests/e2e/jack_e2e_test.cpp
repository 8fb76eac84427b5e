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

// Real traffic takes real time, and on a busy machine JACK drops what a
// client that missed its cycle would have read. The tests therefore wait
// for what they asked for, and when it has not come within a generous
// deadline, ask again as the user would (search again, get the values
// again, make the edit again), a few times at most.
constexpr int kAnswerMs = 20000;
constexpr int kAsks = 4;
// The search that a tick starts goes out as soon as the port is open, and
// JACK may make the connection only a few cycles later: that first request
// is often lost on a busy machine, so the first search gets less time.
constexpr int kFirstSearchMs = 5000;

// The editor on the system's MIDI backend (QUORVANE_MIDI_BACKEND), its
// errors and the full dumps it receives collected, its traffic logged.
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
    window->logging->setChecked(true);
    // The lists are read again where a test asks for it; the port timer's
    // readings are kept out of the timed traffic.
    window->portTimer().stop();
    QObject::connect(&window->incoming(), &pages::IncomingRecords::fullDump,
                     [this](const protocol::FullDump&, std::span<const std::uint8_t> m) {
                       dumps.emplace_back(m.begin(), m.end());
                     });
  }
  // Ticks the device's MIDI out as our input and its MIDI in as our output.
  void tick(const QString& device) {
    window->lbxInputDevices->item(indexOf(window->lbxInputDevices, "JACK: " + device + "-out:midi"))
        ->setCheckState(Qt::Checked);
    window->lbxOutputDevices->item(indexOf(window->lbxOutputDevices, "JACK: " + device + "-in:midi"))
        ->setCheckState(Qt::Checked);
  }

  // Waits until `done` holds; when it does not within `firstMs` (then
  // kAnswerMs), runs `askAgain` and waits again. Says what it waited for
  // and the last traffic each time an answer did not come.
  template <typename Done, typename Ask>
  bool waitFor(const char* what, Done done, Ask askAgain, int firstMs = kAnswerMs) {
    for (int ask = 1;; ++ask) {
      const int ms = ask == 1 ? firstMs : kAnswerMs;
      if (QTest::qWaitFor(done, ms)) return true;
      qWarning("waited for %s %d ms (ask %d of %d); the last traffic:", what, ms, ask, kAsks);
      const QStringList log = window->logLines();  // the newest first
      for (qsizetype i = std::min<qsizetype>(8, log.size()) - 1; i >= 0; --i) {
        qWarning("  %s", qPrintable(log[i].left(120)));
      }
      if (ask == kAsks) return false;
      askAgain();
    }
  }
  // The first dump after index `from` that `holds`, once one has come; the
  // dump is asked for again ("Get Values") while none has.
  template <typename Holds>
  const midi::Bytes* dumpAfter(std::size_t from, Holds holds) const {
    for (std::size_t i = from; i < dumps.size(); ++i) {
      if (holds(dumps[i])) return &dumps[i];
    }
    return nullptr;
  }
  // Asks for the device's setting ("Get Values"), after `edit` (which makes
  // edits the dump should carry), and waits for a dump that `holds`. Asks
  // again, with the edits made again, when none comes.
  template <typename Edit, typename Holds>
  const midi::Bytes* editAndRead(const char* what, Edit edit, Holds holds) {
    const std::size_t from = dumps.size();
    auto ask = [&] {
      window->Sysexin().elapse();
      edit();
      window->cloneClick();
    };
    ask();
    if (!waitFor(what, [&] { return dumpAfter(from, holds) != nullptr; }, ask)) return nullptr;
    return dumpAfter(from, holds);
  }
  // Ticks the device's ports and waits until it is found and its setting
  // read; searches again when not.
  bool connectTo(const QString& device) {
    tick(device);
    return waitFor(
        "device found and setting read",
        [&] { return window->deviceStatus->text() == "DEQ2496 Channel :3" && !dumps.empty(); },
        [&] { window->searchClick(); }, kFirstSearchMs);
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

  // The device's MIDI out is our input and the other way round.
  const int in = indexOf(form.lbxInputDevices, "JACK: " + device + "-out:midi");
  const int out = indexOf(form.lbxOutputDevices, "JACK: " + device + "-in:midi");
  QVERIFY2(in >= 0 && out >= 0, qPrintable("ports of " + device + " not listed"));
  QVERIFY(form.lbxOutputDevices->item(out)->flags() & Qt::ItemIsUserCheckable);

  QVERIFY(editor.connectTo(device));
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
  QCOMPARE(int(form.RemoteState().DeviceId), 0x13);
  const midi::Bytes& first = editor.dumps.front();
  QCOMPARE(int(first.size()), protocol::kDumpLength);
  QCOMPARE(int(first[4]), 0x13);
  QCOMPARE(int(first[6]), 0x20);
  QCOMPARE(int(first.back()), 0xF7);

  // An edit goes to the device, and the next dump carries it (made again
  // from another value when the device did not get it).
  bool again = false;
  QVERIFY(editor.editAndRead(
      "dump with the dither edit",
      [&] {
        if (std::exchange(again, true)) form.ioPage().Dither->setItemIndex(0);
        form.ioPage().Dither->setItemIndex(2);
      },
      [](const midi::Bytes& d) { return d[317] == 2; }));

  // Stereo edits carry side byte 1 once the mode has changed; in Dual Mono
  // the right delay goes with side byte 0, and the device keeps it.
  again = false;
  QVERIFY(editor.editAndRead(
      "dump with both delays",
      [&] {
        const int step = std::exchange(again, true) ? 1 : 0;
        form.ioPage().Mode->setItemIndex(1);
        form.ioPage().Mode->setItemIndex(0);
        form.delayPage().delayl->setValue(1000 - step);
        form.delayPage().delayl->setValue(1000);
        form.ioPage().Mode->setItemIndex(1);
        form.delayPage().delayr->setValue(6172 - step);
        form.delayPage().delayr->setValue(6172);
      },
      [](const midi::Bytes& d) {
        return protocol::pairValue(d[320], d[321]) == 1000 && protocol::pairValue(d[322], d[323]) == 6172;
      }));

  const QStringList log = form.logLines();
  QVERIFY(log.contains(" --> JACK: " + device + "-in:midi F00020327f1201F7"));
  QVERIFY(log.contains(" --> JACK: " + device + "-in:midi F000203213126000F7"));
  QVERIFY(log.contains(" --> JACK: " + device + "-in:midi F000203213122205010B020768F7"));
  QVERIFY(log.contains(" --> JACK: " + device + "-in:midi F000203213122205000D02301CF7"));
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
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
  QVERIFY(editor.connectTo(device));

  // The collection has ended with the first presets the device holds in
  // their places (a reply lost on the way leaves a gap: collected again).
  pages::MemoryPage& memory = form.memoryPage();
  const std::size_t dumpsBefore = dumps.size();
  auto collected = [&] {
    return memory.getPresetsButton->text() == "Get Memories" && memory.presetmemory->count() > 2 &&
           memory.presetmemory->item(1)->text() == "   1 - Flat Reference  " &&
           memory.presetmemory->item(2)->text() == "   2 - Living Room     ";
  };
  memory.getPresetsButton->click();
  QVERIFY(editor.waitFor("every preset collected", collected, [&] {
    // The collection goes at its own pace; asked again once it has ended.
    if (QTest::qWaitFor([&] { return memory.getPresetsButton->text() == "Get Memories"; }, kAnswerMs) &&
        !collected()) {
      memory.getPresetsButton->click();
    }
  }));
  QCOMPARE(memory.presetmemory->item(0)->text(), QString("   0 - Initial Data"));
  QCOMPARE(memory.presetmemory->item(1)->text(), QString("   1 - Flat Reference  "));
  QCOMPARE(memory.presetmemory->item(2)->text(), QString("   2 - Living Room     "));
  QCOMPARE(dumps.size(), dumpsBefore);  // the replies were no live setting

  // A reply still on its way from here on is read as a dump, which the
  // waits below tell apart by its preset number.
  memory.lateReplies->elapse();
  auto named = [](const midi::Bytes& d, const char* name) {
    return QString::fromLatin1(reinterpret_cast<const char*>(d.data()) + 360, 16) == QString(name);
  };
  // "Load Preset" recalls preset 2 and reads it.
  std::size_t from = dumps.size();
  auto recalled = [&] {
    const midi::Bytes* d = editor.dumpAfter(from, [](const midi::Bytes& m) { return m[7] == 2; });
    return d && named(*d, "Living Room     ");
  };
  auto recall = [&] {
    form.Sysexin().elapse();
    emit form.loadPresetBox->activated(2);
  };
  recall();
  QVERIFY(editor.waitFor("recalled preset", recalled, recall));
  // The device's own setting is the recalled preset now.
  QVERIFY(editor.editAndRead(
      "setting after the recall", [] {}, [&](const midi::Bytes& d) { return d[7] == 0 && named(d, "Living Room     "); }));

  form.screenDumpPage().Screendump->click();
  QVERIFY(editor.waitFor("screen dump", [&] { return screens > 0; },
                         [&] { form.screenDumpPage().Screendump->click(); }));
  QVERIFY(!form.screenDumpPage().screenView->isHidden());
  QCOMPARE(form.screenDumpPage().screen().size(), QSize(322, 80));
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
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
  form.show();
  QVERIFY(editor.connectTo(device));

  // Every parameter of the dump shows on its control.
  const midi::Bytes first = editor.dumps.front();
  const auto dump = protocol::decodeFullDump(first);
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
  QCOMPARE(form.presetname->text(), QString::fromLatin1(reinterpret_cast<const char*>(first.data()) + 360, 16));

  // An edit on the device's panel: digital output source to "After Width"
  // (the device reports it again when it did not arrive).
  QFile in(deviceInput);
  QVERIFY(in.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  auto panelEdit = [&] { return in.write("set 5 2 3\n") > 0; };
  QVERIFY(panelEdit());
  QVERIFY(editor.waitFor("panel edit", [&] { return form.ioPage().digout->ItemIndex() == 3; }, panelEdit));

  // A PEQ band edited with the mouse: band 4, "Parameter (PEQ)", a release
  // on the field sends its changes; the next dump reports them.
  form.Sysexin().elapse();
  form.pageTabs->setCurrentIndex(app::kPagePeq);
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  pages::PeqPage& peq = form.peqPage();
  QTableWidget* grid = peq.bandGrid;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(4, 2)).center());
  QTest::mouseClick(peq.Peqmode->button(1), Qt::LeftButton, {}, QPoint(6, 6));
  // A drag to the right and, when asked again, one back and forth again.
  int x = 340;
  auto drag = [&](int to) {
    form.Sysexin().elapse();
    QTest::mousePress(peq.scale, Qt::LeftButton, {}, QPoint(x, 130));
    QTest::mouseEvent(QTest::MouseMove, peq.scale, Qt::NoButton, {}, QPoint(to, 130));
    QTest::mouseRelease(peq.scale, Qt::LeftButton, {}, QPoint(to, 130));
    x = to;
  };
  bool again = false;
  state::PeqBand sent{};
  auto bandSent = [&](const midi::Bytes& d) {
    const auto after = protocol::decodeFullDump(d);
    if (!after) return false;
    for (const protocol::DumpValue& v : after->values) {
      // Left band 4 (in Dual Mono only the side shown, the left, is edited).
      const std::string_view name = v.ref.entry->key;
      if (v.ref.index != 3 || !name.starts_with("peq.left.")) continue;
      if (name.ends_with("type") && v.value != 1) return false;
      if (name.ends_with("frequency") && v.value != sent.frequencyIndex()) return false;
      if (name.ends_with("gain") && v.value != int(sent.GainIndex)) return false;
      if (name.ends_with("bandwidth") && v.value != int(sent.BwIndex)) return false;
    }
    return true;
  };
  QVERIFY(editor.editAndRead(
      "dump with the PEQ band",
      [&] {
        if (std::exchange(again, true)) drag(340);
        drag(346);
        sent = *form.bandTables().PeqLeft.band(4);
      },
      bandSent));
  QCOMPARE(int(sent.BandType), 1);
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
}

void JackEndToEndTest::aClientStartedAndStoppedAppearsAndVanishes() {
  const QString program = qEnvironmentVariable("QUORVANE_E2E_DEVICE_PROGRAM");
  const QString device = qEnvironmentVariable("QUORVANE_E2E_DEVICE");
  QVERIFY2(!program.isEmpty(), "QUORVANE_E2E_DEVICE_PROGRAM names the standalone virtual device");
  Editor editor;
  app::MainWindow& form = *editor.window;
  // Our own ports, once open, never show in the lists.
  QVERIFY(editor.connectTo(device));

  const QString late = device + "-late";
  const QString lateIn = "JACK: " + late + "-out:midi";
  const QString lateOut = "JACK: " + late + "-in:midi";
  QCOMPARE(indexOf(form.lbxInputDevices, lateIn), -1);
  QProcess client;
  client.setProgram(program);
  client.setArguments({"--api", "jack", "--name", late, "--device-byte", "5"});
  client.start();
  QVERIFY(client.waitForStarted(kAnswerMs));
  // Read again as the port timer would, until the ports show.
  QVERIFY(QTest::qWaitFor(
      [&] {
        form.refreshPorts();
        return indexOf(form.lbxInputDevices, lateIn) >= 0 && indexOf(form.lbxOutputDevices, lateOut) >= 0;
      },
      kAnswerMs));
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
  QVERIFY(client.waitForFinished(kAnswerMs));
  QVERIFY(QTest::qWaitFor(
      [&] {
        form.refreshPorts();
        return indexOf(form.lbxInputDevices, lateIn) < 0 && indexOf(form.lbxOutputDevices, lateOut) < 0;
      },
      kAnswerMs));
  QVERIFY(form.deviceStatus->text().contains(lateOut));
  QVERIFY2(editor.errors.isEmpty(), qPrintable(editor.errors.join("; ")));

  // The first device is found again on the ports that stayed, and sends its setting.
  editor.dumps.clear();
  form.searchClick();
  QVERIFY(editor.waitFor(
      "device found again",
      [&] { return form.deviceStatus->text() == "DEQ2496 Channel :3" && !editor.dumps.empty(); },
      [&] { form.searchClick(); }));
  QCOMPARE(int(editor.dumps.back()[4]), 0x13);
}

QTEST_MAIN(JackEndToEndTest)
#include "jack_e2e_test.moc"
