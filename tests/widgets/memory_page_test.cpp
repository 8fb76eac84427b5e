// The preset memory: the paced collection driven tick by tick from the test,
// which replies count as preset replies, the list lines, line clicks and
// double clicks, and the two preset selectors under the pages.

#define QTEST_QPA_MOUSE_HANDLING
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <QFontMetrics>

#include "harness.h"
#include "midi/hex.h"
#include "pages/io_page.h"
#include "pages/memory_page.h"
#include "pages/screendump_page.h"
#include "protocol/parameter_map.h"
#include "widget_test.h"

namespace memory_page_test {

using namespace testing_support;
using pages::MemoryPage;

namespace {

constexpr std::uint8_t kDevice = 0x13;

// The device's answer to the data request for preset `n`: a full dump with
// the number at byte 7 and the name at 360..375.
Bytes presetReply(int n, const std::string& name, std::size_t length = protocol::kDumpLength) {
  Bytes m(length, 0x00);
  const std::uint8_t header[] = {0xF0, 0x00, 0x20, 0x32, kDevice, 0x12, 0x20, std::uint8_t(n)};
  std::copy(std::begin(header), std::end(header), m.begin());
  for (std::size_t k = 0; k < 16; ++k) {
    if (360 + k < length) m[360 + k] = k < name.size() ? std::uint8_t(name[k]) : ' ';
  }
  m.back() = 0xF7;
  return m;
}

Bytes request(int preset) {
  return midi::HexToStream("F000203213" "1260" + QString::asprintf("%02X", preset).toStdString() + "F7");
}

std::string nameOf(int n) { return "Preset " + std::to_string(n); }

// Outputs 0 and 2 and input 0 ticked, a device on channel 3 found.
struct OnMemory : Harness {
  OnMemory(bool outputs = true) {
    tickInput(0);
    if (outputs) {
      tickOutput(0);
      tickOutput(2);
    }
    f().RemoteState().DeviceId = kDevice;
    f().RemoteState().Channel = kDevice & 0x0F;
    quiet();
    takeSent();
  }
  MemoryPage& memory() { return f().memoryPage(); }
  QStringList lines() {
    QStringList out;
    for (int k = 0; k < memory().presetmemory->count(); ++k) out << memory().presetmemory->item(k)->text();
    return out;
  }
  // Runs a whole collection; `answer(preset)` may reply to a request.
  void collect(const std::function<void(int preset)>& answer = {}) {
    memory().getPresetsButton->click();
    for (int tick = 1; tick <= MemoryPage::kRequests; ++tick) {
      QVERIFY(f().presetTimer().isRunning());
      f().presetTimer().elapse();
      if (answer) answer(tick - 1);
    }
    QVERIFY(!f().presetTimer().isRunning());
  }
};

}  // namespace

class MemoryPageTest : public QObject {
  Q_OBJECT
 private slots:
  void collectsTheNamesOfEveryPreset();
  void countsDownAndEndsWithoutADevice();
  void onlyFullDumpRepliesCount();
  void lateReplyStillBelongsToTheCollection();
  void lineClickSelectsDoubleClickLoads();
  void selectorsRecallTheirOwnPreset();
  void keyboardSelectsALineAsAClickDoes();
  void presetBoxesRecallOnlyAChosenItem();
  void comparePageClearsItsPictures();
  void builtInDeviceListsAndRecallsItsPresets();
  void listColumnsLineUp();
};

void MemoryPageTest::collectsTheNamesOfEveryPreset() {
  OnMemory h;
  QCOMPARE(h.memory().getPresetsButton->text(), QString("Get Presets"));
  QCOMPARE(h.f().showPresetBox->currentText(), QString("No Memories"));
  const QColor orange(255, 144, 0);
  QCOMPARE(h.memory().presetmemory->palette().color(QPalette::Text), orange);

  int replies = 0;
  h.collect([&](int preset) {
    // Two outputs, highest first, each asked for the preset of this tick.
    QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{request(preset), request(preset)}));
    if (preset == 1) {
      QVERIFY(!h.f().showPresetBox->isEnabled());
      QVERIFY(!h.f().loadPresetBox->isEnabled());
    }
    if (preset <= 64) {
      // Preset 0 answers too: its line is there already.
      h.receive(0, presetReply(preset, preset == 0 ? "Live" : nameOf(preset)));
      ++replies;
      QVERIFY(h.f().presetTimer().isRunning());  // the next request follows the reply
    }
  });
  QCOMPARE(replies, 65);
  const QStringList lines = h.lines();
  QCOMPARE(lines.size(), 65);
  QCOMPARE(lines[0], QString("   0 - Initial Data"));
  QCOMPARE(lines[9], QString("   9 - Preset 9        "));
  QCOMPARE(lines[10], QString("  10 - Preset 10       "));
  QCOMPARE(lines[64], QString("  64 - Preset 64       "));
  for (int k = 0; k < 65; ++k) QCOMPARE(h.memory().presetNumber(k), k);
  QCOMPARE(h.memory().getPresetsButton->text(), QString("Get Memories"));
  QCOMPARE(int(h.f().RemoteState().GatheringPresets), 0);
  QCOMPARE(h.memory().PresetRequestCount(), 66);

  for (QComboBox* combo : {h.f().showPresetBox, h.f().loadPresetBox}) {
    QVERIFY(combo->isEnabled());
    QCOMPARE(combo->count(), 65);
    QCOMPARE(combo->itemText(12), lines[12]);
    QCOMPARE(combo->itemData(12).toInt(), 12);
    QCOMPARE(combo->currentText(), QString("No selection"));
  }
  QCOMPARE(h.f().comparePage().compareto->count(), 65);
  // The replies were neither logged nor taken as the device byte.
  QVERIFY(h.f().logLines().isEmpty());
}

