#include "pages/io_page.h"

namespace pages {

IoPage::IoPage(QWidget* page, PageContext& context) {
  GenericHandlers& handlers = context.handlers;
  Image16 = addPageBackground(page, "Image16");
  input = addSelect(page, "input", "Input", {"Main In", "Pink Noise", "Digital In  XLR", "Digital In  Optical"}, 1,
                    {16, 16, 220, 120}, 0);
  digout = addSelect(page, "digout", "Aux && Digital Out",
                     {"Main In", "After GEQ && PEQ", "After DYN && DEQ", "After Width"}, 1, {250, 16, 240, 120}, 0);
  digitype = addSelect(page, "digitype", "digitype", {"S/PDIF", "AES3"}, 1, {504, 16, 130, 70}, 0);
  Dither = addSelect(page, "Dither", "Dither", {"Off", "24 Bit", "20 Bit", "16 Bit"}, 1, {648, 16, 130, 120}, 0);
  clksource = addSelect(page, "clksource", "Clock Source ", {"44.1", "48", "88.2", "96", "WClck", "XLR", "Optical"}, 7,
                        {16, 150, 620, 50}, 0);
  Noiseshaper = addCheckBox(page, "Noiseshaper", "Noise Shaper", {504, 100, 130, 20});
  wordclock = addCheckBox(page, "wordclock", "Check for Wordclock ", {16, 210, 220, 20});

  for (state::TMySelect* s : {input, digout, digitype, Dither, clksource}) context.bound(s);
  context.bound(Noiseshaper);
  for (state::TMySelect* s : {digout, digitype, Dither, clksource}) handlers.bindSelect(s);
  QObject::connect(wordclock, &QCheckBox::toggled, wordclock, [&handlers, this] { handlers.wordclockClick(wordclock); });
  handlers.setClockControls(clksource, input, wordclock);
}

}  // namespace pages
