#include "pages/screendump_page.h"

namespace pages {

ScreenDumpPage::ScreenDumpPage(QWidget* page, PageContext& context) {
  GenericHandlers& handlers = context.handlers;
  Menuscreensel = addSelect(page, "Menuscreensel", "Menu Screen",
                            {"GEQ", "PEQ", "DEQ", "WIDTH", "DYN", "I/O", "FBD", "BYPASS", "UTIL", "RTA", "MEM", "METER"},
                            4, {16, 200, 470, 90}, 1);
  pageselector = addSelect(page, "pageselector", "Page", {"1", "2", "3", "4"}, 4, {500, 200, 220, 50}, 1);
  handlers.bindSelect(context.bound(Menuscreensel));
  handlers.bindSelect(context.bound(pageselector));
  handlers.setMenuScreen(Menuscreensel);
}

}  // namespace pages
