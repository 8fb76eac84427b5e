#pragma once
// The "DELAY" page: the delay path (the delays, units and temperature come
// with their own handlers).

#include "pages/page_context.h"

namespace pages {

class DelayPage final : public EditorPage {
 public:
  DelayPage(QWidget* page, PageContext& context);

  state::TMyImage* Image21;  // background
  state::TMySelect* Delaypath;
};

}  // namespace pages
