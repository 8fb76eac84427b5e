// REW filter files: File > Import Filters… shows the filters as requested and
// as the device will do them, and its Apply sends four parameter changes per
// band and side (type, frequency, gain, bandwidth) and fills the PEQ grid;
// a file without a usable filter is refused and sends nothing; File > Export
// Filters… writes the shown side's bands.

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/filter_import_dialog.h"
#include "app/menu_bar.h"
#include "harness.h"
#include "pages/io_page.h"
#include "pages/peq_page.h"
#include "widget_test.h"

namespace filter_import_test {

using namespace testing_support;
using app::FilterImportDialog;

namespace {

const char* const kExport =
    "Filter Settings file\n"
    "\n"
    "Room EQ V5.20\n"
    "Notes:\n"
    "Equaliser: Generic\n"
    "Filter  1: ON  PK       Fc   63,5 Hz  Gain  -5,4 dB  Q  2,93\n"
    "Filter  2: OFF None\n"
    "Filter  3: ON  LS 6dB   Fc   80,0 Hz  Gain   4,0 dB\n"
    "Filter  4: ON  PK       Fc   1013 Hz  Gain  -3,0 dB  Q  1,41\n"
    "Filter  5: ON  NO       Fc  120,0 Hz\n"
    "Filter  6: ON  PK       Fc   abc Hz  Gain  -3,0 dB  Q  1,41\n";

// One parameter change of module 1 as it goes out: offset and value bytes.
struct Change {
  int offset;
  std::vector<int> values;
  bool operator==(const Change&) const = default;
};

// Only messages of at least 13 bytes with 0x22 at index 6 and module 1 at index 7 are kept; the
// side byte at index 8 is dropped because the side is already part of the offset, and a second
// value is read only when the length byte at index 10 is 2.
std::vector<Change> changes(const std::vector<Bytes>& sent) {
  std::vector<Change> out;
  for (const Bytes& m : sent) {
    // F0 00 20 32 dev 12 22 module side offset len value [value2] F7
    if (m.size() < 13 || m[6] != 0x22 || m[7] != 1) continue;
    Change c{m[9], {m[11]}};
    if (m[10] == 2) c.values.push_back(m[12]);
    out.push_back(c);
  }
  return out;
}

// The four messages of band n on a side, as the PEQ page sends them.
std::vector<Change> bandMessages(bool left, int n, int type, int freqIndex, int gain, int bw) {
  const int side = left ? 0 : 1;
  return {{82 + 10 * side + n, {type}},
          {22 + 20 * side + 2 * n, {freqIndex / 128, freqIndex % 128}},
          {62 + 10 * side + n, {gain}},
          {2 + 10 * side + n, {bw}}};
}

// Sets up the window with input 0 and output 0 ticked, runs out the start-up guards and drops what
// was sent so far, so each test sees only import traffic. The two path callbacks return empty
// strings, and the review callback counts its calls before handing the dialog to onReview.
struct OnImport : Harness {
  QTemporaryDir dir;
  int reviews = 0;
  std::function<void(FilterImportDialog&)> onReview;

