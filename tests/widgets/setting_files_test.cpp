// Setting files and the menu bar: the current setting (the last dump with
// the user's later edits) saved as one dump, opened again into every page
// with nothing sent, an archive's dump chosen, bad files refused with
// nothing changed, a failed save leaving the earlier file as it was.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/menu_bar.h"
#include "app/setting_files.h"
#include "device/virtual_deq2496.h"
#include "harness.h"
#include "pages/delay_page.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/memory_page.h"
#include "protocol/syx_file.h"
#include "widget_test.h"

namespace setting_files_test {

using namespace testing_support;

namespace {

Bytes readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = f.readAll();
  return Bytes(data.begin(), data.end());
}

void writeAll(const QString& path, const Bytes& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// The byte positions where two dumps differ, for a readable failure.
QString differences(const Bytes& a, const Bytes& b) {
  QStringList out;
  if (a.size() != b.size()) out << QString("sizes %1 and %2").arg(a.size()).arg(b.size());
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) out << QString("byte %1: %2 and %3").arg(i).arg(a[i]).arg(b[i]);
  }
  return out.join("; ");
}
#define COMPARE_DUMPS(a, b) QVERIFY2((a) == (b), qPrintable(differences((a), (b))))

// Ticked on the built-in virtual device, whose dump has arrived; memory
// output 0 ticked too, to see anything the editor sends.
struct OnDevice : Harness {
  OnDevice() {
    tickInput(virtualInput());
    tickOutput(virtualOutput());
    tickOutput(0);
    deliver();
    f().waitclone().elapse();  // the dump request after the identify reply
    deliver();
    quiet();
    takeSent();
  }
};

}  // namespace

class SettingFilesTest : public QObject {
  Q_OBJECT
 private slots:
  void menuItemsAndWhenTheyAct();
  void saveThenOpenRoundTrip();
  void archiveLetsTheUserChoose();
  void badFilesAreRefusedWithNothingChanged();
  void failedSaveKeepsTheEarlierFile();
  void savesEveryCollectedPresetDump();
  void sendsTheSettingInMapOrderAndReportsDifferences();
  void theDevicesOwnEditsArePartOfTheSetting();
  void aLongerDumpOpensWithANote();
};

void SettingFilesTest::menuItemsAndWhenTheyAct() {
  Harness h;
  app::MenuBar& m = h.f().menu();
  QCOMPARE(m.openSetting->shortcut(), QKeySequence(QKeySequence::Open));
  QCOMPARE(m.saveSetting->shortcut(), QKeySequence(QKeySequence::Save));
  QCOMPARE(m.quit->shortcut(), QKeySequence(QKeySequence::Quit));
  QStringList menus;
  for (QAction* a : h.f().menuBar()->actions()) menus << a->text();
  QCOMPARE(menus, QStringList({"&File", "&Edit", "&View", "&Device", "&Help"}));
  // Nothing to save and nowhere to send before a port and a dump.
  QVERIFY(m.openSetting->isEnabled());
  QVERIFY(!m.saveSetting->isEnabled());
  QVERIFY(!m.searchDevice->isEnabled());
  QVERIFY(!m.getValues->isEnabled());

  h.tickInput(0);
  h.tickOutput(0);
  QVERIFY(m.searchDevice->isEnabled());
  h.takeSent();
  m.searchDevice->trigger();
  const auto sent = h.takeSysEx();
  QCOMPARE(sent.size(), std::size_t(1));
  QCOMPARE(sent[0], Bytes({0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x01, 0xF7}));
  h.receive(0, device::VirtualDeq2496(0x00).fullDump());
  QVERIFY(m.saveSetting->isEnabled());
}

void SettingFilesTest::saveThenOpenRoundTrip() {
  QTemporaryDir dir;
  const QString path = dir.filePath("setting.syx");
  OnDevice a;
  QVERIFY(a.f().settingFiles().hasSetting());
  // Edits after the dump: a graphic EQ band and the left delay.
  a.f().geqPage().setBandFromDevice(5, 50);
  a.f().delayPage().delayl->setValue(1234);
  QVERIFY(!a.takeSysEx().empty());
  a.f().settingFiles().setDialogs({nullptr, [&](const QString&) { return path; }, nullptr, nullptr, nullptr});
  a.f().menu().saveSetting->trigger();
  QVERIFY(a.errors.isEmpty());
  // The file is the device's own dump after the same edits, byte for byte.
  const Bytes saved = readAll(path);
  QCOMPARE(saved.size(), std::size_t(protocol::kDumpLength));
  QCOMPARE(saved, a.virtualDevice->device().fullDump());

  Harness b;
  b.tickOutput(0);
  b.quiet();
  b.takeSent();
  b.f().settingFiles().setDialogs({[&] { return path; }, nullptr, nullptr, nullptr, nullptr});
  b.f().menu().openSetting->trigger();
  QVERIFY(b.errors.isEmpty());
  QCOMPARE(b.f().geqPage().GeqValues, a.f().geqPage().GeqValues);
  QCOMPARE(b.f().delayPage().delayl->value(), 1234);
  QCOMPARE(b.f().settingFiles().currentSetting(), saved);
  QVERIFY(b.takeSent().empty());  // loading sends nothing
}

