// The "ScreenDump" page: how a screen dump's bytes become pixels, the
// request to every ticked output, copying, and saving the picture as a JPEG
// file (the save dialog replaced by the test).

#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "harness.h"
#include "midi/hex.h"
#include "pages/screendump_page.h"
#include "protocol/screen_dump.h"
#include "state/jpeg_file.h"
#include "widget_test.h"

namespace screendump_page_test {

using namespace testing_support;
using pages::ScreenDumpPage;

namespace {

const QRgb kOrange = qRgb(255, 144, 0);
const QRgb kBlack = qRgb(0, 0, 0);

// A screen dump whose pixel bytes are all `fill`.
Bytes screenDump(std::uint8_t fill) {
  Bytes m{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x36};
  m.resize(protocol::kScreenDumpPixelEnd, fill);
  m.push_back(0xF7);
  return m;
}

int count(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
  }
  return n;
}

struct OnScreenDump : Harness {
  OnScreenDump() {
    tickInput(0);
    quiet();
  }
  ScreenDumpPage& page() { return form->screenDumpPage(); }
  QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

}  // namespace

class ScreenDumpPageTest : public QObject {
  Q_OBJECT
 private slots:
  void startsWithTheSampleScreenHidden();
  void bytesBecomeOrangeAndBlackPixels();
  void shortAndLongDumpsAreReadOnlyAsFarAsTheyHoldPixels();
  void requestGoesToEveryTickedOutputWithLoggingOff();
  void copyPutsThePictureOnTheClipboard();
  void saveWritesAColourJpegAndAddsTheExtension();
  void cancelledSaveWritesNothing();
  void failedWriteIsReportedAndLeavesNoFile();
};

void ScreenDumpPageTest::startsWithTheSampleScreenHidden() {
  OnScreenDump h;
  ScreenDumpPage& p = h.page();
  QVERIFY(p.screenView->isHidden());
  QVERIFY(!p.screenView->isEnabled());
  QCOMPARE(p.screenView->geometry(), QRect(155, 64, 322, 80));
  QCOMPARE(p.panelImage->geometry(), QRect(16, 41, 750, 121));
  QCOMPARE(p.screen().size(), QSize(322, 80));
  QVERIFY(count(p.screen(), kBlack) > 0);
  QVERIFY(count(p.screen(), qRgb(255, 255, 255)) > 0);
  QCOMPARE(p.Screendump->text(), QString("Get Screendump"));
  QCOMPARE(p.copyButton->text(), QString("Copy to Clipboard"));
  QCOMPARE(p.savescreen->text(), QString("Save Screendump"));
}

void ScreenDumpPageTest::bytesBecomeOrangeAndBlackPixels() {
  struct Case {
    const char* what;
    std::uint8_t fill;
    int at;             // a byte set apart from the fill, -1 none
    std::uint8_t value;
    int orange;         // orange pixels expected
    QPoint lit;         // one of them
  };
  const int all = 322 * 80;
  const Case cases[] = {
      {"all 7F", 0x7F, -1, 0, all, {160, 40}},
      {"all 00", 0x00, -1, 0, 0, {}},
      {"all 80: bit 7 is no pixel", 0x80, -1, 0, 0, {}},
      {"byte 7 = 40", 0x00, 7, 0x40, 1, {0, 0}},
      {"byte 7 = 01", 0x00, 7, 0x01, 1, {6, 0}},
      {"byte 53 = 40", 0x00, 53, 0x40, 1, {0, 1}},
      {"byte 3686 = 01", 0x00, 3686, 0x01, 1, {321, 79}},
  };
  OnScreenDump h;
  for (const Case& c : cases) {
    Bytes m = screenDump(c.fill);
    if (c.at >= 0) m[static_cast<std::size_t>(c.at)] = c.value;
    h.receive(0, m);
    const QImage& shown = h.page().screen();
    QVERIFY2(!h.page().screenView->isHidden(), c.what);
    QCOMPARE(shown.size(), QSize(322, 80));
    QVERIFY2(count(shown, kOrange) == c.orange, c.what);
    QVERIFY2(count(shown, kBlack) == all - c.orange, c.what);
    if (c.orange > 0) QVERIFY2(shown.pixel(c.lit) == kOrange, c.what);
    QVERIFY2(h.page().screenView->picture().toImage().convertToFormat(QImage::Format_RGB32) == shown, c.what);
  }
}

void ScreenDumpPageTest::shortAndLongDumpsAreReadOnlyAsFarAsTheyHoldPixels() {
  OnScreenDump h;
  // One row and a half, then F7: the first row lit, the rest black.
  Bytes shortDump{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x36};
  shortDump.resize(7 + 46 + 23, 0x7F);
  shortDump.push_back(0xF7);
  h.receive(0, shortDump);
  QCOMPARE(count(h.page().screen(), kOrange), 322 + 161);
  QCOMPARE(h.page().screen().pixel(160, 1), kOrange);
  QCOMPARE(h.page().screen().pixel(161, 1), kBlack);

  // Bytes past the picture are no pixels.
  Bytes longDump = screenDump(0x00);
  longDump.back() = 0x7F;
  longDump.insert(longDump.end(), {0x7F, 0x7F, 0xF7});
  h.receive(0, longDump);
  QCOMPARE(count(h.page().screen(), kOrange), 0);
  QVERIFY(h.errors.isEmpty());
}

void ScreenDumpPageTest::requestGoesToEveryTickedOutputWithLoggingOff() {
  OnScreenDump h;
  h.f().logging->setChecked(true);
  // No output ticked: nothing goes out, logging stays on.
  h.page().Screendump->click();
  QVERIFY(h.takeSent().empty());
  QVERIFY(h.f().logging->isChecked());

  h.tickOutput(0);
  h.tickOutput(2);
  h.quiet();
  h.takeSent();
  h.f().clearlog();
  h.page().Screendump->click();
  const Bytes request = midi::HexToStream("F00020320012" "76F7");
  QCOMPARE(h.takeSent(), (std::vector<Sent>{{2, false, request}, {0, false, request}}));
  QVERIFY(!h.f().logging->isChecked());
  QVERIFY(h.f().logLines().isEmpty());
}

void ScreenDumpPageTest::copyPutsThePictureOnTheClipboard() {
  OnScreenDump h;
  h.page().copyButton->click();
  QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), h.page().screen());
  h.receive(0, screenDump(0x7F));
  h.page().copyButton->click();
  QCOMPARE(count(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), kOrange), 322 * 80);
}

