#pragma once
// The "IO | Util" page: input source, output routing, digital output format,
// dither, noise shaping and clock source.

#include "pages/page_context.h"

namespace pages {

class IoPage final : public EditorPage {
 public:
  IoPage(QWidget* page, PageContext& context);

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
