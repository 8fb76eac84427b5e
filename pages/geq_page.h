#pragma once
// The graphic EQ page: 31 band faders per channel, the two gain bars, "True
// Responce" and "Stereo Link", and the page's pop-up menu that switches the
// band traffic (parameter changes and MIDI control changes) on and off.
//
// The "Curve" box draws the response of each side's 31 bands over its
// faders (see geq_curve.h); it is off at first and remembered between runs.
//
// Values: v = 0..60 in half-decibel steps, gain (30 - v)/2 dB. Band offsets
// (module 0): left band i at i + 2 (3..33), right band i at i + 33 (34..64);
// gains at 65 (left) and 66 (right).

#include <array>
#include <vector>

#include <QObject>
#include <QPolygonF>

#include "pages/page_context.h"
#include "state/bound_controls.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;

namespace pages {

class GeqPage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  static constexpr int kFirstBand = 3;
  static constexpr int kLastBand = 64;
  static constexpr int kLeftGain = 65;
  static constexpr int kRightGain = 66;
  static constexpr int kFaderHeight = 195;
  static constexpr int kGainBarWidth = 195;

  GeqPage(QWidget* page, PageContext& context);
  ~GeqPage() override;

  // Band `offset` (3..64) set to `value` (clamped to 0..60) by the device:
  // its dump, its parameter change or its control change. Moves the marker
  // and the label; sends nothing.
  void setBandFromDevice(int offset, int value);
  // A band fader's mouse move (x, y in the fader): with the left button,
  // Shift (0 dB) or Alt held, sets the band (and the other side's with
  // "Stereo Link") and sends it unless incoming data holds it back.
  void onFaderDrag(state::MouseShape* fader, state::ShiftState shift, int x, int y);
  // Keys on a band fader: Up/Down one step (0.5 dB), Page Up/Down six, Home
  // 0 dB, Left/Right the focus to the neighbouring band of the same side.
  // Each step is sent as a drag step is. Returns whether the key was used.
  bool faderKey(state::MouseShape* fader, int key);
  // Wheel notches on a band fader, one step each, up raising the gain.
  void faderWheel(state::MouseShape* fader, int notches);
  // The same on a gain bar; Left/Right move the focus to the other bar.
  bool gainKey(state::MouseShape* bar, int key);
  void gainWheel(state::MouseShape* bar, int notches);
  // Gain `offset` (kLeftGain or kRightGain) set to `value` by the device;
  // sent back only when no incoming data holds it.
  void setGainFromDevice(int offset, int value);
  // A gain bar's mouse move (x in the bar), with the left button held.
  void onGainDrag(state::MouseShape* bar, state::ShiftState shift, int x, int y);
  // Sets band Y to 0 dB (from code).
  void reset(QObject* sender, Qt::MouseButton button, state::ShiftState shift, int X, int Y);
  // "Flat": every band to 0 dB, on the screen and on the device.
  void testClick();
  void trueResponseClick();
  void stereolinkClick();

  // The value last applied to each band marker, by band offset.
  std::array<std::uint8_t, kLastBand + 1> GeqValues{};
  // The value a gain (kLeftGain or kRightGain) sends, read from where its
  // marker stands.
  int gainValue(int offset) const;

  // Band controls by offset (3..64).
  state::PictureBox* marker(int offset) const { return markers_.at(static_cast<std::size_t>(offset)); }
  state::MouseShape* fader(int offset) const { return faders_.at(static_cast<std::size_t>(offset)); }
  QLabel* valueLabel(int offset) const { return labels_.at(static_cast<std::size_t>(offset)); }
  // The 62 faders in the order they were made: left 1, right 1, left 2, ...
  const std::vector<state::MouseShape*>& fadersInOrder() const { return faderOrder_; }

  state::PictureBox* backdrop;        // background with the grid
  state::MouseShape* leftGainBar;      // left gain bar
  state::MouseShape* rightGainBar;      // right gain bar
  state::PictureBox* leftGainMarker;      // left gain marker
  state::PictureBox* rightGainMarker;      // right gain marker
  QLabel* leftGainText;               // left gain text
  QLabel* rightGainText;               // right gain text
  state::CheckPicture* trueResponse;
  state::CheckPicture* stereolink;

  QMenu* geqmenu;
  QAction* Flat1;
  QAction* ccReceive;   // use incoming control changes
  QAction* CCSend;      // send band moves as control changes
  QAction* sysExReceive;   // show incoming band and gain parameter changes
  QAction* SESend;      // send band moves as parameter changes
  QAction* Channel1;    // hidden
  QAction* receiveGeq;  // hidden, disabled

  QCheckBox* showCurve;  // "Curve": the bands' response over the faders
  // The curve of a side (0 left, 1 right) in page pixels, one point per
  // pixel column from x = 2 to 782; empty while the curve is off.
  const QPolygonF& curve(int side);
  // Where the box keeps its state between runs.
  static constexpr const char* kCurveSetting = "geq/showCurve";

 private:
  // Moves gain `offset`'s marker to step x3 (0..60) and sends its value
  // unless incoming data holds it back.
  void showGain(int offset, int x3);
  // Band value v (clamped to 0..60) for the band of `fader` as the user set
  // it: the marker, the label, the linked partner, the control changes.
  void moveBand(state::MouseShape* fader, int v);
  int gainStep(int offset) const;
  void buildBands(QWidget* page, ControlRegistry& registry);
  void buildFixedControls(QWidget* page, ControlRegistry& registry);
  bool isLeftBand(int offset) const { return offset >= left_.offset && offset < left_.offset + left_.count; }
  void buildMenu(QWidget* page);
  void drawGrid();
  // When band `offset` is not at v yet: moves its marker to v (its fader's
  // top at `ownTop`), sends the new value if "Send" is ticked and stores it.
  void applyBand(int offset, int v, int ownTop);
  void sendControlChanges(int offset, int partner, int v, bool withPartner);
  void buildCurve(QWidget* page);
  // Recomputes the curves when the bands or "True Responce" changed.
  void refreshCurves();

  EditorHost& host_;
  // The map rows of the bands and gains.
  const protocol::ParamEntry& left_;
  const protocol::ParamEntry& right_;
  const protocol::ParamEntry& leftGain_;
  const protocol::ParamEntry& rightGain_;
  std::array<state::PictureBox*, kLastBand + 1> markers_{};
  std::array<state::MouseShape*, kLastBand + 1> faders_{};
  std::array<QLabel*, kLastBand + 1> labels_{};
  std::vector<state::MouseShape*> faderOrder_;
  QWidget* curveView_ = nullptr;
  std::array<QPolygonF, 2> curves_;
  // What the curves were computed from: the band values and true response.
  std::array<std::uint8_t, kLastBand + 1> curveValues_{};
  int curveTrueResponse_ = -1;
};

}  // namespace pages