void MemoryPageTest::countsDownAndEndsWithoutADevice() {
  OnMemory h(false);
  h.memory().getPresetsButton->click();
  QCOMPARE(h.lines(), QStringList{"   0 - Initial Data"});
  QCOMPARE(int(h.f().RemoteState().GatheringPresets), 0);  // from the first tick on
  const std::map<int, QString> captions{{1, "63 presets left to go"},
                                        {64, "0 presets left to go"},
                                        {65, "-1 presets left to go"},
                                        {66, "Get Memories"}};
  for (int tick = 1; tick <= 66; ++tick) {
    h.f().presetTimer().elapse();
    QCOMPARE(int(h.f().RemoteState().GatheringPresets), tick < 66 ? 1 : 0);
    if (auto it = captions.find(tick); it != captions.end()) QCOMPARE(h.memory().getPresetsButton->text(), it->second);
  }
  QVERIFY(!h.f().presetTimer().isRunning());
  QVERIFY(h.takeSent().empty());
  QCOMPARE(h.lines(), QStringList{"   0 - Initial Data"});
  QCOMPARE(h.f().loadPresetBox->count(), 1);

  // A new click starts over from preset 0 with an emptied list.
  h.tickOutput(1);
  h.quiet();
  h.takeSent();
  h.memory().getPresetsButton->click();
  h.f().presetTimer().elapse();
  h.receive(0, presetReply(5, "Five"));
  h.memory().getPresetsButton->click();
  QCOMPARE(h.lines(), QStringList{"   0 - Initial Data"});
  QCOMPARE(h.memory().PresetRequestCount(), 0);
  h.f().presetTimer().elapse();
  QCOMPARE(h.takeSysEx().back(), request(0));
}

void MemoryPageTest::onlyFullDumpRepliesCount() {
  OnMemory h;
  int dumps = 0, meters = 0;
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::fullDump, [&] { ++dumps; });
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::meters, [&] { ++meters; });
  h.memory().getPresetsButton->click();
  h.f().presetTimer().elapse();
  h.f().presetTimer().elapse();
  h.f().presetTimer().stop();  // to see which messages restart the tick

  // Meter values and a device edit are dispatched as usual and restart nothing.
  h.receive(0, {0xF0, 0x00, 0x20, 0x32, kDevice, 0x12, 0x26, 0x00, 0x01, 0x10, 0x02, 0x20, 0x03, 0x30, 0xF7});
  h.receive(0, {0xF0, 0x00, 0x20, 0x32, kDevice, 0x12, 0x22, 0x05, 0x00, 0x01, 0x01, 0x02, 0xF7});
  QCOMPARE(meters, 1);
  QCOMPARE(h.f().ioPage().input->ItemIndex(), 2);
  QVERIFY(!h.f().presetTimer().isRunning());
  // A full dump too short to hold the name adds no line and is not read past its end.
  h.receive(0, presetReply(7, "Cut", 300));
  QVERIFY(!h.f().presetTimer().isRunning());
  // Another device model's long message is no reply either.
  Bytes other = presetReply(8, "Other");
  other[5] = 0x11;
  h.receive(0, other);
  QVERIFY(!h.f().presetTimer().isRunning());
  QCOMPARE(h.lines(), QStringList{"   0 - Initial Data"});

  // A preset reply restarts the tick; one line per preset number.
  h.receive(0, presetReply(1, "One"));
  QVERIFY(h.f().presetTimer().isRunning());
  h.receive(0, presetReply(1, "One again"));
  h.receive(0, presetReply(0, "Zero"));
  QCOMPARE(h.lines(), (QStringList{"   0 - Initial Data", "   1 - One             "}));
  QCOMPARE(dumps, 1);  // only the short dump went to the pages
}

