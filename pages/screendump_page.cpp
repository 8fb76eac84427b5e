/*
 * Shows the device's screen in a drawn front-panel picture and lets the user ask for, copy and
 * save screen dumps. The "Get Screendump" button sends a request to each checked output. Every
 * incoming screen-dump record, asked for or not, is turned into a two-colour image by screenImage
 * and shown in the display window. screen_ always holds the last image set, starting with a
 * placeholder. Copy puts screen_ on the clipboard. Save copies it too, encodes it as JPEG and
 * writes it through QSaveFile to a name from askFileName.
 */
#include "pages/screendump_page.h"

#include <cstring>
#include <exception>
#include <vector>

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>

#include "protocol/sysex.h"
#include "state/jpeg_file.h"
#include "state/pictures.h"

namespace pages {
namespace {

// Both rectangles are in page coordinates. The display window lies inside the panel, so the panel
// painter draws it shifted by the panel's top-left corner.
constexpr QRect kPanel{16, 41, 750, 121};
constexpr QRect kDisplay{155, 64, protocol::kScreenWidth, protocol::kScreenHeight};
const QColor kLit(state::kScreenLitRgb[0], state::kScreenLitRgb[1], state::kScreenLitRgb[2]);

// The front panel around the display window: the menu keys left of it, the
// page keys and the data wheel right of it.
QPixmap frontPanel(qreal dpr) {
  QPixmap pixmap = state::hiDpiPixmap(kPanel.size(), dpr);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient body(0, 0, 0, kPanel.height());
  body.setColorAt(0, QColor(70, 72, 76));
  body.setColorAt(1, QColor(38, 40, 44));
  p.setPen(QPen(QColor(20, 20, 22), 1));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(0.5, 0.5, kPanel.width() - 1, kPanel.height() - 1), 8, 8);

  // The display window with its bezel.
  const QRect window = kDisplay.translated(-kPanel.topLeft());
  p.setBrush(QColor(16, 16, 18));
  p.setPen(QPen(QColor(110, 112, 118), 2));
  p.drawRoundedRect(window.adjusted(-6, -6, 6, 6), 4, 4);
  p.fillRect(window, Qt::black);

  p.setPen(QColor(200, 200, 204));
  QFont font("Verdana");
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(12, 8, 120, 16), Qt::AlignLeft, "DEQ2496");
  font.setBold(false);
  font.setPixelSize(8);
  p.setFont(font);

  // Menu keys in two columns of four.
  const char* const keys[] = {"GEQ", "PEQ", "DEQ", "WIDTH", "DYN", "I/O", "UTIL", "MEM"};
  for (int k = 0; k < 8; ++k) {
    // k % 2 picks the column (x 14 or 72) and k / 2 the row (y 30, 51, 72, 93), so the keys fill
    // the grid left to right, then down.
    const QRectF key(14 + (k % 2) * 58, 30 + (k / 2) * 21, 48, 14);
    p.setPen(QPen(QColor(15, 15, 15), 1));
    p.setBrush(QColor(150, 152, 158));
    p.drawRoundedRect(key, 3, 3);
    p.setPen(Qt::black);
    p.drawText(key, Qt::AlignCenter, keys[k]);
  }

  // Page keys, the data wheel and two more keys.
  const int right = window.right() + 20;
  for (int k = 0; k < 2; ++k) {
    const QRectF key(right + k * 40, 38, 30, 18);
    p.setPen(QPen(QColor(15, 15, 15), 1));
    p.setBrush(QColor(150, 152, 158));
    p.drawRoundedRect(key, 3, 3);
    p.setPen(Qt::black);
    p.drawText(key, Qt::AlignCenter, k == 0 ? "<" : ">");
  }
  p.setPen(QColor(215, 215, 220));
  p.drawText(QRectF(right, 22, 70, 12), Qt::AlignHCenter, "PAGE");
  // The gradient's focal point lies above and left of its centre, and the knob is drawn 6 px
  // lower, which puts the light part toward its top left. The short line drawn next is the knob's
  // marker.
  QRadialGradient knob(QPointF(right + 150, 52), 36, QPointF(right + 140, 40));
  knob.setColorAt(0, QColor(120, 122, 128));
  knob.setColorAt(1, QColor(25, 25, 28));
  p.setPen(QPen(QColor(10, 10, 10), 2));
  p.setBrush(knob);
  p.drawEllipse(QPointF(right + 150, 58), 34, 34);
  p.setPen(QPen(QColor(220, 220, 225), 3));
  p.drawLine(QPointF(right + 150, 30), QPointF(right + 150, 42));
  for (int k = 0; k < 2; ++k) {
    const QRectF key(right + k * 40, 76, 30, 18);
    p.setPen(QPen(QColor(15, 15, 15), 1));
    p.setBrush(QColor(150, 152, 158));
    p.drawRoundedRect(key, 3, 3);
  }
  p.setPen(QColor(215, 215, 220));
  p.drawText(QRectF(right - 10, 96, 90, 12), Qt::AlignHCenter, "ENTER   BACK");
  return pixmap;
}

