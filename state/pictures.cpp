#include "state/pictures.h"

#include <array>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace state {
namespace {

// Drawn once; kept as images, which (unlike pixmaps) may outlive the
// application object.
QImage drawCheckImage(bool checked) {
  QImage image(15, 15, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(90, 90, 90));
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(QRectF(0.5, 0.5, 14, 14), 2, 2);
  if (checked) {
    // A lit square in the device's display colour.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 144, 0));
    p.drawRoundedRect(QRectF(3, 3, 9, 9), 1.5, 1.5);
  }
  return image;
}

QImage drawBandKnob() {
  QImage image(14, 15, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient shade(0, 0, 0, 15);
  shade.setColorAt(0, QColor(245, 245, 245));
  shade.setColorAt(0.5, QColor(175, 178, 184));
  shade.setColorAt(1, QColor(95, 98, 104));
  p.setPen(QColor(40, 40, 40));
  p.setBrush(shade);
  p.drawRoundedRect(QRectF(0.5, 0.5, 13, 14), 2, 2);
  p.setPen(QPen(QColor(20, 20, 20), 1));
  p.drawLine(QPointF(2, 7.5), QPointF(12, 7.5));
  return image;
}

}  // namespace

QPixmap checkImagePicture(int index) {
  static const std::array<QImage, 2> images{drawCheckImage(false), drawCheckImage(true)};
  return QPixmap::fromImage(images[index == 1 ? 1 : 0]);
}

QPixmap bandKnobPicture() {
  static const QImage image = drawBandKnob();
  return QPixmap::fromImage(image);
}

QPixmap pageBackground(QSize size) {
  QPixmap pixmap(size);
  QPainter p(&pixmap);
  QLinearGradient shade(0, 0, 0, size.height());
  shade.setColorAt(0, QColor(236, 239, 243));
  shade.setColorAt(1, QColor(204, 210, 218));
  p.fillRect(pixmap.rect(), shade);
  return pixmap;
}

}  // namespace state