void SettingFilesTest::archiveLetsTheUserChoose() {
  QTemporaryDir dir;
  const QString path = dir.filePath("archive.syx");
  std::vector<Bytes> dumps;
  for (int k = 0; k < 3; ++k) {
    Bytes d = device::VirtualDeq2496(0x00).fullDump();
    d[13] = static_cast<std::uint8_t>(10 * k);  // left band 1
    std::string name = "Preset " + std::to_string(k + 1);
    for (std::size_t c = 0; c < name.size(); ++c) protocol::writeDumpField(d, protocol::DumpFieldId::PresetName, int(c), name[c]);
    dumps.push_back(d);
  }
  writeAll(path, protocol::writeSettingFile(dumps));

  Harness h;
  QStringList offered;
  int answer = 1;
  h.f().settingFiles().setDialogs({[&] { return path; }, nullptr, [&](const QStringList& items) {
                                     offered = items;
                                     return answer;
                                   }, nullptr, nullptr});
  QVERIFY(h.f().settingFiles().openSetting());
  QCOMPARE(offered.size(), 3);
  QVERIFY(offered[0].startsWith("1: Preset 1"));
  QCOMPARE(int(h.f().geqPage().GeqValues[3]), 10);
  QCOMPARE(h.f().settingFiles().currentSetting(), dumps[1]);

  answer = -1;  // cancelled: nothing changes
  QVERIFY(!h.f().settingFiles().openSetting());
  QCOMPARE(h.f().settingFiles().currentSetting(), dumps[1]);
}

void SettingFilesTest::badFilesAreRefusedWithNothingChanged() {
  QTemporaryDir dir;
  const Bytes good = device::VirtualDeq2496(0x00).fullDump();
  Bytes foreign = good;
  foreign[3] = 0x33;
  // A dump the decoder could read, ending before the delays and the name.
  Bytes shortDump(good.begin(), good.begin() + 299);
  shortDump.push_back(0xF7);
  struct Case {
    const char* file;
    Bytes bytes;
    const char* problem;
  } cases[] = {
      {"text.syx", {'n', 'o', 't', ' ', 's', 'y', 'x'}, "not a SysEx file"},
      {"cut.syx", Bytes(good.begin(), good.end() - 5), "truncated"},
      {"short.syx", shortDump, "holds 300 bytes, shorter than the 377 bytes of a whole setting"},
      {"foreign.syx", foreign, "another maker or model"},
      {"huge.syx", Bytes(protocol::kMaxSettingFileSize + 10, 0xF0), "larger than 1 MB"},
  };
  OnDevice h;
  const Bytes before = h.f().settingFiles().currentSetting();
  const auto geqBefore = h.f().geqPage().GeqValues;
  for (const Case& c : cases) {
    const QString path = dir.filePath(c.file);
    writeAll(path, c.bytes);
    h.errors.clear();
    h.expectError(c.file);
    QVERIFY(!h.f().settingFiles().openSettingFile(path));
    QCOMPARE(h.errors.size(), 1);
    QVERIFY2(h.errors[0].contains(c.problem) && h.errors[0].contains(c.file), qPrintable(h.errors[0]));
    COMPARE_DUMPS(h.f().settingFiles().currentSetting(), before);
    QCOMPARE(h.f().geqPage().GeqValues, geqBefore);
    QVERIFY(h.takeSent().empty());
  }
  h.errors.clear();
  h.expectError("missing.syx");
  QVERIFY(!h.f().settingFiles().openSettingFile(dir.filePath("missing.syx")));
  QCOMPARE(h.errors.size(), 1);
}

void SettingFilesTest::failedSaveKeepsTheEarlierFile() {
  QTemporaryDir dir;
  OnDevice h;
  const QString path = dir.filePath("kept.syx");
  const Bytes earlier = {0xF0, 0x01, 0xF7};
  writeAll(path, earlier);
  // A file in a folder that does not exist cannot be written.
  h.expectError("was not saved");
  QVERIFY(!h.f().settingFiles().saveSettingFile(dir.filePath("no/such/folder/x.syx")));
  QCOMPARE(h.errors.size(), 1);
  QVERIFY(h.errors[0].contains("was not saved"));
  QCOMPARE(readAll(path), earlier);
  // Saving over it replaces it whole.
  QVERIFY(h.f().settingFiles().saveSettingFile(path));
  QCOMPARE(readAll(path), h.f().settingFiles().currentSetting());
}

