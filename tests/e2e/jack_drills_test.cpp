// Failure drills over real JACK MIDI ports: the device program killed in the
// middle of a dump, the JACK server stopped while the ports are open, a burst
// of malformed and foreign SysEx, and a meter flood at the cable's rate while
// the user edits. In each the editor keeps running and answering, tells the
// user once where a failure matters, and every edit the MIDI service took
// reaches the device.
//
// The test starts and stops the JACK server (dummy driver, 256-frame period)
// and the standalone virtual device itself, so that it can kill them; it
// writes their roles and process ids to QUORVANE_DRILL_PIDS so that
// run_jack_drills.sh can stop whatever is left. The device program is
// QUORVANE_DRILL_DEVICE, the JACK server's name JACK_DEFAULT_SERVER.
//
// The editor's port timer is stopped: the lists are read again where a
// drill says so, as the timer would, and nothing depends on its interval.
// On a busy machine JACK drops what a client that missed its cycle would
// have read, so a request that got no answer within a generous deadline is
// made again, as the user would.

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QListWidget>
#include <QProcess>
#include <QtTest>

#include <csignal>

#include "app/main_window.h"
#include "app/midi_backend.h"
#include "app/startup.h"
#include "device/virtual_service.h"
#include "midi/composite_service.h"
#include "midi/hex.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/delay_page.h"
#include "protocol/decoders.h"
#include "protocol/parameter_map.h"
#include "state/bound_controls.h"

namespace {

constexpr int kDeadlineMs = 30000;
constexpr int kAnswerMs = 20000;
constexpr int kAsks = 4;
// The search that a tick starts goes out as soon as the port is open, and
// JACK may make the connection only a few cycles later: that first request
// is often lost on a busy machine, so the first search gets less time.
constexpr int kFirstSearchMs = 5000;

// Pumps the event loop until `done` holds or the deadline passes.
template <typename F>
bool waitFor(F done, int ms = kDeadlineMs) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// Notes a line "ROLE VALUE" for run_jack_drills.sh: a process started here
// (role jackd or device, its id), for the script to stop if it is left
// running; or a server stopped under its clients (its name), whose client
// semaphores JACK leaves in /dev/shm for the script to remove.
void note(const char* role, const QByteArray& value) {
  QFile pids(qEnvironmentVariable("QUORVANE_DRILL_PIDS"));
  if (pids.fileName().isEmpty() || !pids.open(QIODevice::Append | QIODevice::Text)) return;
  pids.write(QByteArray(role) + " " + value + "\n");
}
void notePid(const char* role, qint64 pid) { note(role, QByteArray::number(pid)); }

QString serverName() { return qEnvironmentVariable("JACK_DEFAULT_SERVER"); }

// The server is named by JACK_DEFAULT_SERVER, not by jack_lsp's -s, which
// copies the name one byte past its buffer (and some lengths crash it).
bool serverAnswers() {
  QProcess lsp;
  lsp.start("jack_lsp", {});
  return lsp.waitForFinished(kDeadlineMs) && lsp.exitStatus() == QProcess::NormalExit && lsp.exitCode() == 0;
}

// The JACK server with the dummy driver.
class JackServer {
 public:
  bool start() {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start("jackd", {"--no-realtime", "-n", serverName(), "-d", "dummy", "-r", "48000", "-p", "256"});
    if (!process_.waitForStarted(kDeadlineMs)) return false;
    notePid("jackd", process_.processId());
    return waitFor([] { return serverAnswers(); });
  }
  // Stops it under its clients, as a user or the system would.
  bool stopUnderClients() {
    note("stopped-under-clients", serverName().toLocal8Bit());
    return stop();
  }
  // Stops it: SIGTERM, and it goes.
  bool stop() {
    if (process_.state() == QProcess::NotRunning) return true;
    process_.terminate();
    return process_.waitForFinished(kDeadlineMs);
  }
  // A server killed outright would keep its slot in JACK's registry of
  // servers, which holds only a few: it is stopped, and killed only if it
  // does not go.
  ~JackServer() {
    if (!stop()) {
      process_.kill();
      process_.waitForFinished(kDeadlineMs);
    }
  }