void MemoryPageTest::lateReplyStillBelongsToTheCollection() {
  OnMemory h;
  int dumps = 0;
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::fullDump, [&] { ++dumps; });
  h.collect([&](int preset) {
    if (preset >= 1 && preset <= 62) h.receive(0, presetReply(preset, nameOf(preset)));
  });
  QVERIFY(h.memory().lateReplies->isRunning());
  // Preset 64's answer comes after the last tick.
  h.receive(0, presetReply(64, nameOf(64)));
  QCOMPARE(dumps, 0);
  QCOMPARE(h.lines().size(), 64);
  QCOMPARE(h.lines().last(), QString("  64 - Preset 64       "));
  QCOMPARE(h.f().showPresetBox->count(), 64);
  QCOMPARE(h.f().showPresetBox->itemData(63).toInt(), 64);
  QVERIFY(!h.f().presetTimer().isRunning());
  // The live setting (memory 0) and a preset already listed go to the pages.
  h.receive(0, presetReply(0, "Live"));
  h.receive(0, presetReply(5, nameOf(5)));
  QCOMPARE(dumps, 2);
  // A second later every dump is the pages' again.
  h.memory().lateReplies->elapse();
  QVERIFY(!h.memory().lateReplies->isRunning());
  h.receive(0, presetReply(63, nameOf(63)));
  QCOMPARE(dumps, 3);
  QCOMPARE(h.lines().size(), 64);
}

void MemoryPageTest::lineClickSelectsDoubleClickLoads() {
  OnMemory h;
  h.collect([&](int preset) {
    if (preset == 3 || preset == 12) h.receive(0, presetReply(preset, nameOf(preset)));
  });
  h.memory().lateReplies->elapse();
  h.form->show();
  h.f().pageTabs->setCurrentIndex(app::kPageMemory);
  QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
  QListWidget* list = h.memory().presetmemory;
  h.quiet();
  h.takeSent();

  auto click = [&](int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  };
  click(2);  // preset 12
  QCOMPARE(h.memory().loadPresetButton->text(), QString("Load Preset   12 - Preset 12       "));
  const Bytes select12{0xF0, 0x00, 0x20, 0x32, kDevice, 0x12, 0x22, 0x0B, 0x00, 0x02, 0x01, 12, 0xF7};
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{select12, select12}));

  click(1);  // preset 3
  h.takeSent();
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  std::vector<Bytes> sent = h.takeSysEx();
  QVERIFY(sent.size() >= 2);
  QCOMPARE((std::vector<Bytes>(sent.end() - 2, sent.end())), (std::vector<Bytes>{request(3), request(3)}));
  h.memory().loadPresetButton->click();
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{request(3), request(3)}));

  // The device's answer goes to the pages.
  int dumps = 0;
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::fullDump, [&] { ++dumps; });
  h.receive(0, presetReply(3, nameOf(3)));
  QCOMPARE(dumps, 1);

  // Nothing selected: nothing happens.
  list->setCurrentRow(-1);
  h.memory().presetLineClick();
  h.memory().presetmemoryClick();
  QVERIFY(h.takeSent().empty());
}

void MemoryPageTest::selectorsRecallTheirOwnPreset() {
  OnMemory h;
  h.collect([&](int preset) {
    if (preset == 12 || preset == 40) h.receive(0, presetReply(preset, nameOf(preset)));
  });
  h.memory().lateReplies->elapse();
  h.takeSent();

  emit h.f().loadPresetBox->activated(1);  // preset 12
  const Bytes programChange{0xC3, 12};
  QCOMPARE(h.takeSent(), (std::vector<Sent>{{2, true, programChange},
                                            {2, false, request(12)},
                                            {0, true, programChange},
                                            {0, false, request(12)}}));
  emit h.f().showPresetBox->activated(2);  // preset 40
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{request(40), request(40)}));

  // A new collection empties the list; until it ends the selectors keep
  // their lines and their numbers, and cannot be used.
  h.memory().getPresetsButton->click();
  QVERIFY(!h.f().loadPresetBox->isEnabled());
  QCOMPARE(h.f().loadPresetBox->count(), 3);
  h.f().presetTimer().stop();
  h.f().RemoteState().GatheringPresets = 0;
  h.takeSent();
  emit h.f().loadPresetBox->activated(2);
  QCOMPARE(h.takeSent().front(), (Sent{2, true, {0xC3, 40}}));
}

