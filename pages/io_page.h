#pragma once
// The "IO | Util" page: input source, output routing, digital output format,
// dither, noise shaping and clock source.

#include "pages/generic_handlers.h"

namespace pages {

class IoPage {
 public:
  IoPage(QWidget* page, GenericHandlers& handlers);

  state::TMyImage* Image16;  // background
  state::TMySelect* input;
  state::TMySelect* digout;
  state::TMySelect* digitype;
  state::TMySelect* Dither;
  state::TMySelect* clksource;
  state::TMyCheckBox* Noiseshaper;  // shows the device's state; clicks send nothing
  state::TMyCheckBox* wordclock;
};

}  // namespace pages
