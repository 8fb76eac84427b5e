/*
 * Paints one side's Room EQ curves in two stacked panels sharing a horizontal axis of point
 * indices, where an index is 200·log10(hz / 20), so 200 points span each decade: 20 Hz is index 0,
 * 200 Hz index 200, 20 kHz index 600. setCurves stores the curves and schedules a repaint; each
 * paintEvent derives both vertical scales from the data, shades the corrected range, draws the
 * grid and captions, then the curves with gaps at NaN points. The error curve, predicted minus
 * target, is computed here at paint time.
 */
#include "app/room_eq_plot.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace app {
namespace {

using state::roomeq::Curve;
using state::roomeq::kPoints;

// The lowest and highest known value of some curves.
std::pair<double, double> span(std::initializer_list<const Curve*> curves) {
  // Sentinels that any real value replaces; NaN values are skipped, so curves with no known value
  // leave lo > hi and fall back to ±10 dB.
  double lo = 1e300, hi = -1e300;
  for (const Curve* c : curves)
    for (double v : *c)
      if (!std::isnan(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  if (lo > hi) return {-10.0, 10.0};
  return {lo, hi};
}

}  // namespace

RoomEqPlot::RoomEqPlot(QWidget* parent) : QWidget(parent) {
  setObjectName("roomEqPlot");
  setMinimumSize(640, 360);
}

void RoomEqPlot::setCurves(Curves curves) {
  curves_ = std::move(curves);
  update();
}

void RoomEqPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(QFont(font().family(), 8));
  // Pixel margins; the 48 on the left hold the dB captions.
  const double left = 48.0, right = 8.0, w = width() - left - right;
  const double top = 20.0, gap = 26.0, bottom = 20.0;
  const double usable = height() - top - gap - bottom;
  // The SPL panel gets 62% of the usable height, the EQ panel the rest: a 360-pixel widget leaves
  // 294, split 182.28 above and 111.72 below.
  const double upperH = usable * 0.62, lowerH = usable - upperH;
  const double lowerTop = top + upperH + gap;
  // Maps a point index, fractional ones included, to a pixel column: index 0 at the left margin,
  // kPoints - 1 at the right edge of the plot.
  auto x = [&](double index) { return left + w * index / (kPoints - 1); };

  // The corrected range.
  const double lo = 200.0 * std::log10(std::max(curves_.range.lowHz, 20.0) / 20.0);
  // Both ends are clamped to 20 Hz..20 kHz and turned into indices like the axis: 500 Hz gives
  // 200·log10(25) ≈ 279.6.
  const double hi = 200.0 * std::log10(std::min(curves_.range.highHz, 20000.0) / 20.0);
  // Shaded in both panels before grid and curves, so those paint over it.
  for (double t : {top, lowerTop})
    p.fillRect(QRectF(x(lo), t, x(hi) - x(lo), t == top ? upperH : lowerH), QColor(245, 245, 225));

  // The two scales: SPL in steps of 5 or 10 dB, the EQ in steps of 5 dB.
  auto [splLo, splHi] = span({&curves_.measured, &curves_.target, &curves_.predicted});
  // Widened by 2 dB each side and snapped outward to multiples of 5, then at least 20 dB tall:
  // data 78..82 becomes 75..85, then 65..85.
  splLo = std::floor((splLo - 2.0) / 5.0) * 5.0;
  splHi = std::ceil((splHi + 2.0) / 5.0) * 5.0;
  if (splHi - splLo < 20.0) splLo = splHi - 20.0;
  // Steps of 10 dB only when the span exceeds 50 dB.
  const double splStep = splHi - splLo > 50.0 ? 10.0 : 5.0;
  auto [eqLo, eqHi] = span({&curves_.eq});
  // The EQ scale is symmetric about 0 dB, rounded up to 5 and held within ±10..±30: gains from
  // -12.3 to +4 give ±15.
  const double eqRange = std::clamp(std::ceil(std::max({std::abs(eqLo), std::abs(eqHi), 10.0}) / 5.0) * 5.0, 10.0, 30.0);
  // Values beyond a scale are clamped to its panel edge instead of drawn outside it.
  auto ySpl = [&](double db) { return top + upperH * (splHi - std::clamp(db, splLo, splHi)) / (splHi - splLo); };
  auto yEq = [&](double db) { return lowerTop + lowerH * (eqRange - std::clamp(db, -eqRange, eqRange)) / (2.0 * eqRange); };

  const QColor grid(205, 205, 205);
  // The 1e-9 keeps the top line from being skipped by rounding in the repeated additions.
  for (double d = splLo; d <= splHi + 1e-9; d += splStep) {
    p.setPen(grid);
    p.drawLine(QPointF(left, ySpl(d)), QPointF(left + w, ySpl(d)));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, ySpl(d) - 7, left - 4, 14), Qt::AlignRight | Qt::AlignVCenter, QString::number(d) + " dB");
  }
  for (double d = -eqRange; d <= eqRange + 1e-9; d += 5.0) {
    // The 0 dB line is drawn darker than the others.
    p.setPen(d == 0.0 ? QColor(Qt::darkGray) : grid);
    p.drawLine(QPointF(left, yEq(d)), QPointF(left + w, yEq(d)));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, yEq(d) - 7, left - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
               (d > 0 ? "+" : "") + QString::number(d));
  }
  // Frequency lines and their captions.
  static const struct {
    double hz;
    const char* text;
  } kTicks[] = {{20, "20"}, {50, "50"}, {100, "100"}, {200, "200"}, {500, "500"}, {1000, "1k"},
                {2000, "2k"}, {5000, "5k"}, {10000, "10k"}, {20000, "20k"}};
  for (const auto& t : kTicks) {
    // Ticks use the same index mapping as the curves: 1 kHz lands at index ≈ 339.8.
    const double at = x(200.0 * std::log10(t.hz / 20.0));
    p.setPen(grid);
    p.drawLine(QPointF(at, top), QPointF(at, top + upperH));
    p.drawLine(QPointF(at, lowerTop), QPointF(at, lowerTop + lowerH));
    p.setPen(Qt::black);
    const bool last = t.hz == 20000;
    // The 20 kHz caption is right-aligned in a box ending at the widget's edge, since a centred
    // box there would run past it.
    p.drawText(last ? QRectF(at - 40, lowerTop + lowerH + 2, 40 + right, 16) : QRectF(at - 20, lowerTop + lowerH + 2, 40, 16),
               last ? Qt::AlignRight : Qt::AlignCenter, t.text);
  }

  auto draw = [&](const Curve& c, auto y, QPen pen) {
    // A curve of any other length, an empty one included, is not drawn.
    if (c.size() != static_cast<std::size_t>(kPoints)) return;
    QPainterPath path;
    bool drawing = false;
    for (int i = 0; i < kPoints; ++i) {
      const double v = c[static_cast<std::size_t>(i)];
      // A NaN ends the current stretch and the next known value starts a new subpath with moveTo,
      // so unknown stretches stay blank.
      if (std::isnan(v)) {
        drawing = false;
        continue;
      }
      const QPointF pt(x(i), y(v));
      if (drawing) path.lineTo(pt);
      else path.moveTo(pt);
      drawing = true;
    }
    p.setPen(pen);
    p.drawPath(path);
  };
  // Stays all NaN, and so draws nothing, unless predicted and target both have kPoints values; a
  // NaN in either leaves a gap at that point.
  Curve error(kPoints, std::nan(""));
  if (curves_.predicted.size() == static_cast<std::size_t>(kPoints) &&
      curves_.target.size() == static_cast<std::size_t>(kPoints))
    for (int i = 0; i < kPoints; ++i)
      error[static_cast<std::size_t>(i)] = curves_.predicted[static_cast<std::size_t>(i)] - curves_.target[static_cast<std::size_t>(i)];
  // Drawing order sets stacking: later curves paint over earlier ones, the EQ curve last.
  draw(curves_.measured, ySpl, QPen(QColor(150, 150, 150), 1.2));
  draw(curves_.target, ySpl, QPen(Qt::black, 1.2, Qt::DashLine));
  draw(curves_.predicted, ySpl, QPen(QColor(0, 140, 0), 2.0));
  draw(error, yEq, QPen(QColor(200, 60, 0), 1.0, Qt::DotLine));
  draw(curves_.eq, yEq, QPen(QColor(0, 60, 200), 2.0));
  p.setPen(Qt::black);
  p.drawText(QRectF(left, 2, w, 16), Qt::AlignLeft,
             "grey: measurement   dashed: target   green: predicted (measurement + EQ)");
  p.drawText(QRectF(left, lowerTop - gap + 6, w, 16), Qt::AlignLeft,
             "blue: the device's EQ as it will do it   dotted red: predicted minus target");
}

}  // namespace app
