#pragma once
// The "DELAY" page: the delay path (the delays, units and temperature come
// with their own handlers).

#include "pages/generic_handlers.h"

namespace pages {

class DelayPage {
 public:
  DelayPage(QWidget* page, GenericHandlers& handlers);

  state::TMyImage* Image21;  // background
  state::TMySelect* Delaypath;
};

}  // namespace pages
