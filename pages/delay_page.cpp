#include "pages/delay_page.h"

namespace pages {

DelayPage::DelayPage(QWidget* page, PageContext& context) {
  GenericHandlers& handlers = context.handlers;
  Image21 = addPageBackground(page, "Image21");
  Delaypath = addSelect(page, "Delaypath", "Delay Path", {"Aux", "Main"}, 2, {600, 300, 170, 50}, 0);
  context.bound(Delaypath);
  handlers.bindSelect(Delaypath);
}

}  // namespace pages