void MemoryPageTest::keyboardSelectsALineAsAClickDoes() {
  OnMemory h;
  h.collect([&](int preset) {
    if (preset == 3 || preset == 12 || preset == 40) h.receive(0, presetReply(preset, nameOf(preset)));
  });
  h.memory().lateReplies->elapse();
  h.form->show();
  h.f().pageTabs->setCurrentIndex(app::kPageMemory);
  QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
  QListWidget* list = h.memory().presetmemory;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  h.quiet();
  h.takeSent();

  const auto select = [](std::uint8_t preset) {
    return Bytes{0xF0, 0x00, 0x20, 0x32, kDevice, 0x12, 0x22, 0x0B, 0x00, 0x02, 0x01, preset, 0xF7};
  };
  struct Move {
    Qt::Key key;
    int row;
    std::uint8_t preset;
  };
  for (const Move& m : {Move{Qt::Key_Up, 1, 3}, Move{Qt::Key_End, 3, 40}, Move{Qt::Key_Home, 0, 0}}) {
    QTest::keyClick(list, m.key);
    QCOMPARE(list->currentRow(), m.row);
    QCOMPARE(h.memory().loadPresetButton->text(), "Load Preset " + list->item(m.row)->text());
    QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{select(m.preset), select(m.preset)}));
    h.quiet();
  }
  // "Load Preset ..." asks for the line reached with the keyboard.
  QTest::keyClick(list, Qt::Key_Down);
  h.takeSent();
  h.memory().loadPresetButton->click();
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{request(3), request(3)}));
  // A key that moves nothing selects nothing again.
  QTest::keyClick(list, Qt::Key_Home);
  h.quiet();
  h.takeSent();
  QTest::keyClick(list, Qt::Key_Home);
  QTest::keyClick(list, Qt::Key_Shift);
  QVERIFY(h.takeSent().empty());
}

void MemoryPageTest::presetBoxesRecallOnlyAChosenItem() {
  OnMemory h;
  h.form->show();
  QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
  QComboBox* const boxes[] = {h.f().showPresetBox, h.f().loadPresetBox};
  // The wheel as the window system delivers it, over the middle of `box`.
  const auto turnWheel = [](QWidget* box, int delta) {
    const QPointF at = QRectF(box->rect()).center();
    QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(box, &wheel);
  };
  const auto tryAccidents = [&](const QString& shown, int items) {
    for (QComboBox* box : boxes) {
      // Return and Enter in the box's text.
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Return);
      QTest::keyClick(box, Qt::Key_Enter);
      QTest::keyClick(box->lineEdit(), Qt::Key_Return);
      QCOMPARE(box->count(), items);
      QCOMPARE(box->currentIndex(), -1);
      QCOMPARE(box->currentText(), shown);
      QVERIFY(h.takeSent().empty());
    }
    for (QComboBox* box : boxes) {
      // Keys and the wheel that would step through the items of the closed
      // box, with the focus on it.
      box->setFocus();
      for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home,
                          Qt::Key_PageUp}) {
        QTest::keyClick(box, key);
      }
      turnWheel(box, -120);
      turnWheel(box, 120);
      QVERIFY(box->hasFocus());
      QCOMPARE(box->currentIndex(), -1);
      QCOMPARE(box->currentText(), shown);
      QVERIFY(h.takeSent().empty());
    }
    for (QComboBox* box : boxes) {
      // The wheel over a box that does not have the focus.
      h.memory().getPresetsButton->setFocus();
      for (int turn = 0; turn < 3; ++turn) turnWheel(box, -120);
      turnWheel(box, 120);
      QVERIFY(!box->hasFocus());
      QCOMPARE(box->currentIndex(), -1);
      QCOMPARE(box->currentText(), shown);
      QVERIFY(h.takeSent().empty());
    }
  };
  tryAccidents("No Memories", 0);
  if (QTest::currentTestFailed()) return;

  h.collect([&](int preset) {
    if (preset == 12 || preset == 40) h.receive(0, presetReply(preset, nameOf(preset)));
  });
  h.memory().lateReplies->elapse();
  h.quiet();
  h.takeSent();
  tryAccidents("No selection", 3);
  if (QTest::currentTestFailed()) return;

  // An item chosen from the list still recalls its preset.
  QComboBox* load = h.f().loadPresetBox;
  load->setFocus();
  load->showPopup();
  QAbstractItemView* view = load->view();
  QVERIFY(QTest::qWaitForWindowExposed(view->window()));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
  QCOMPARE(load->currentIndex(), 2);
  QCOMPARE(h.takeSent().front(), (Sent{2, true, {0xC3, 40}}));

  // The keyboard alike: Alt+Down opens the list, Up moves in it, and Return
  // there recalls the line reached.
  QTest::keyClick(load, Qt::Key_Down, Qt::AltModifier);
  QVERIFY(QTest::qWaitForWindowExposed(view->window()));
  QVERIFY(h.takeSent().empty());
  QTest::keyClick(view, Qt::Key_Up);
  QVERIFY(h.takeSent().empty());
  QTest::keyClick(view, Qt::Key_Return);
  QCOMPARE(load->currentIndex(), 1);
  QCOMPARE(h.takeSent().front(), (Sent{2, true, {0xC3, 12}}));
}

