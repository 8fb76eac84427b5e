/*
 * Turns pointer positions on the PEQ field into frequency and gain values, and draws the field.
 * pointerAt maps a pointer position to a frequency index and gain code, and curveY maps a gain
 * back to a row. drawCrosses paints the crosses once into canvas_. paintEvent copies that canvas
 * and then draws the response curves on top. setCurves only stores the curve values and marks them
 * stale; updatePaths turns them into polylines on the next paint or accessor call. A press is only
 * accepted, while moves and releases go out as signals. Keys and wheel notches go to steps_ first
 * and reach QWidget only when steps_ does not use them.
 */
#include "pages/peq_scale.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPalette>

#include "state/number_format.h"
#include "state/tables/value_tables.h"

namespace pages {

ScalePoint pointerAt(int x, int y, int modeItem) {
  ScalePoint p;
  // The field's x runs 5 pixels right of the frequency index, so x 105 gives index 100, and
  // anything left of x 5 or past the last index is held at the ends.
  p.f = std::clamp(x - 5, 0, state::kFreqIndexMax);
  p.F = state::FreqTable[static_cast<std::size_t>(p.f)];
  p.inRows = y >= kScaleTopRow && y <= kScaleBottomRow;
  // Outside rows 10..249 only the frequency is filled; g and G keep their defaults of 0.
  if (!p.inRows) return p;
  // Worked example: y 128 gives q 32 and gain code 30. That is 0 dB in mode 1 and -30 dB in the
  // feedback modes. y 10 gives code 0, which is +15 dB or 0 dB. y 249 gives code 60, which is -15
  // dB or -60 dB.
  const int q = y / 4;  // 2..62
  p.g = q - 2;
  if (modeItem == 1) {
    p.G = (32 - q) / 2.0;
  } else if (modeItem >= 2 && modeItem <= state::kPeqTypeMax) {
    p.G = 2 - q;
  } else {
    p.G = 0.0;
  }
  return p;
}

QString frequencyReadout(float hz) { return state::fixedText(hz, hz < 100.0f ? 1 : 0) + " Hz"; }

QString gainReadout(double db) { return state::fixedText(db, 1) + " dB"; }

double curveY(double db, int modeItem) {
  const bool fbd = modeItem >= 2 && modeItem <= state::kPeqTypeMax;
  // Worked example: -15 dB in mode 1 gives row 128 + 120 = 248, and -60 dB in a feedback mode
  // gives row 8 + 240 = 248. The clamp keeps larger gains two pixels beyond the field's edges.
  const double y = fbd ? 8.0 - 4.0 * db : 128.0 - 8.0 * db;
  return std::clamp(y, -2.0, PeqScale::kHeight + 2.0);
}

namespace {

// One point per curve entry, at x = index + 5, so each point sits over the column where pointerAt
// reads that frequency index.
QPolygonF curvePath(const state::ResponseCurve& curve, int modeItem) {
  QPolygonF path;
  path.reserve(static_cast<qsizetype>(curve.size()));
  for (std::size_t i = 0; i < curve.size(); ++i)
    path << QPointF(static_cast<double>(i) + 5.0, curveY(static_cast<double>(curve[i]), modeItem));
  return path;
}

}  // namespace

// A null selected curve clears the selected polyline. Either way nothing is rebuilt here; the
// paths are only marked stale and a repaint is scheduled.
void PeqScale::setCurves(const state::ResponseCurve& combined, const state::ResponseCurve* selected, int modeItem) {
  combinedValues_ = combined;
  selectedValues_.reset();
  if (selected) selectedValues_ = *selected;
  modeItem_ = modeItem;
  pathsStale_ = true;
  update();
}

// Const so the const accessors can call it; the cached polylines and the stale flag are mutable
// for that reason.
void PeqScale::updatePaths() const {
  if (!pathsStale_) return;
  combined_ = curvePath(combinedValues_, modeItem_);
  selected_ = selectedValues_ ? curvePath(*selectedValues_, modeItem_) : QPolygonF();
  pathsStale_ = false;
}

PeqScale::PeqScale(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setProperty(state::kSteppingControl, true);
  resize(kWidth, kHeight);
}

// Until this runs once, canvas_ is null and paintEvent draws nothing, not even the curves.
void PeqScale::drawCrosses(int redRow) {
  redRow_ = redRow;
  paintCanvas(devicePixelRatioF());
  update();
}

// The crosses are drawn at the screen's pixel ratio (sharp at 200 %), each
// arm one logical pixel wide, so that at 1x they are the same pixels as ever.
void PeqScale::paintCanvas(qreal dpr) {
  canvas_ = QImage(qRound(kWidth * dpr), qRound(kHeight * dpr), QImage::Format_RGB32);
  canvas_.setDevicePixelRatio(dpr);
  canvas_.fill(palette().color(QPalette::Button));
  QPainter p(&canvas_);
  // Row k is at y = 40k + 10 (10, 50 … 250) and column j is at x = 20j + 5 (5 … 605). Each cross
  // is a 3 x 1 bar and a 1 x 3 bar, both centred on that pixel.
  for (int k = 0; k < kRows; ++k) {
    const QColor colour = k == redRow_ ? QColor(255, 0, 0) : QColor(0, 0, 0);
    const int cy = 40 * k + 10;
    for (int j = 0; j < kColumns; ++j) {
      const int cx = 20 * j + 5;
      p.fillRect(QRectF(cx - 1, cy, 3, 1), colour);
      p.fillRect(QRectF(cx, cy - 1, 1, 3), colour);
    }
  }
}

void PeqScale::paintEvent(QPaintEvent*) {
  if (canvas_.isNull()) return;
  // Moved to a screen of another scale: draw the crosses again for it.
  if (!qFuzzyCompare(canvas_.devicePixelRatio(), devicePixelRatioF())) paintCanvas(devicePixelRatioF());
  QPainter p(this);
  p.drawImage(QPointF(0, 0), canvas_);
  p.setRenderHint(QPainter::Antialiasing);
  updatePaths();
  p.setPen(QPen(QColor(0, 0, 160), 2.0));
  // The combined curve is drawn in dark blue, 2 px wide, and the selected band's in green, 1 px
  // wide. An empty selected polyline draws nothing.
  p.drawPolyline(combined_);
  p.setPen(QPen(QColor(0, 128, 0), 1.0));
  p.drawPolyline(selected_);
  if (hasFocus()) {
    // The focus frame is drawn without antialiasing so the dotted line falls on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void PeqScale::keyPressEvent(QKeyEvent* event) {
  if (!steps_.key(*event)) QWidget::keyPressEvent(event);
}

void PeqScale::wheelEvent(QWheelEvent* event) {
  if (!steps_.wheel(*event)) QWidget::wheelEvent(event);
}

// A press only starts a drag: the moves and the release do the work.
void PeqScale::mousePressEvent(QMouseEvent* event) { event->accept(); }

void PeqScale::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // The held buttons go into ShiftState, so the page can tell a drag from a plain move.
  emit mouseMoved(state::ShiftState::from(event->modifiers(), event->buttons()), pos.x(), pos.y());
}

void PeqScale::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // On a release, Qt's buttons() no longer includes the released button; that button is passed on
  // its own as the first argument.
  emit mouseReleased(event->button(), state::ShiftState::from(event->modifiers(), event->buttons()), pos.x(),
                     pos.y());
}

}  // namespace pages
