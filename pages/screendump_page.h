#pragma once
// The "ScreenDump" page: the selectors that switch the device's own display
// to a menu screen and page.

#include "pages/page_context.h"

namespace pages {

class ScreenDumpPage final : public EditorPage {
 public:
  ScreenDumpPage(QWidget* page, PageContext& context);

  state::TMySelect* Menuscreensel;
  state::TMySelect* pageselector;
};

}  // namespace pages