// What the display window shows until the first screen dump: white on
// black, the size of a screen dump.
QImage sampleScreen() {
  // This image starts out as screen_, so copying or saving before the first dump uses this
  // picture.
  QImage image(protocol::kScreenWidth, protocol::kScreenHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.drawRect(0, 0, image.width() - 1, image.height() - 1);
  // A 14 px white title bar with the caption in black, then the white name and hint below it.
  p.fillRect(0, 0, image.width(), 14, Qt::white);
  QFont font("Verdana");
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(4, 0, 300, 14), Qt::AlignVCenter | Qt::AlignLeft, "SCREEN DUMP");
  p.setPen(Qt::white);
  font.setPixelSize(18);
  p.setFont(font);
  p.drawText(QRect(0, 20, image.width(), 30), Qt::AlignCenter, "DEQ2496");
  font.setPixelSize(10);
  font.setBold(false);
  p.setFont(font);
  p.drawText(QRect(0, 52, image.width(), 20), Qt::AlignCenter, "Click \"Get Screendump\"");
  return image;
}

// Three bytes a pixel, rows without padding, as the JPEG encoder takes them.
std::vector<std::uint8_t> rgbBytes(const QImage& image) {
  // Copying row by row drops QImage's scan-line padding. For example, a width of 5 is 15 bytes of
  // pixels, but the scan line is padded to 16 bytes.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const auto rowBytes = static_cast<std::size_t>(rgb.width()) * 3;
  std::vector<std::uint8_t> out(rowBytes * static_cast<std::size_t>(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) {
    std::memcpy(out.data() + rowBytes * static_cast<std::size_t>(y), rgb.constScanLine(y), rowBytes);
  }
  return out;
}

}  // namespace

QImage screenImage(const protocol::ScreenPicture& picture) {
  QImage image(protocol::kScreenWidth, protocol::kScreenHeight, QImage::Format_RGB32);
  const QRgb lit = kLit.rgb();
  const QRgb dark = qRgb(0, 0, 0);
  for (int y = 0; y < protocol::kScreenHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Pixels are one byte each, row after row, kScreenWidth to a row. Any nonzero byte becomes the
    // lit colour and zero becomes black.
    const std::uint8_t* pixels = picture.pixels.data() + static_cast<std::size_t>(y) * protocol::kScreenWidth;
    for (int x = 0; x < protocol::kScreenWidth; ++x) line[x] = pixels[x] ? lit : dark;
  }
  return image;
}

