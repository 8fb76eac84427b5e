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
  void TrackBar1Change();  // noisegain
  void TrackBar2Change();  // levelmax
  void rtamaxChange();

  state::TMyImage* Image22;  // background
  state::TMySelect* rtainput;
  state::TMySelect* rtachannels;
  state::TMySelect* rtapage;
  state::TMySelect* RTArange;
  state::TMySelect* rtaRate;
  state::TMySelect* Micinput;
  state::TMySelect* Peakrate;
  state::TMySelect* meterpage;
  state::TMySelect* meterinput;
  state::TMySelect* Meterweight;
  state::TMyCheckBox* phantom;
  state::TMyCheckBox* autolevel;
  state::TMyCheckBox* Noisecorrect;     // shows the device's state; clicks send nothing
  state::TMyCheckBox* sendmetervalues;  // never visible

  state::TMyTrackBar* linesensi;
  QLabel* StaticText71;
  state::TMyTrackBar* micsensi;
  QLabel* StaticText72;
  state::TMyTrackBar* noisegain;
  QLabel* StaticText78;
  QLabel* StaticText66;  // "Level M."
  state::TMyTrackBar* levelmax;
  QLabel* StaticText65;
  QLabel* StaticText68;  // "RTA/Mic M."
  state::TMyTrackBar* rtamax;
  QLabel* StaticText67;
  // The levels of the meter messages; never visible.
  QProgressBar* ProgressBar1;
  QProgressBar* ProgressBar2;
  QProgressBar* ProgressBar3;

 private:
  void send(QWidget* control, int value);
  PageContext& context_;
};

}  // namespace pages