void MemoryPageTest::comparePageClearsItsPictures() {
  OnMemory h;
  pages::ComparePage& compare = h.f().comparePage();
  QVERIFY(!h.f().pageTabs->isTabVisible(app::kPageCompare));
  // The page is hidden and disabled; its handler still does what it does.
  compare.comparetoChange();
  for (state::PictureBox* image : {compare.newgeq, compare.orggeq}) {
    const QImage picture = image->picture().toImage();
    QCOMPARE(picture.size(), QSize(200, 70));
    QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(picture.pixelColor(199, 69), QColor(Qt::black));
  }
  QCOMPARE(compare.penColor, QColor(255, 144, 0));
}

void MemoryPageTest::builtInDeviceListsAndRecallsItsPresets() {
  Harness h;
  h.tickInput(h.virtualInput());
  h.tickOutput(h.virtualOutput());
  h.deliver();
  h.f().waitclone().elapse();  // the dump request after the identify reply
  h.deliver();
  h.quiet();
  const device::VirtualDeq2496& deq = h.virtualDevice->device();
  QCOMPARE(int(h.f().RemoteState().DeviceId), int(deq.deviceByte()));
  MemoryPage& memory = h.f().memoryPage();
  memory.getPresetsButton->click();
  for (int tick = 1; tick <= MemoryPage::kRequests; ++tick) {
    h.f().presetTimer().elapse();
    h.deliver();
  }
  QStringList expected{"   0 - Initial Data"};
  for (int n = 1; n <= device::VirtualDeq2496::kPresets; ++n) {
    const Bytes dump = deq.presetDump(n);
    if (!dump.empty()) expected << MemoryPage::presetLine(n, std::span<const std::uint8_t>(dump).subspan(360, 16));
  }
  QStringList lines;
  for (int k = 0; k < memory.presetmemory->count(); ++k) lines << memory.presetmemory->item(k)->text();
  QCOMPARE(lines, expected);
  QCOMPARE(lines[2], QString("   2 - Living Room     "));

  // "Load Preset" recalls it on the device, whose dump then goes to the pages.
  memory.lateReplies->elapse();
  int dumps = 0;
  QObject::connect(&h.f().incoming(), &pages::IncomingRecords::fullDump, [&] { ++dumps; });
  emit h.f().loadPresetBox->activated(2);
  h.deliver();
  QCOMPARE(dumps, 1);
  const Bytes live = deq.fullDump();
  QCOMPARE(std::string(live.begin() + 360, live.begin() + 376), deq.presetName(2));
}

// What the user sees: in the list's font every line, whatever its number and
// however narrow or wide the letters of its name, is as wide as every other,
// so the numbers and names stand in columns.
void MemoryPageTest::listColumnsLineUp() {
  OnMemory h;
  h.collect([&](int preset) {
    h.takeSent();
    if (preset > 64) return;
    const char* names[] = {"iiiiiiiiiiiiiiii", "WWWWWWWWWWWWWWWW", "1.1 l|l ,;:'!  .", "MMM mmm ### @@@@"};
    h.receive(0, presetReply(preset, names[preset % 4]));
  });
  const QStringList lines = h.lines();
  QCOMPARE(lines.size(), 65);
  const QFontMetrics metrics(h.memory().presetmemory->font());
  const int width = metrics.horizontalAdvance(lines[1]);
  QVERIFY(width > 0);
  for (int k = 1; k < lines.size(); ++k) {
    QCOMPARE(lines[k].size(), lines[1].size());
    QCOMPARE(metrics.horizontalAdvance(lines[k]), width);
    // The name's column starts at the same place on every line.
    QCOMPARE(metrics.horizontalAdvance(lines[k].left(7)), metrics.horizontalAdvance(lines[1].left(7)));
  }
}

}  // namespace memory_page_test

QUORVANE_WIDGET_TEST(memory_page_test, memory_page_test::MemoryPageTest)
#include "memory_page_test.moc"