void SettingFilesTest::savesEveryCollectedPresetDump() {
  QTemporaryDir dir;
  const QString path = dir.filePath("presets.syx");
  OnDevice h;
  pages::MemoryPage& memory = h.f().memoryPage();
  app::MenuBar& m = h.f().menu();
  m.updateItems();
  QVERIFY(!m.saveAllPresets->isEnabled());  // nothing collected yet
  memory.getPresetsButton->click();
  m.updateItems();
  QVERIFY(!m.saveAllPresets->isEnabled());  // not while collecting
  for (int tick = 1; tick <= pages::MemoryPage::kRequests; ++tick) {
    h.f().presetTimer().elapse();
    h.deliver();
  }
  QVERIFY(m.saveAllPresets->isEnabled());
  h.f().settingFiles().setDialogs({nullptr, [&](const QString& caption) {
                                     return caption == "Save All Presets" ? path : QString();
                                   }, nullptr, nullptr, nullptr});
  m.saveAllPresets->trigger();
  QVERIFY(h.errors.isEmpty());

  // The archive holds every preset's whole dump, in list order, and reads back.
  std::vector<Bytes> expected;
  const device::VirtualDeq2496& deq = h.virtualDevice->device();
  for (int n = 1; n <= device::VirtualDeq2496::kPresets; ++n) {
    if (Bytes d = deq.presetDump(n); !d.empty()) expected.push_back(d);
  }
  QVERIFY(expected.size() > 1);
  const Bytes saved = readAll(path);
  QCOMPARE(saved, protocol::writeSettingFile(expected));
  const protocol::SettingFile read = protocol::readSettingFile(saved);
  QVERIFY(read.ok());
  QCOMPARE(read.dumps.size(), expected.size());
}

void SettingFilesTest::sendsTheSettingInMapOrderAndReportsDifferences() {
  QTemporaryDir dir;
  const QString path = dir.filePath("setting.syx");
  Bytes setting = device::VirtualDeq2496(0x00).fullDump();
  setting[13] = 7;   // left band 1
  setting[320] = 9;  // left delay, high byte
  writeAll(path, setting);

  Harness h;
  h.tickInput(0);
  h.tickOutput(0);
  h.quiet();
  h.takeSent();
  QStringList reports;
  int cancelAt = -1;
  h.f().settingFiles().setDialogs({[&] { return path; }, nullptr, nullptr,
                                   [&](int done, int) { return done != cancelAt; },
                                   [&](const QString& text) { reports << text; }});
  QVERIFY(!h.f().menu().sendSetting->isEnabled());  // no setting yet
  QVERIFY(h.f().settingFiles().openSetting());
  h.f().menu().updateItems();
  QVERIFY(h.f().menu().sendSetting->isEnabled());
  QVERIFY(h.takeSent().empty());
  h.quiet();

  // Every sent parameter the dump carries, in map order, with the side byte
  // of the mode the editor is in, then the request.
  auto expectedWithSide = [](const Bytes& setting, std::uint8_t side) {
    std::vector<Bytes> expected;
    for (const protocol::ParamEntry& e : protocol::parameterMap()) {
      if (!e.sent || e.dump < 0) continue;
      for (int i = 0; i < e.count; ++i) {
        const protocol::ParamRef ref{&e, i};
        const auto at = std::size_t(*ref.dumpOffset());
        Bytes m{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, ref.module(), side, ref.offset()};
        if (e.pair()) {
          m.insert(m.end(), {0x02, setting[at], setting[at + 1]});
        } else {
          m.insert(m.end(), {0x01, setting[at]});
        }
        m.push_back(0xF7);
        expected.push_back(m);
      }
    }
    expected.push_back({0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x60, 0x00, 0xF7});
    return expected;
  };
  h.f().ioPage().Mode->setItemIndex(1);  // "Dual Mono"
  h.takeSent();
  h.f().menu().sendSetting->trigger();
  std::vector<Bytes> sent = h.takeSysEx();
  const std::vector<Bytes> dualMono = expectedWithSide(setting, 0x00);
  QCOMPARE(sent.size(), dualMono.size());
  QCOMPARE(sent, dualMono);
  QVERIFY(reports.isEmpty());

  // The device's dump comes back with one band different.
  Bytes answer = setting;
  answer[13] = 8;
  h.receive(0, answer);
  QCOMPARE(reports.size(), 1);
  QVERIFY2(reports[0].contains("1 parameter") && reports[0].contains("geq.left.band 1: sent 7, the device has 8"),
           qPrintable(reports[0]));
  h.receive(0, answer);  // a later dump is no answer to it
  QCOMPARE(reports.size(), 1);

  // Sent again in Stereo, whose side byte every message carries, and
  // answered alike: nothing differs.
  h.quiet();
  h.f().ioPage().Mode->setItemIndex(0);  // "Stereo"
  h.takeSent();
  QVERIFY(h.f().settingFiles().sendSettingToDevice());
  QCOMPARE(h.takeSysEx(), expectedWithSide(answer, 0x01));
  h.receive(0, answer);
  QCOMPARE(reports.size(), 2);
  QCOMPARE(reports[1], QString("The device took every parameter of the setting."));

  // Cancelled after five: five changes went out, no request, no report.
  h.quiet();
  h.takeSent();
  cancelAt = 5;
  QVERIFY(!h.f().settingFiles().sendSettingToDevice());
  QCOMPARE(h.takeSysEx().size(), std::size_t(5));
  h.receive(0, answer);
  QCOMPARE(reports.size(), 2);
}

