#pragma once
// The "DELAY" page: the output delay of each channel (15000 steps of 1/50 ms),
// the unit the device shows, the delay path and the air temperature with
// the speed of sound it gives. Each delay shows in the chosen unit and,
// through the speed of sound, as a distance (msec) or a time (Feet, Meter).
// "Lock Sliders" moves the other delay along at the distance it had when
// the box was clicked.

#include <QObject>
#include <QString>

#include "pages/page_context.h"

class QLabel;
class QLineEdit;

namespace pages {

class DelayPage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  DelayPage(QWidget* page, PageContext& context);

  enum Unit : int { Msec = 0, Feet = 1, Meter = 2 };
  static constexpr int kMaxDelay = 15000;     // 300 ms in steps of 1/50 ms
  static constexpr int kMaxTemperature = 400;  // 40.0 °C in steps of 0.1 °C

  // Speed of sound in m/s at temperature slider position t (0.1 °C steps).
  static double speedOfSound(int t);
  // The number a delay entry holds ("123,45"): blanks ignored, the comma as
  // decimal separator; 0 when it is not a number.
  static double entryValue(const QString& text);

  // Handlers. Called from code (as the device's values and the re-display
  // after a temperature or unit change do), the delay handlers never move
  // the locked partner: only the user's own moves of the focused slider do.
  void delaylChange();
  void delayrChange();
  void tempChange();
  void DelayUnitsClick();
  void lockslidersClick();
  void MaskEdit1Change();
  void MaskEdit2Change();

  state::PictureBox* backdrop;  // background
  state::BoundSlider* delayl;
  state::BoundSlider* delayr;
  state::BoundSlider* temp;
  state::ChoiceGroup* DelayUnits;
  state::ChoiceGroup* Delaypath;
  state::BoundCheckBox* locksliders;
  QLineEdit* MaskEdit1;
  QLineEdit* MaskEdit2;
  QLabel* leftDelayText;  // left delay in the unit
  QLabel* rightDelayText;  // right delay in the unit
  QLabel* leftConvertedText;  // left converted value
  QLabel* rightConvertedText;  // right converted value
  QLabel* temperatureText;  // temperature
  QLabel* soundSpeedText;  // speed of sound
  QLabel* leftConvertedCaption;      // before the left converted value
  QLabel* rightConvertedCaption;       // before the right converted value

  QString SliderUnit = " ms";
  QString ConvertedUnit = " m";
  QString TemperatureUnit;  // " °C" or " °F"
  int DelayLockOffset = 0;  // right minus left at the last lock click

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A slider's user move: the slider reports its action before its value
  // changes; the next value change is the user's when it reaches that
  // position.
  struct UserMove {
    bool pending = false;
    int target = 0;
    bool take(int value) {
      const bool user = pending && value == target;
      pending = false;
      return user;
    }
  };
  struct Side {
    state::BoundSlider* slider;
    QLabel* text;
    QLabel* converted;
    std::uint8_t state::RemoteStateRecord::* focused;
    UserMove move;
  };
  void delayChange(Side& side, Side& partner, int lockSign, bool userMove);
  void entryChange(QLineEdit* edit, state::BoundSlider* slider);
  void send(QWidget* control, int value);
  // Runs `rerun` with sending suppressed, then restores what was there.
  template <typename F>
  void withoutSending(F rerun);

  PageContext& context_;
  int unit_ = Msec;
  Side left_{};
  Side right_{};
};

}  // namespace pages
