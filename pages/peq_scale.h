#pragma once
// The parametric EQ's frequency/gain field: a 610 x 260 picture of small
// crosses (one column per third of an octave, one row per 10 gain codes) on
// which the pointer picks a band's frequency index and gain code. The field
// only draws and reports the mouse; the PEQ page decides what an edit does.

#include <functional>
#include <optional>

#include <QImage>
#include <QPolygonF>
#include <QString>
#include <QWidget>

#include "state/bound_controls.h"
#include "state/tables/response.h"

namespace pages {

// What the pointer at (x, y) in the field stands for.
struct ScalePoint {
  int f = 0;             // frequency index x - 5, held to 0..600
  float F = 0.0f;        // FreqTable[f], Hz
  bool inRows = false;   // 10 <= y <= 249: the vertical position counts
  int g = 0;             // gain code (y div 4) - 2, 0..60 (when inRows)
  double G = 0.0;        // gain in dB by the mode shown (when inRows)
};

inline constexpr int kScaleTopRow = 10;
inline constexpr int kScaleBottomRow = 249;

// Mode item 1 ("Parameter (PEQ)"): +15 .. -15 dB in half-decibel steps;
// items 2..4 (feedback destroyer): 0 .. -60 dB; anything else: 0 dB.
ScalePoint pointerAt(int x, int y, int modeItem);
// "37.9 Hz", "100 Hz": one decimal below 100 Hz, none from there.
QString frequencyReadout(float hz);
// "-14.5 dB".
QString gainReadout(double db);
// The field's row for a gain in dB on the mode shown: the rows of pointerAt
// read back (mode item 1 and "Off": 0 dB at y 128, 8 rows per dB; items 2..4:
// 0 dB at y 8, 4 rows per dB), held a little outside the field.
double curveY(double db, int modeItem);

class PeqScale final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 610;
  static constexpr int kHeight = 260;
  static constexpr int kRows = 7;
  static constexpr int kColumns = 31;

  explicit PeqScale(QWidget* parent = nullptr);

  // Keys and wheel notches (up positive) for the page to handle; the field
  // takes the focus on click and Tab and shows it with a dotted frame. The
  // key handler says whether it used the key.
  using KeyHandler = state::KeyWheelSteps::KeyHandler;
  using WheelHandler = state::KeyWheelSteps::WheelHandler;
  void setKeyHandler(KeyHandler handler) { steps_.setKeyHandler(std::move(handler)); }
  void setWheelHandler(WheelHandler handler) { steps_.setWheelHandler(std::move(handler)); }

  // Redraws every cross, row `redRow` in red and the others in black, on
  // the field's background, at the widget's device pixel ratio.
  void drawCrosses(int redRow);
  const QImage& canvas() const { return canvas_; }

  // The response curves drawn over the crosses: the combined response of the
  // side shown and the selected band's (none: empty), one point per
  // frequency index at x = index + 5.
  void setCurves(const state::ResponseCurve& combined, const state::ResponseCurve* selected, int modeItem);
  const QPolygonF& combinedCurve() const {
    updatePaths();
    return combined_;
  }
  const QPolygonF& selectedCurve() const {
    updatePaths();
    return selected_;
  }

 signals:
  void mouseMoved(state::ShiftState shift, int x, int y);
  // A mouse button was released over the field (or after a drag that began
  // on it).
  void mouseReleased(Qt::MouseButton button, state::ShiftState shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  state::KeyWheelSteps steps_;
  void paintCanvas(qreal dpr);
  // Turns the curves last set into the polylines, when they changed since.
  void updatePaths() const;

  int redRow_ = -1;
  QImage canvas_;
  // The curves as set; a dump sets them once per band, so they become
  // polylines only when drawn or asked for.
  state::ResponseCurve combinedValues_{};
  std::optional<state::ResponseCurve> selectedValues_;
  int modeItem_ = 0;
  mutable bool pathsStale_ = false;
  mutable QPolygonF combined_;
  mutable QPolygonF selected_;
};

}  // namespace pages