void ScreenDumpPageTest::saveWritesAColourJpegAndAddsTheExtension() {
  OnScreenDump h;
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  Bytes m = screenDump(0x00);
  for (std::size_t k = 7; k < 7 + 46 * 40; ++k) m[k] = 0x7F;  // the upper half lit
  h.receive(0, m);
  // Another program takes the clipboard while the dialog is open: the file
  // still holds the screen dump.
  h.page().askFileName = [&] {
    QGuiApplication::clipboard()->setText("something else");
    return dir.filePath("shot");
  };
  h.page().savescreen->click();
  QVERIFY(h.errors.isEmpty());
  QVERIFY(!QFile::exists(dir.filePath("shot")));
  const QByteArray bytes = h.readAll(dir.filePath("shot.jpg"));
  QVERIFY(!bytes.isEmpty());
  const state::JpegImage jpeg = state::decodeJpeg(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
  QCOMPARE(jpeg.width, 322);
  QCOMPARE(jpeg.height, 80);
  QCOMPARE(jpeg.components, 3);
  auto at = [&](int x, int y, int c) { return int(jpeg.pixels[static_cast<std::size_t>((y * 322 + x) * 3 + c)]); };
  QVERIFY(at(160, 20, 0) > 230 && std::abs(at(160, 20, 1) - 144) < 25 && at(160, 20, 2) < 40);  // orange
  QVERIFY(at(160, 60, 0) < 25 && at(160, 60, 1) < 25 && at(160, 60, 2) < 25);                   // black

  // A name with an extension is kept as it is, and JPEG is written anyway;
  // saving over a file replaces it.
  h.page().askFileName = [&] { return dir.filePath("shot.png"); };
  h.page().savescreen->click();
  h.page().savescreen->click();
  QVERIFY(h.readAll(dir.filePath("shot.png")).startsWith("\xFF\xD8\xFF"));
  QVERIFY(!QFile::exists(dir.filePath("shot.png.jpg")));
  QVERIFY(h.errors.isEmpty());
}

void ScreenDumpPageTest::cancelledSaveWritesNothing() {
  OnScreenDump h;
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  h.page().askFileName = [] { return QString(); };
  h.page().savescreen->click();
  QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  QVERIFY(h.errors.isEmpty());
  // The clipboard has the picture all the same.
  QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), h.page().screen());
}

void ScreenDumpPageTest::failedWriteIsReportedAndLeavesNoFile() {
  OnScreenDump h;
  QTemporaryDir dir;
  // A folder that cannot be written to; root may write anywhere, so there
  // the "folder" is a plain file instead.
  const QString folder = dir.filePath("locked");
  if (geteuid() != 0) {
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  } else {
    QFile file(folder);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  h.page().askFileName = [&] { return folder + "/shot"; };
  h.expectError("shot.jpg");
  h.page().savescreen->click();
  QCOMPARE(h.errors.size(), 1);
  QVERIFY(h.errors.first().contains("shot.jpg"));
  QVERIFY(!QFile::exists(folder + "/shot.jpg"));
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace screendump_page_test

QUORVANE_WIDGET_TEST(screendump_page_test, screendump_page_test::ScreenDumpPageTest)
#include "screendump_page_test.moc"
