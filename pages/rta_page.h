#pragma once
// The "RTA & Meter" page: analyser and level-meter settings.

#include "pages/page_context.h"

namespace pages {

class RtaPage final : public EditorPage {
 public:
  RtaPage(QWidget* page, PageContext& context);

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
};

}  // namespace pages