  OnImport() {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
    files().setDialogs({[] { return QString(); }, [](const QString&) { return QString(); },
                        [this](FilterImportDialog& dialog) {
                          ++reviews;
                          if (onReview) onReview(dialog);
                        }});
  }
  app::FilterFiles& files() { return *form->menu().filterFiles; }
  // Returns an empty path when the file cannot be opened; the content is written as given, so line
  // endings stay as they are.
  QString write(const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(content);
    return path;
  }
  std::vector<Change> sentChanges() { return changes(takeSysEx()); }
};

}  // namespace

class FilterImportTest : public QObject {
  Q_OBJECT
 private slots:
  void applySendsFourMessagesPerBandAndSide();
  void dialogShowsRequestedAndAchieved();
  void moreThanTenFiltersAreNotApplied();
  void fileWithoutUsableFilterIsRefused();
  void applyIsHeldBackWhileTheDeviceSends();
  void exportWritesTheShownSide();
  void shelfConversionPreampAndSampleRateAreShown();
};

void FilterImportTest::applySendsFourMessagesPerBandAndSide() {
  struct Case {
    FilterImportDialog::Sides sides;
    bool othersOff;
  };
  // Both sides, right only, and left only with the unused bands switched off.
  for (const Case c : {Case{FilterImportDialog::Both, false}, Case{FilterImportDialog::Right, false},
                       Case{FilterImportDialog::Left, true}}) {
    OnImport h;
    h.onReview = [&](FilterImportDialog& d) {
      d.setSides(c.sides);
      d.setOthersOff(c.othersOff);
      QVERIFY(d.apply());
    };
    QVERIFY(h.files().importFile(h.write("rew.txt", kExport)));
    QCOMPARE(h.reviews, 1);

    // 63.5 Hz -> index 100, -5.4 dB -> code 41, Q 2.93 -> "1/2"; corner 80 Hz
    // -> centre 100.7 Hz, index 140, +4 dB -> code 22, "Low 6dB"; 1013 Hz ->
    // index 341, code 36, "1".
    std::vector<Change> expected;
    for (const bool left : {true, false}) {
      // Skips the side that was not chosen: a Right-only import expects nothing for the left, and
      // a Left-only import nothing for the right.
      if (c.sides == (left ? FilterImportDialog::Right : FilterImportDialog::Left)) continue;
      for (const auto& band : {bandMessages(left, 1, 1, 100, 41, 13), bandMessages(left, 2, 1, 140, 22, 25),
                               bandMessages(left, 3, 1, 341, 36, 15)})
        expected.insert(expected.end(), band.begin(), band.end());
      if (c.othersOff)
        for (int n = 4; n <= 10; ++n) expected.push_back({82 + (left ? 0 : 10) + n, {0}});
    }
    QCOMPARE(h.sentChanges(), expected);

    // The grid shows the bands, the tables hold them.
    state::PeqSide& left = h.f().bandTables().PeqLeft;
    state::PeqSide& right = h.f().bandTables().PeqRight;
    const bool leftDone = c.sides != FilterImportDialog::Right;
    // An untouched side keeps 0 here, which is how a side that was not chosen shows up.
    QCOMPARE(int(left.band(3)->frequencyIndex()), leftDone ? 341 : 0);
    QCOMPARE(int(right.band(2)->BwIndex), leftDone && c.sides == FilterImportDialog::Left ? 0 : 25);
    if (leftDone) {
      // Going by these checks, the first cell argument is the row (2 frequency, 3 bandwidth, 4
      // gain, 1 type) and the second is the band.
      QCOMPARE(h.f().peqPage().cell(2, 1), QString("63.2"));
      QCOMPARE(h.f().peqPage().cell(3, 2), QString("Low 6dB"));
      QCOMPARE(h.f().peqPage().cell(4, 3), QString("-3.0"));
      QCOMPARE(h.f().peqPage().cell(1, 4), QString("Off"));
    }
    // Applying also switches to the PEQ page.
    QCOMPARE(h.f().pageTabs->currentIndex(), int(app::kPagePeq));
  }
}

// Only the three usable filters get rows; the skipped and unreadable lines are listed with their
// line numbers in the file.
void FilterImportTest::dialogShowsRequestedAndAchieved() {
  OnImport h;
  h.onReview = [](FilterImportDialog& d) {
    QCOMPARE(d.table->rowCount(), 3);
    QCOMPARE(d.table->item(0, 2)->text(), QString("63.5 Hz, -5.4 dB, Q 2.93 (0.49 oct)"));
    QCOMPARE(d.table->item(0, 3)->text(), QString("Band 1: 63.2 Hz, -5.5 dB, 1/2 oct (0.50 oct)"));
    QCOMPARE(d.table->item(0, 4)->text(), QString("-0.3 Hz, -0.1 dB, +0.01 oct"));
    QCOMPARE(d.table->item(1, 3)->text(), QString("Band 2: 100.0 Hz, +4.0 dB, Low 6dB"));
    const QString lines = d.lines->toPlainText();
    QVERIFY(lines.contains("Line 7 skipped (off in the file): Filter  2: OFF None"));
    QVERIFY(lines.contains("Line 10 skipped (type NO has no equivalent on the device)"));
    QVERIFY(lines.contains("Line 11 not understood (cannot read the value of fc)"));
    // Stereo: both sides by default.
    QCOMPARE(d.sides(), FilterImportDialog::Both);

    // The curves: the requested bell at its centre, the device's at its own.
    QVERIFY(std::abs(d.curves->requested()[341] - (-3.0f)) < 0.05f);
    // The curves are indexed like the frequency index, so 341 is the 1013 Hz bell's centre.
    QVERIFY(std::abs(d.curves->achieved()[341] - (-3.0f)) < 0.05f);
    // At 63 Hz the bell and the shelf add up; the device's sum stays near REW's.
    QVERIFY(d.curves->requested()[100] < -2.0f);
    QVERIFY(std::abs(d.curves->achieved()[100] - d.curves->requested()[100]) < 0.3f);
    d.reject();
  };
  // Rejecting makes importFile return false and send nothing.
  QVERIFY(!h.files().importFile(h.write("rew.txt", kExport)));
  QCOMPARE(h.reviews, 1);
  QVERIFY(h.takeSysEx().empty());  // cancelled: nothing sent
}

// Twelve bells at 50 to 600 Hz: only the first ten fit the device's bands, and with a single side
// chosen that gives 10 × 4 = 40 messages. The last one is left band 10's bandwidth at offset 2 +
// 10 = 12 with code 12, the code that Q 4.32 maps to.
void FilterImportTest::moreThanTenFiltersAreNotApplied() {
  OnImport h;
  QByteArray text = "Equaliser: Generic\n";
  for (int k = 1; k <= 12; ++k)
    text += QByteArray("Filter ") + QByteArray::number(k) + ": ON PK Fc " + QByteArray::number(50 * k) +
            " Hz Gain -2.0 dB Q 4.32\n";
  h.onReview = [](FilterImportDialog& d) {
    QCOMPARE(d.appliedCount(), 10);
    QCOMPARE(d.table->rowCount(), 12);
    QVERIFY(d.table->item(10, 3)->text().startsWith("not applied: more than ten filters, effect "));
    QVERIFY(d.table->item(11, 3)->text().startsWith("not applied: more than ten filters, effect "));
    // With all ten bands in use there are no other bands left to switch off, so the box is hidden.
    QVERIFY(!d.othersOffBox->isVisible());
    d.setSides(FilterImportDialog::Left);
    QVERIFY(d.apply());
  };
  QVERIFY(h.files().importFile(h.write("twelve.txt", text)));
  const auto sent = h.sentChanges();
  QCOMPARE(sent.size(), std::size_t(40));
  QCOMPARE(sent.back(), (Change{12, {12}}));  // band 10's bandwidth "1/3", last
}

// A refused file never reaches the review callback; the other two calls cover a text without
// filter lines and a file that does not exist, so three errors are recorded in all.
void FilterImportTest::fileWithoutUsableFilterIsRefused() {
  OnImport h;
  const QString path = h.write("none.txt", "Equaliser: Generic\nFilter 1: OFF None\nFilter 2: ON NO Fc 100 Hz\n");
  h.expectError("none.txt");
  h.expectError("text.txt");
  h.expectError("missing.txt");
  QVERIFY(!h.files().importFile(path));
  QCOMPARE(h.reviews, 0);
  QCOMPARE(h.errors.size(), 1);
  QCOMPARE(h.errors[0],
           QString("The filter file none.txt was not imported: none of its 2 filter line(s) gives a filter the "
                   "device can do."));
  QVERIFY(!h.files().importFile(h.write("text.txt", "just some text\n")));
  QVERIFY(h.errors[1].contains("holds no REW filter line"));
  QVERIFY(!h.files().importFile(h.dir.filePath("missing.txt")));
  QCOMPARE(h.errors.size(), 3);
  QVERIFY(h.takeSysEx().empty());
  // Left band 1's type is still 0, so nothing reached the band tables either.
  QCOMPARE(int(h.f().bandTables().PeqLeft.band(1)->BandType), 0);
}

void FilterImportTest::applyIsHeldBackWhileTheDeviceSends() {
  OnImport h;
  h.onReview = [&h](FilterImportDialog& d) {
    // Apply refuses while incoming SysEx has not yet settled, sends nothing and changes no band;
    // once the timer has elapsed the same dialog applies.
    h.f().Sysexin().start();  // an incoming SysEx just now
    QVERIFY(!d.apply());
    QVERIFY(d.status->text().startsWith("Nothing was sent"));
    QVERIFY(h.takeSysEx().empty());
    QCOMPARE(int(h.f().bandTables().PeqLeft.band(1)->BandType), 0);
    h.f().Sysexin().elapse();
    QVERIFY(d.apply());
  };
  QVERIFY(h.files().importFile(h.write("rew.txt", kExport)));
  // Both sides by default: 12 band messages plus 7 type-off messages per side, so the default here
  // includes the othersOff switches.
  QCOMPARE(h.sentChanges().size(), std::size_t(2 * (12 + 7)));
}

void FilterImportTest::exportWritesTheShownSide() {
  OnImport h;
  app::MenuBar& menu = h.f().menu();
  menu.updateItems();
  // Export stays disabled while every band on the shown side is off.
  QVERIFY(!menu.exportFilters->isEnabled());  // every band "Off": nothing to write
  QVERIFY(menu.importFilters->isEnabled());
  h.onReview = [](FilterImportDialog& d) {
    d.setSides(FilterImportDialog::Right);
    QVERIFY(d.apply());
  };
  QVERIFY(h.files().importFile(h.write("rew.txt", kExport)));
  menu.updateItems();
  // The import went to the right side, but the stereo view shows the left, which is still all off.
  QVERIFY(!menu.exportFilters->isEnabled());  // the left side is shown
  h.f().channelMode().setMode(state::ChannelMode::DualMono);
  h.f().channelMode().setShownSide(state::ChannelMode::Right);
  menu.updateItems();
  QVERIFY(menu.exportFilters->isEnabled());

  const QString path = h.dir.filePath("out.txt");
  QVERIFY(h.files().exportFile(path));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  QVERIFY(written.contains("right side"));
  // Reading the written file back gives the three exported bands, and the seven off bands come
  // back as skipped lines; each band must equal the right-side table entry.
  const state::RewImport back = state::readRewFilters(std::string_view(written.constData(), std::size_t(written.size())));
  QCOMPARE(back.filters.size(), std::size_t(3));
  QCOMPARE(back.skipped.size(), std::size_t(7));
  for (int n = 1; n <= 3; ++n)
    QCOMPARE(back.filters[std::size_t(n - 1)].band, *h.f().bandTables().PeqRight.band(n));
}

void FilterImportTest::shelfConversionPreampAndSampleRateAreShown() {
  OnImport h;
  // A shelf corner is moved up to its centre by the same factor as in the first test: 80 → 100.7
  // Hz there, 100 → 125.9 Hz here.
  h.f().ioPage().clksource->setItemIndex(3);  // 96 kHz
  h.onReview = [](FilterImportDialog& d) {
    QCOMPARE(d.sampleRate(), 96000.0);
    QCOMPARE(d.table->item(0, 2)->text(), QString("corner 100.0 Hz = centre 125.9 Hz, +4.0 dB"));
    const auto* heading = d.findChild<QLabel*>("importHeading");
    QVERIFY(heading);
    QVERIFY2(heading->text().contains("Warning: the filters boost up to 3.9 dB and the file has no preamp"),
             qPrintable(heading->text()));
    d.reject();
  };
  // A single line ending in a bare carriage return, with no header, is still read; the dialog is
  // rejected, so importFile returns false after one review.
  QVERIFY(!h.files().importFile(h.write("shelf.txt", "Filter  1: ON  LS 6dB   Fc  100,0 Hz  Gain   4,0 dB\r")));
  QCOMPARE(h.reviews, 1);
}

}  // namespace filter_import_test

QUORVANE_WIDGET_TEST(filter_import_test, filter_import_test::FilterImportTest)
#include "filter_import_test.moc"