 private:
  QProcess process_;
};

// The standalone virtual DEQ2496 with its command lines on standard input.
class DeviceProgram {
 public:
  explicit DeviceProgram(QString name) : name_(std::move(name)) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
      while (process_.canReadLine()) lines_ << QString::fromLatin1(process_.readLine()).trimmed();
    });
  }
  ~DeviceProgram() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(kDeadlineMs)) kill();
  }

  const QString& name() const { return name_; }

  bool start() {
    lines_.clear();
    process_.start(qEnvironmentVariable("QUORVANE_DRILL_DEVICE"),
                   {"--api", "jack", "--name", name_, "--device-byte", "13"});
    if (!process_.waitForStarted(kDeadlineMs)) return false;
    notePid("device", process_.processId());
    return waitFor([this] { return lines_.contains("ready"); });
  }
  void kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(kDeadlineMs);
  }
  bool running() const { return process_.state() == QProcess::Running; }

  // One command line; its answer ("ok", "value ...", "error: ...").
  QString command(const QString& line) {
    const qsizetype before = lines_.size();
    process_.write((line + "\n").toLatin1());
    if (!waitFor([&] { return lines_.size() > before; })) return "no answer";
    return lines_[before];
  }
  // The value bytes the device holds for an address, as "value M O v [v2]".
  QString get(int module, int offset) { return command(QString("get %1 %2").arg(module).arg(offset)); }
  static QString value(int module, int offset, std::initializer_list<int> bytes) {
    QString text = QString("value %1 %2").arg(module).arg(offset);
    for (int b : bytes) text += " " + QString::number(b);
    return text;
  }

 private:
  QString name_;
  QProcess process_;
  QStringList lines_;
};

int indexOf(QListWidget* list, const QString& name) {
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text() == name) return i;
  }
  return -1;
}

// The editor as the program builds it: the system's MIDI backend and the
// built-in virtual device, cable-paced outputs. Its full dumps and meter
// records are counted; errors go to its own error box.
struct Editor {
  midi::CompositeService service;
  std::unique_ptr<app::MainWindow> window;
  std::vector<midi::Bytes> dumps;
  int meterRecords = 0;

  Editor() {
    app::setUpApplication();
    service.add(app::createSystemMidi("QuorvaneDrill").service);
    service.add(std::make_unique<device::VirtualService>(0x13));
    window = std::make_unique<app::MainWindow>(service);
    window->MidiInput().setFramePacing(16);
    window->setPacedPorts([](const QString& name) { return name != device::VirtualService::kPortName; });
    window->portTimer().stop();
    window->logging->setChecked(true);
    QObject::connect(&window->incoming(), &pages::IncomingRecords::fullDump,
                     [this](const protocol::FullDump&, std::span<const std::uint8_t> m) {
                       dumps.emplace_back(m.begin(), m.end());
                     });
    QObject::connect(&window->incoming(), &pages::IncomingRecords::meters, [this] { ++meterRecords; });
  }

  void tick(QListWidget* list, const QString& name, bool on) {
    // The lists follow JACK's reports, which come a moment after a port
    // appears: the user ticks it once it is listed.
    waitFor([&] { return indexOf(list, name) >= 0; });
    const int index = indexOf(list, name);
    QVERIFY2(index >= 0, qPrintable(name + " not listed"));
    list->item(index)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // Ticks the device's MIDI out as our input and its MIDI in as our output.
  void connectTo(const QString& device, bool on = true) {
    tick(window->lbxInputDevices, "JACK: " + device + "-out:midi", on);
    tick(window->lbxOutputDevices, "JACK: " + device + "-in:midi", on);
  }
  // Waits until `done` holds; when it does not within `firstMs` (then
  // kAnswerMs), runs `askAgain` and waits again, a few times at most. Says
  // what it waited for, the device status and the last traffic each time.
  template <typename Done, typename Ask>
  bool waitAskingAgain(const char* what, Done done, Ask askAgain, int firstMs = kAnswerMs) {
    for (int ask = 1;; ++ask) {
      const int ms = ask == 1 ? firstMs : kAnswerMs;
      if (waitFor(done, ms)) return true;
      qWarning("waited for %s %d ms (ask %d of %d); device status \"%s\", the last traffic:", what, ms, ask, kAsks,
               qPrintable(window->deviceStatus->text()));
      const QStringList log = window->logLines();  // the newest first
      for (qsizetype i = std::min<qsizetype>(8, log.size()) - 1; i >= 0; --i) {
        qWarning("  %s", qPrintable(log[i].left(120)));
      }
      if (ask == kAsks) return false;
      askAgain();
    }
  }
  // Waits until the device is found and `count` dumps have come in; searches
  // again while not.
  bool found(std::size_t count) {
    return waitAskingAgain(
        "device found and setting read",
        [&] { return window->deviceStatus->text() == "DEQ2496 Channel :3" && dumps.size() >= count; },
        [&] { window->searchClick(); }, kFirstSearchMs);
  }
  // Reads the port lists again, as the port timer would, until `listed`
  // holds.
  template <typename Listed>
  bool refreshUntil(Listed listed) {
    return waitFor([&] {
      window->refreshPorts();
      return listed();
    });
  }
  bool lists(const QString& device) const {
    return indexOf(window->lbxInputDevices, "JACK: " + device + "-out:midi") >= 0 &&
           indexOf(window->lbxOutputDevices, "JACK: " + device + "-in:midi") >= 0;
  }

  // The error boxes shown, and the text of the one shown.
  QList<QMessageBox*> boxes() const {
    QList<QMessageBox*> shown;
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
      if (box->isVisible()) shown << box;
    }
    return shown;
  }

