#pragma once
// File > Import Measurement…: the "Room EQ" window. A measurement of the
// room (REW's text export or FRD) per side, a target (flat, a tilt, a house
// curve) with its level and the range to correct, and the device's
// equalisers fitted to it on the device's own steps: "Fit PEQ", "Fit GEQ",
// "Fit both". The view shows the measurement (smoothed as chosen), the
// target, the EQ as the device will do it (the fit not yet applied, else
// the bands the device holds now, kept up to date while the user edits
// them), the predicted response and its error.
//
// "Apply" writes the fit into the editor and sends it through the window's
// paced sending in one go, so it is one undo step; the before and after
// errors stay shown. "A/B" bypasses the equaliser(s) applied last on that
// side, as the BYPASS page does, and brings them back.
//
// The measurement is taken to be of the room without the device's EQ
// (bypassed or flat): the predicted response is the measurement plus the EQ.

#include <array>
#include <functional>
#include <optional>

#include <QWidget>

#include "state/roomeq/fit.h"
#include "state/roomeq/measurement.h"
#include "state/tables/band_tables.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTabBar;
class QTimer;

namespace app {

class MainWindow;
class RoomEqPlot;

class RoomEqWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit RoomEqWindow(MainWindow& form, QWidget* parent = nullptr);

  // The file dialog; replaceable so tests run without it.
  std::function<QString(const QString& caption, const QString& filter)> openFileName;

  // Asks for a measurement of the shown side and reads it.
  bool importMeasurement();
  // Reads a measurement (or a house curve) file; false, with the reason
  // shown, when it cannot be used.
  bool loadMeasurement(const QString& path);
  bool loadHouseCurve(const QString& path);
  // A measurement from text, as read from a file called `name`.
  bool setMeasurementText(const QByteArray& text, const QString& name);

  state::Side side() const;
  void setSide(state::Side side);

  void fitPeq();
  void fitGeq();
  void fitBoth();
  // Sends the fit of the shown side. False, with nothing sent, while the
  // window holds its sending back or there is nothing to apply.
  bool apply();
  // A/B: bypasses (true) or restores the equalisers applied last.
  void setBypassed(bool bypassed);

  // Recomputes the view from the editor's bands, the settings and the fit.
  void refresh();
  // Refreshes when the editor's bands, faders, True Responce or clock
  // changed since the last look; a timer calls it while the window shows,
  // so the view follows edits on the EQ pages.
  void followEdits();

  // What the view shows for the shown side.
  const state::roomeq::Curve& measured() const { return measured_; }
  const state::roomeq::Curve& target() const { return target_; }
  const state::roomeq::Curve& eq() const { return eq_; }
  const state::roomeq::Curve& predicted() const { return predicted_; }
  // The predicted error over the PEQ's and over the GEQ's range.
  state::roomeq::FitError peqRangeError() const;
  state::roomeq::FitError geqRangeError() const;
  bool hasPendingFit() const;

  QTabBar* sideTabs = nullptr;
  QLabel* fileLabel = nullptr;
  QPushButton* openButton = nullptr;
  QComboBox* smoothing = nullptr;
  QComboBox* targetKind = nullptr;
  QDoubleSpinBox* tilt = nullptr;
  QPushButton* houseButton = nullptr;
  QCheckBox* matchLevel = nullptr;
  QDoubleSpinBox* level = nullptr;
  QDoubleSpinBox* peqLow = nullptr;
  QDoubleSpinBox* peqHigh = nullptr;
  QDoubleSpinBox* geqLow = nullptr;
  QDoubleSpinBox* geqHigh = nullptr;
  QCheckBox* cutOnly = nullptr;
  QDoubleSpinBox* maxBoost = nullptr;
  QPushButton* fitPeqButton = nullptr;
  QPushButton* fitGeqButton = nullptr;
  QPushButton* fitBothButton = nullptr;
  QPushButton* applyButton = nullptr;
  QCheckBox* abSwitch = nullptr;
  QLabel* errorLabel = nullptr;
  QLabel* statusLabel = nullptr;
  RoomEqPlot* plot = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // What each side holds.
  struct SideData {
    std::optional<state::roomeq::Measurement> measurement;
    QString fileName;
    std::optional<state::PeqSide> peq;  // a fit not yet applied
    std::optional<state::GeqGains> geq;
    bool appliedPeq = false, appliedGeq = false;  // what A/B bypasses
    QString result;                               // the last apply's before and after
  };
  SideData& current() { return sides_[static_cast<std::size_t>(side())]; }
  const SideData& current() const { return sides_[static_cast<std::size_t>(side())]; }

  state::roomeq::PeqFitOptions peqOptions() const;
  state::roomeq::GeqFitOptions geqOptions() const;
  double sampleRate() const;
  bool trueResponse() const;
  // The device's bands of a side now.
  state::PeqSide devicePeq(state::Side s) const;
  state::GeqGains deviceGeq(state::Side s) const;
  // The EQ of the shown side: the pending fit where there is one, the
  // device's bands elsewhere.
  state::roomeq::Curve eqCurve(bool pendingFit) const;
  void showErrors();
  bool refuse(const QString& text);

  MainWindow& form_;
  std::array<SideData, 2> sides_;
  std::vector<std::pair<double, double>> housePoints_;
  QString houseName_;
  state::roomeq::Curve measured_, target_, eq_, predicted_;
  QTimer* follow_ = nullptr;
  QByteArray lastSeen_;
};

}  // namespace app
