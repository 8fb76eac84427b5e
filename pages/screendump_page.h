#pragma once
// The "ScreenDump" page: the selectors that switch the device's own display
// to a menu screen and page.

#include "pages/generic_handlers.h"

namespace pages {

class ScreenDumpPage {
 public:
  ScreenDumpPage(QWidget* page, GenericHandlers& handlers);

  state::TMySelect* Menuscreensel;
  state::TMySelect* pageselector;
};

}  // namespace pages