  // A drag step on a graphic EQ band fader, as the mouse makes it: the band
  // (and, linked, its partner) to value v.
  void dragBand(int offset, int v) {
    pages::GeqPage& geq = window->geqPage();
    state::ShiftState left;
    left.left = true;
    geq.onFaderDrag(geq.fader(offset), left, 5, 3 * v + 1);
  }
  // Everything the pacer holds has gone out.
  bool sent() const { return window->pacedOutput().waiting() == 0; }
};

}  // namespace

class JackDrillsTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void deviceKilledInTheMiddleOfADump();
  void jackServerStoppedWhilePortsAreOpen();
  void malformedAndForeignSysExBurst();
  void meterFloodWhileTheUserEdits();

 private:
  int run_ = 0;
};

void JackDrillsTest::init() {
  static const QString base = serverName();
  QVERIFY2(!base.isEmpty(), "JACK_DEFAULT_SERVER names the drills' JACK server");
  QVERIFY2(!qEnvironmentVariable("QUORVANE_DRILL_DEVICE").isEmpty(), "QUORVANE_DRILL_DEVICE is the device program");
  ++run_;
  // A server of its own for each drill: libjack keeps what it knew of a
  // server that went away, and a new one of the same name confuses it.
  qputenv("JACK_DEFAULT_SERVER", QString("%1-%2").arg(base).arg(run_).toLocal8Bit());
}

// The device program dies after half a dump: the editor goes on, and once
// the device is back and the ports ticked again it reads the whole setting
// and the user's edits reach the device.
void JackDrillsTest::deviceKilledInTheMiddleOfADump() {
  JackServer jack;
  QVERIFY(jack.start());
  DeviceProgram device(QString("DEQ2496-drill%1-%2").arg(run_).arg(QCoreApplication::applicationPid()));
  QVERIFY(device.start());
  Editor editor;
  app::MainWindow& form = *editor.window;
  editor.connectTo(device.name());
  QVERIFY(editor.found(1));

  // Half a dump goes out, and the program is killed before the rest.
  const midi::Bytes& whole = editor.dumps[0];
  const midi::Bytes half(whole.begin(), whole.begin() + protocol::kDumpLength / 2);
  QCOMPARE(device.command("raw " + QString::fromStdString(midi::StreamToHex(half))), QString("ok"));
  device.kill();
  QVERIFY(!device.running());

  // The user goes on editing meanwhile; the editor answers.
  form.Sysexin().elapse();
  form.ioPage().Dither->setItemIndex(1);
  editor.dragBand(10, 40);
  QVERIFY(waitFor([&] { return editor.sent(); }));
  QCOMPARE(form.geqPage().GeqValues[10], std::uint8_t(40));

  // The device is back: the user ticks its ports again and searches. (The
  // port timer is stopped: the lists still hold the ports, as they do when
  // the device is back before the lists are read again.)
  QVERIFY(device.start());
  editor.connectTo(device.name(), false);
  editor.connectTo(device.name(), true);
  QVERIFY(editor.found(2));
  // The fresh device's dump follows the identify reply: wait for it, not
  // only for the reply (the cut dump of the killed device came before). A
  // dump that JACK dropped on the way is asked for again, as the user would.
  QVERIFY(editor.waitAskingAgain(
      "the fresh device's whole dump", [&] { return int(editor.dumps.back().size()) == protocol::kDumpLength; },
      [&] { form.cloneClick(); }));
  QCOMPARE(int(editor.dumps.back().back()), 0xF7);
  // The pages follow the fresh device (Dither 0 again) ...
  QVERIFY(waitFor([&] { return form.ioPage().Dither->ItemIndex() == 0; }));
  // ... and an edit reaches it (made again, from another value, when it was
  // lost on the way).
  auto edit = [&](bool again) {
    form.Sysexin().elapse();
    if (again) form.ioPage().Dither->setItemIndex(1);
    form.ioPage().Dither->setItemIndex(2);
  };
  edit(false);
  QVERIFY(editor.waitAskingAgain(
      "edit on the device", [&] { return device.get(5, 8) == DeviceProgram::value(5, 8, {2}); },
      [&] { edit(true); }));
  QVERIFY(editor.boxes().isEmpty());
}