ScreenDumpPage::ScreenDumpPage(QWidget* page, PageContext& context) : context_(context), page_(page) {
  GenericHandlers& handlers = context.handlers;
  backdrop = addPageBackground(page, "Image17");
  panelImage = new state::PictureBox(page);
  panelImage->setObjectName("Image15");
  panelImage->setGeometry(kPanel);
  panelImage->setPicture(frontPanel(panelImage->devicePixelRatioF()));
  screenView = new state::PictureBox(page);
  screenView->setObjectName("Image1");
  screenView->setGeometry(kDisplay);
  screen_ = sampleScreen();
  screenView->setPicture(QPixmap::fromImage(screen_));
  // The view stays disabled and hidden until show() puts the first dump in it.
  screenView->setEnabled(false);
  screenView->hide();

  Menuscreensel = addSelect(page, "Menuscreensel", "Menu Screen",
                            {"GEQ", "PEQ", "DEQ", "WIDTH", "DYN", "I/O", "FBD", "BYPASS", "UTIL", "RTA", "MEM", "METER"},
                            4, {16, 200, 470, 90}, 1);
  pageselector = addSelect(page, "pageselector", "Page", {"1", "2", "3", "4"}, 4, {500, 200, 220, 50}, 1);
  handlers.bindSelect(context.bound(Menuscreensel, "screen.menu"));
  handlers.bindSelect(context.bound(pageselector, "screen.page"));
  handlers.setMenuScreen(Menuscreensel);

  auto addButton = [page](const char* name, const char* caption, QRect geometry) {
    auto* button = new QPushButton(caption, page);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
  };
  Screendump = addButton("Screendump", "Get Screendump", {16, 310, 150, 30});
  copyButton = addButton("Button1", "Copy to Clipboard", {176, 310, 150, 30});
  savescreen = addButton("savescreen", "Save Screendump", {336, 310, 150, 30});
  connect(Screendump, &QPushButton::clicked, this, [this] { ScreendumpClick(); });
  connect(copyButton, &QPushButton::clicked, this, [this] { copyClick(); });
  connect(savescreen, &QPushButton::clicked, this, [this] { savescreenClick(); });

  // A screen dump is shown whenever one comes, asked for or not.
  connect(&context.incoming, &IncomingRecords::screenDump, this,
          [this](const protocol::ScreenPicture& picture) { DecodeScreenDump(picture); });
  // The default name source is the save dialog. A caller may replace askFileName, and an empty one
  // makes saving stop before writing.
  askFileName = [this] { return saveDialog(); };
}

void ScreenDumpPage::ScreendumpClick() {
  EditorHost& host = context_.host;
  // The request carries the device ID from the host's remote state and is built once for all
  // ports.
  const std::string request = protocol::screenDumpRequestText(host.RemoteState().DeviceId);
  host.forEachCheckedOutput([&](int port) {
    // Logging is switched off before each port's request is sent.
    host.setLogging(false);
    host.sendSysEx(port, request);
  });
}

void ScreenDumpPage::DecodeScreenDump(const protocol::ScreenPicture& picture) {
  show(screenImage(picture));
}

void ScreenDumpPage::show(const QImage& screen) {
  screen_ = screen;
  screenView->setPicture(QPixmap::fromImage(screen_));
  screenView->show();
  // raise() keeps the view stacked above the panel picture, over whose window it sits.
  screenView->raise();
}

void ScreenDumpPage::copyClick() { QGuiApplication::clipboard()->setImage(screen_); }

void ScreenDumpPage::savescreenClick() {
  // The clipboard gets the image even when encoding or writing fails later.
  copyClick();
  // The JPEG comes from the picture itself: another program may change the
  // clipboard at any time.
  std::vector<std::uint8_t> jpeg;
  try {
    // If the encoder throws, its message is shown and no file dialog opens.
    jpeg = state::encodeJpeg(rgbBytes(screen_), screen_.width(), screen_.height(), state::kJpegQuality);
  } catch (const std::exception& e) {
    context_.host.showError(QString::fromStdString(e.what()));
    return;
  }
  QString name = askFileName ? askFileName() : QString();
  // An empty name, from a cancelled dialog or a missing askFileName, ends the save without
  // writing.
  if (name.isEmpty()) return;
  // A name with no suffix gets ".jpg", so "shot" becomes "shot.jpg", while "shot.png" is kept as
  // it is.
  if (QFileInfo(name).suffix().isEmpty()) name += ".jpg";

  QSaveFile file(name);
  const auto size = static_cast<qint64>(jpeg.size());
  // QSaveFile writes to a temporary file and replaces the target only on commit. If opening, a
  // short write or the commit fails, an existing file keeps its old contents and the error is
  // shown.
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(reinterpret_cast<const char*>(jpeg.data()), size) == size && file.commit();
  if (!written) {
    context_.host.showError(QString("Cannot save the screen dump as %1: %2")
                                .arg(QDir::toNativeSeparators(name), file.errorString()));
  }
}

QString ScreenDumpPage::saveDialog() {
  // The dialog opens in the current directory and lists only *.jpg names.
  QFileDialog dialog(page_, "Save Screendump", QDir::currentPath(), "*.jpg");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix("jpg");
  dialog.setSizeGripEnabled(true);
  // Returns an empty string on cancel or with no file chosen; otherwise the first chosen file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace pages
