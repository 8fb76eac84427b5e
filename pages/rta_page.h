#pragma once
// The "RTA & Meter" page: analyser and level-meter settings, the line and
// microphone sensitivities and the noise generator's gain.

#include <QObject>

#include "pages/page_context.h"

class QLabel;
class QProgressBar;

namespace pages {

class RtaPage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  RtaPage(QWidget* page, PageContext& context);

  // The sliders' handlers: value text, then the parameter change (rtamax
  // only shows its value).
  void linesense();
  void micsensiChange();
  void noiseGainChanged();  // noisegain
  void levelMaxChanged();  // levelmax
  void rtamaxChange();

  state::PictureBox* backdrop;  // background
  state::ChoiceGroup* rtainput;
  state::ChoiceGroup* rtachannels;
  state::ChoiceGroup* rtapage;
  state::ChoiceGroup* RTArange;
  state::ChoiceGroup* rtaRate;
  state::ChoiceGroup* Micinput;
  state::ChoiceGroup* Peakrate;
  state::ChoiceGroup* meterpage;
  state::ChoiceGroup* meterinput;
  state::ChoiceGroup* Meterweight;
  state::BoundCheckBox* phantom;
  state::BoundCheckBox* autolevel;
  state::BoundCheckBox* Noisecorrect;     // shows the device's state; clicks send nothing
  state::BoundCheckBox* sendmetervalues;  // never visible

  state::BoundSlider* linesensi;
  QLabel* lineSensitivityText;
  state::BoundSlider* micsensi;
  QLabel* micSensitivityText;
  state::BoundSlider* noisegain;
  QLabel* noiseGainText;
  QLabel* levelMaxCaption;  // "Level M."
  state::BoundSlider* levelmax;
  QLabel* levelMaxText;
  QLabel* rtaMaxCaption;  // "RTA/Mic M."
  state::BoundSlider* rtamax;
  QLabel* rtaMaxText;
  // The levels of the meter messages; never visible.
  QProgressBar* meterLevel1;
  QProgressBar* meterLevel2;
  QProgressBar* meterLevel3;

 private:
  void send(QWidget* control, int value);
  PageContext& context_;
};

}  // namespace pages
