#pragma once
// The Room EQ window's picture of one side: above, the measurement, the
// target and the predicted response in dB SPL; below, the device's EQ and
// the error against the target in dB. Both share the frequency axis, 20 Hz
// to 20 kHz on a log scale; the range being corrected is shaded.

#include <QWidget>

#include "state/roomeq/curves.h"

namespace app {

class RoomEqPlot final : public QWidget {
  Q_OBJECT
 public:
  explicit RoomEqPlot(QWidget* parent = nullptr);

  struct Curves {
    state::roomeq::Curve measured, target, eq, predicted;
    state::roomeq::Range range;
  };
  void setCurves(Curves curves);
  const Curves& curves() const { return curves_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Curves curves_;
};

}  // namespace app
