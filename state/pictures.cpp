/*
 * Draws the window's pictures with QPainter into transparent images sized for a device pixel
 * ratio, and hands them out as pixmaps. The check images, the band knob and the module pictures
 * are drawn once per ratio and kept in static maps inside their public functions. The page
 * background is drawn afresh on each call. Each public function first turns a ratio of 0 or less
 * into the application's, so the caches are keyed by real ratios.
 */
#include "state/pictures.h"

#include <array>
#include <map>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace state {
namespace {

qreal ratioOrApplication(qreal dpr) {
  // Without an application object, qGuiApp is null and the ratio falls back to 1.0.
  if (dpr > 0) return dpr;
  return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// A transparent image of `width` x `height` logical pixels at `dpr`; a
// painter on it works in logical coordinates.
QImage blankImage(int width, int height, qreal dpr) {
  // Physical size is logical size times ratio, rounded: 15 x 15 at 1.5 gives 23 x 23 pixels.
  QImage image(qRound(width * dpr), qRound(height * dpr), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  // A new QImage's pixels are uninitialised, so it is cleared before anything is drawn.
  image.fill(Qt::transparent);
  return image;
}

// Each picture is drawn once per device pixel ratio; kept as images, which
// (unlike pixmaps) may outlive the application object.
template <typename Draw>
const QImage& cached(std::map<qreal, QImage>& cache, qreal dpr, Draw draw) {
  // The key is the exact qreal ratio, and draw runs only when that ratio is missing from the
  // cache.
  auto it = cache.find(dpr);
  if (it == cache.end()) it = cache.emplace(dpr, draw(dpr)).first;
  return it->second;
}

QImage drawCheckImage(bool checked, qreal dpr) {
  QImage image = blankImage(15, 15, dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(90, 90, 90));
  p.setBrush(QColor(250, 250, 250));
  // The half-pixel offset puts the one-pixel pen on pixel centres, so the frame stays sharp at
  // ratio 1.
  p.drawRoundedRect(QRectF(0.5, 0.5, 14, 14), 2, 2);
  if (checked) {
    // A lit square in the device's display colour.
    p.setPen(Qt::NoPen);
    // This is the same 255, 144, 0 as the screen dump's lit colour.
    p.setBrush(QColor(255, 144, 0));
    p.drawRoundedRect(QRectF(3, 3, 9, 9), 1.5, 1.5);
  }
  return image;
}

QImage drawBandKnob(qreal dpr) {
  QImage image = blankImage(14, 15, dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The shade runs over the knob's 15 logical pixels of height, from light at the top to dark at
  // the bottom.
  QLinearGradient shade(0, 0, 0, 15);
  shade.setColorAt(0, QColor(245, 245, 245));
  shade.setColorAt(0.5, QColor(175, 178, 184));
  shade.setColorAt(1, QColor(95, 98, 104));
  p.setPen(QColor(40, 40, 40));
  p.setBrush(shade);
  p.drawRoundedRect(QRectF(0.5, 0.5, 13, 14), 2, 2);
  p.setPen(QPen(QColor(20, 20, 20), 1));
  // The grip line sits at 7.5, the knob's middle and on a pixel centre.
  p.drawLine(QPointF(2, 7.5), QPointF(12, 7.5));
  return image;
}

// A module of the device as a small front panel: a dark display with the
// module's curve in the display colour and its short name.
QImage drawModule(int module, qreal dpr) {
  constexpr int kWidth = 126, kHeight = 80;
  QImage image = blankImage(kWidth, kHeight, dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 0, 0, kHeight);
  face.setColorAt(0, QColor(88, 92, 100));
  face.setColorAt(1, QColor(44, 46, 52));
  p.setPen(QPen(QColor(20, 20, 24), 1));
  p.setBrush(face);
  p.drawRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), 6, 6);
  // The display is 110 x 50 at (8, 8), ending at y 58 and leaving the strip below it for the name.
  const QRectF display(8, 8, kWidth - 16, 50);
  p.setBrush(QColor(16, 14, 10));
  p.drawRect(display);

  const QColor lit(255, 144, 0);
  p.setPen(QPen(lit, 2));
  p.setBrush(Qt::NoBrush);
  // With this display, left is 12, right 114, top 13, bottom 53 and mid 33.
  const double left = display.left() + 4, right = display.right() - 4;
  const double top = display.top() + 5, bottom = display.bottom() - 5, mid = display.center().y();
  QPainterPath path;
  switch (module) {
    case 1: {  // graphic EQ: a row of faders
      p.setPen(Qt::NoPen);
      p.setBrush(lit);
      const int levels[] = {14, 22, 30, 26, 18, 12, 20, 32, 24, 16, 10, 18};
      // Twelve bars 8.5 apart and 5 wide end at 110.5, inside right (114); the tallest (32)
      // reaches y 21, below top.
      for (int i = 0; i < 12; ++i) p.drawRect(QRectF(left + i * 8.5, bottom - levels[i], 5, levels[i]));
      break;
    }
    case 2:  // parametric EQ: a bell
      path.moveTo(left, mid + 8);
      // The peak at left + 51 (x 63) is the display's centre.
      path.cubicTo(left + 30, mid + 8, left + 40, top, left + 51, top);
      path.cubicTo(left + 62, top, left + 72, mid + 8, right, mid + 8);
      p.drawPath(path);
      break;
    case 3:  // dynamic EQ: a dip that follows the level
      path.moveTo(left, mid - 6);
      path.cubicTo(left + 30, mid - 6, left + 40, bottom, left + 51, bottom);
      path.cubicTo(left + 62, bottom, left + 72, mid - 6, right, mid - 6);
      p.drawPath(path);
      p.setPen(QPen(lit, 1, Qt::DashLine));
      // The dashed line marks the dip's frequency.
      p.drawLine(QPointF(left + 51, top), QPointF(left + 51, bottom - 6));
      break;
    case 4:  // dynamics: a compressor's transfer curve
      // The knee at (left + 55, top + 12) splits a steep slope from a flat one.
      p.drawLine(QPointF(left, bottom), QPointF(left + 55, top + 12));
      p.drawLine(QPointF(left + 55, top + 12), QPointF(right, top + 4));
      break;
    case 5:  // stereo imager: two overlapping fields
      p.drawEllipse(QPointF(display.center().x() - 14, mid), 20, 16);
      p.drawEllipse(QPointF(display.center().x() + 14, mid), 20, 16);
      break;
    // Module 6 and any number outside 1..6 get the limiter.
    default:  // limiter: a ceiling
      path.moveTo(left, bottom);
      path.lineTo(left + 40, top + 6);
      path.lineTo(right, top + 6);
      p.drawPath(path);
      p.setPen(QPen(QColor(255, 60, 40), 1));
      // The red line lies 3 pixels above the ceiling drawn at top + 6.
      p.drawLine(QPointF(left, top + 3), QPointF(right, top + 3));
      break;
  }
  static const char* const kNames[] = {"GEQ", "PEQ", "DEQ", "DYN", "WIDTH", "LIMIT"};
  QFont font("Verdana");
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(230, 230, 230));
  // An out-of-range module maps to 6, as in modulePicture, so the index stays within 0..5.
  p.drawText(QRectF(0, 60, kWidth, 18), Qt::AlignCenter, kNames[(module >= 1 && module <= 6 ? module : 6) - 1]);
  return image;
}

}  // namespace