// The JACK server goes away under open ports: the editor says so once,
// however many edits follow, and goes on working with the ports it still
// has (the built-in virtual device).
void JackDrillsTest::jackServerStoppedWhilePortsAreOpen() {
  JackServer jack;
  QVERIFY(jack.start());
  DeviceProgram device(QString("DEQ2496-drill%1-%2").arg(run_).arg(QCoreApplication::applicationPid()));
  QVERIFY(device.start());
  Editor editor;
  app::MainWindow& form = *editor.window;
  editor.connectTo(device.name());
  QVERIFY(editor.found(1));

  QVERIFY(jack.stopUnderClients());
  // A drag across many bands: many sends, one message. The editor learns
  // of the server's end from JACK's own thread, at a time of its choosing:
  // the user drags on until it has.
  int round = 0;
  auto drag = [&] {
    form.Sysexin().elapse();
    ++round;
    for (int band = 3; band <= 33; ++band) {
      editor.dragBand(band, (band + round) % 61);
      QCoreApplication::processEvents();
    }
  };
  drag();
  QVERIFY(editor.waitAskingAgain(
      "message on the stopped server", [&] { return editor.sent() && !editor.boxes().isEmpty(); }, drag));
  // More edits, and the lists read again (as the port timer does, at
  // whatever interval): the JACK ports leave the lists, without a second
  // message.
  for (int band = 3; band <= 33; ++band) editor.dragBand(band, 60 - band);
  QVERIFY(waitFor([&] { return editor.sent(); }));
  QVERIFY(editor.refreshUntil([&] { return !editor.lists(device.name()); }));
  QCoreApplication::processEvents();
  const QList<QMessageBox*> boxes = editor.boxes();
  QCOMPARE(boxes.size(), 1);
  QVERIFY2(boxes[0]->text().startsWith("The JACK server has stopped"), qPrintable(boxes[0]->text()));
  qInfo("%s", qPrintable(boxes[0]->text()));
  QVERIFY2(!boxes[0]->text().contains('\n'), qPrintable(boxes[0]->text()));

  // The editor still answers: the built-in device is found and read.
  boxes[0]->close();
  editor.tick(form.lbxInputDevices, device::VirtualService::kPortName, true);
  editor.tick(form.lbxOutputDevices, device::VirtualService::kPortName, true);
  QVERIFY(editor.found(2));
  QCOMPARE(form.deviceStatus->text(), QString("DEQ2496 Channel :3"));
}

// Foreign, broken and oversized SysEx in one burst: nothing of it changes a
// page, the editor keeps reading what follows, and the user's edit reaches
// the device.
void JackDrillsTest::malformedAndForeignSysExBurst() {
  JackServer jack;
  QVERIFY(jack.start());
  DeviceProgram device(QString("DEQ2496-drill%1-%2").arg(run_).arg(QCoreApplication::applicationPid()));
  QVERIFY(device.start());
  Editor editor;
  app::MainWindow& form = *editor.window;
  editor.connectTo(device.name());
  QVERIFY(editor.found(1));
  QCOMPARE(form.ioPage().Dither->ItemIndex(), 0);

  // Each would set Dither (module 5, offset 8) to 2 if it were taken.
  const QStringList burst = {
      "F0 00 20 33 13 12 22 05 01 08 01 02 F7",  // another maker
      "F0 00 20 32 13 11 22 05 01 08 01 02 F7",  // another model
      "F0 00 20 32 13 12 22 05 01 08",           // cut short, the next F0 ends it
      // Whole but for its F7: a status byte ends a SysEx, as MIDI has it, so
      // this one counts (Dither to 1).
      "F0 00 20 32 13 12 22 05 01 08 01 01",
      "F0 00 20 32 F7",                          // a header alone
      "F7 08 01 02 F7",                          // stray bytes
      "F0 7E 7F 06 02 F7",                       // a universal reply of someone else
  };
  // The burst, then a sound change that is taken: digital output to item 3
  // (all of it sent again when it did not arrive whole).
  QStringList answers;
  auto sendBurst = [&] {
    for (const QString& raw : burst) answers << device.command("raw " + raw);
    // 20 000 bytes in one message (it arrives in 8192-byte pieces).
    answers << device.command("raw F0 00 20 32 13 12 7E " + QString("55 ").repeated(20000) + "F7");
    answers << device.command("set 5 2 3");
  };
  sendBurst();
  QVERIFY(editor.waitAskingAgain(
      "burst and panel edit",
      [&] { return form.ioPage().digout->ItemIndex() == 3 && form.ioPage().Dither->ItemIndex() == 1; }, sendBurst));
  QCOMPARE(answers.count("ok"), answers.size());
  QCOMPARE(editor.dumps.size(), std::size_t(1));

  // The user's edit reaches the device (made again, from another value, when
  // it was lost on the way).
  auto edit = [&](bool again) {
    form.Sysexin().elapse();
    if (again) form.ioPage().Dither->setItemIndex(0);
    form.ioPage().Dither->setItemIndex(2);
  };
  edit(false);
  QVERIFY(editor.waitAskingAgain(
      "edit on the device", [&] { return device.get(5, 8) == DeviceProgram::value(5, 8, {2}); },
      [&] { edit(true); }));
  QVERIFY(editor.boxes().isEmpty());
}