void SettingFilesTest::theDevicesOwnEditsArePartOfTheSetting() {
  OnDevice h;
  device::VirtualService& deq = *h.virtualDevice;
  const Bytes pair = {0x05, 0x11};
  struct Edit {
    std::uint8_t module, offset;
    Bytes values;
  } edits[] = {
      {5, 1, {2}},      // input source
      {5, 11, pair},    // left delay
      {5, 5, {12}},     // gain offset
      {0, 7, {44}},     // graphic EQ left band 5
      {0, 65, {20}},    // graphic EQ left gain
      {1, 64, {50}},    // parametric left band 2 gain
      {1, 93, {0}},     // parametric right band 1 type
      {7, 8, {1}},      // right parametric EQ bypassed
  };
  for (const Edit& e : edits) {
    deq.editOnDevice(e.module, e.offset, e.values);
    h.deliver();
  }
  QCOMPARE(h.f().geqPage().GeqValues[7], std::uint8_t(44));
  COMPARE_DUMPS(h.f().settingFiles().currentSetting(), deq.device().fullDump());

  // With "Recieve" unticked the band stays where it is on the screen, and
  // so in the setting.
  Bytes before = h.f().settingFiles().currentSetting();
  h.f().geqPage().sysExReceive->setChecked(false);
  deq.editOnDevice(0, 8, Bytes{3});
  h.deliver();
  QCOMPARE(int(h.f().geqPage().GeqValues[8]), int(before[17]));
  COMPARE_DUMPS(h.f().settingFiles().currentSetting(), before);

  // A band the device moves by a control change is in the setting too.
  h.tickInput(0);
  h.quiet();
  h.f().geqPage().ccReceive->setChecked(true);
  const auto channel = h.f().RemoteState().Channel;
  h.receive(0, {std::uint8_t(0xB0 + channel), 9, 55});  // left band 7 at 60 - 55
  QCOMPARE(int(h.f().geqPage().GeqValues[9]), 5);
  before[13 + 2 * 6] = 5;
  COMPARE_DUMPS(h.f().settingFiles().currentSetting(), before);
}

void SettingFilesTest::aLongerDumpOpensWithANote() {
  QTemporaryDir dir;
  const QString path = dir.filePath("longer.syx");
  Bytes longer = device::VirtualDeq2496(0x00).fullDump();
  longer[13] = 12;  // left band 1
  longer.insert(longer.end() - 1, {0x05, 0x06});
  writeAll(path, longer);
  Harness h;
  QStringList notes;
  h.f().settingFiles().setNoteSink([&](const QString& text) { notes << text; });
  QVERIFY(h.f().settingFiles().openSettingFile(path));
  QVERIFY(h.errors.isEmpty());
  QCOMPARE(int(h.f().geqPage().GeqValues[3]), 12);
  QCOMPARE(notes.size(), 1);
  QVERIFY2(notes[0].contains("longer.syx") && notes[0].contains("379 bytes, 2 more than a whole setting"),
           qPrintable(notes[0]));
  QCOMPARE(h.f().settingFiles().currentSetting(), longer);

  // A whole dump opens without one.
  const QString whole = dir.filePath("whole.syx");
  writeAll(whole, device::VirtualDeq2496(0x00).fullDump());
  QVERIFY(h.f().settingFiles().openSettingFile(whole));
  QCOMPARE(notes.size(), 1);
}

}  // namespace setting_files_test

QUORVANE_WIDGET_TEST(setting_files_test, setting_files_test::SettingFilesTest)
#include "setting_files_test.moc"