QPixmap hiDpiPixmap(QSize size, qreal dpr) {
  dpr = ratioOrApplication(dpr);
  QPixmap pixmap(size * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap checkImagePicture(int index, qreal dpr) {
  // Only index 1 counts as checked; any other index gets the unchecked picture.
  static std::map<qreal, QImage> unchecked, checked;
  const bool on = index == 1;
  return QPixmap::fromImage(
      cached(on ? checked : unchecked, ratioOrApplication(dpr), [on](qreal r) { return drawCheckImage(on, r); }));
}

QPixmap bandKnobPicture(qreal dpr) {
  static std::map<qreal, QImage> knobs;
  return QPixmap::fromImage(cached(knobs, ratioOrApplication(dpr), drawBandKnob));
}

QPixmap modulePicture(int module, qreal dpr) {
  static std::array<std::map<qreal, QImage>, 6> modules;
  // The clamp keeps the index inside the six caches and makes any other number the limiter.
  const int m = module >= 1 && module <= 6 ? module : 6;
  return QPixmap::fromImage(cached(modules[static_cast<std::size_t>(m - 1)], ratioOrApplication(dpr),
                                   [m](qreal r) { return drawModule(m, r); }));
}

QPixmap pageBackground(QSize size, qreal dpr) {
  // This picture is not cached, because its size varies from call to call.
  QPixmap pixmap = hiDpiPixmap(size, dpr);
  QPainter p(&pixmap);
  QLinearGradient shade(0, 0, 0, size.height());
  shade.setColorAt(0, QColor(236, 239, 243));
  shade.setColorAt(1, QColor(204, 210, 218));
  p.fillRect(QRect(QPoint(0, 0), size), shade);
  return pixmap;
}

}  // namespace state