// Meters at the cable's rate while the user drags every graphic EQ band and
// moves the delays: every edit reaches the device, the meters keep moving and
// the editor answers a data request meanwhile.
void JackDrillsTest::meterFloodWhileTheUserEdits() {
  JackServer jack;
  QVERIFY(jack.start());
  DeviceProgram device(QString("DEQ2496-drill%1-%2").arg(run_).arg(QCoreApplication::applicationPid()));
  QVERIFY(device.start());
  Editor editor;
  app::MainWindow& form = *editor.window;
  editor.connectTo(device.name());
  QVERIFY(editor.found(1));

  // A meter message is 15 bytes: 220 a second is about what the cable carries.
  QCOMPARE(device.command("meters 220"), QString("ok"));
  QVERIFY(waitFor([&] { return editor.meterRecords >= 50; }));
  const int metersBefore = editor.meterRecords;

  // Every band to its own value, linked left and right, at drag pace; the
  // delays move too (two-byte values).
  form.Sysexin().elapse();
  auto valueOf = [](int band) { return (band * 7) % 61; };
  for (int band = 3; band <= 33; ++band) {
    editor.dragBand(band, valueOf(band));
    if (band % 4 == 0) form.delayPage().delayl->setValue(100 * band);
    QTest::qWait(8);
  }
  form.delayPage().delayr->setValue(4321);
  QVERIFY(waitFor([&] { return editor.sent(); }));

  // The editor answers a data request in the middle of the flood.
  auto ask = [&] {
    form.Sysexin().elapse();
    form.cloneClick();
  };
  ask();
  QVERIFY(editor.waitAskingAgain("dump among the meters", [&] { return editor.dumps.size() >= 2; }, ask));
  // The meters kept moving (applied once a frame, newest values winning).
  QVERIFY(waitFor([&] { return editor.meterRecords > metersBefore + 20; }));

  // Every edit the editor sent is on the device. JACK may drop what a
  // client that missed its cycle would have read: what is not there is
  // edited again (from another value and back), and counted.
  auto missing = [&] {
    QStringList wrong;
    for (int band = 3; band <= 33; ++band) {
      const int v = valueOf(band);
      if (device.get(0, band) != DeviceProgram::value(0, band, {v})) wrong << QString("left %1").arg(band);
      if (device.get(0, band + 31) != DeviceProgram::value(0, band + 31, {v})) wrong << QString("right %1").arg(band);
    }
    if (device.get(5, 11) != DeviceProgram::value(5, 11, {3200 / 128, 3200 % 128})) wrong << "delay left";
    if (device.get(5, 13) != DeviceProgram::value(5, 13, {4321 / 128, 4321 % 128})) wrong << "delay right";
    return wrong;
  };
  QStringList wrong;
  QVERIFY2(editor.waitAskingAgain(
               "edits on the device", [&] { return (wrong = missing()).isEmpty(); },
               [&] {
                 qWarning("edited again, not on the device: %s", qPrintable(wrong.join(", ")));
                 form.Sysexin().elapse();
                 for (int band = 3; band <= 33; ++band) {
                   editor.dragBand(band, (valueOf(band) + 1) % 61);
                   editor.dragBand(band, valueOf(band));
                 }
                 form.delayPage().delayl->setValue(3201);
                 form.delayPage().delayl->setValue(3200);
                 form.delayPage().delayr->setValue(4322);
                 form.delayPage().delayr->setValue(4321);
               }),
           qPrintable("not on the device: " + wrong.join(", ")));
  QCOMPARE(device.command("meters 0"), QString("ok"));
  QVERIFY(editor.boxes().isEmpty());
}

QTEST_MAIN(JackDrillsTest)
#include "jack_drills_test.moc"
