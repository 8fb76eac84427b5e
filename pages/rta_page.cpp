#include "pages/rta_page.h"

namespace pages {

RtaPage::RtaPage(QWidget* page, PageContext& context) {
  GenericHandlers& handlers = context.handlers;
  Image22 = addPageBackground(page, "Image22");
  // Until the device reports them, the analyser's selections show nothing.
  constexpr int kNone = -1;
  rtainput = addSelect(page, "rtainput", "RTA Input", {"Main Input", "Main Output", "Aux && DigOut", "RTA/Mic"}, 1,
                       {16, 16, 180, 110}, kNone);
  rtachannels = addSelect(page, "rtachannels", "RTA Channel", {"Left", "Right", "Left + Right"}, 1,
                          {206, 16, 150, 90}, kNone);
  rtapage = addSelect(page, "rtapage", "RTA Page", {"1", "2", "3"}, 3, {366, 16, 130, 50}, kNone);
  RTArange = addSelect(page, "RTArange", "RTA Range", {"15 dB", "30 dB", "60 dB", "90 dB"}, 1, {506, 16, 130, 110},
                       kNone);
  rtaRate = addSelect(page, "rtaRate", "RTA Rate", {"Fast", "Mid", "Slow", "Average"}, 1, {646, 16, 130, 110}, kNone);
  Micinput = addSelect(page, "Micinput", "Mic Input", {"Line Level", "Mic Level"}, 1, {16, 136, 180, 70}, kNone);
  Peakrate = addSelect(page, "Peakrate", "Peak Rate", {"Off", "Fast", "Mid", "Slow", "Hold"}, 1, {206, 116, 150, 130},
                       kNone);
  meterpage = addSelect(page, "meterpage", "Meter Page", {"1", "2", "3"}, 3, {366, 76, 130, 50}, kNone);
  meterinput = addSelect(page, "meterinput", "Meter Input", {"Input", "Output", "Digout"}, 1, {366, 136, 130, 90},
                         kNone);
  Meterweight = addSelect(page, "Meterweight", "Meter Weight", {"Off", "dB (A)", "dB (C)"}, 1, {506, 136, 130, 90},
                          kNone);
  phantom = addCheckBox(page, "phantom", "Phantom +15V", {16, 216, 170, 20});
  autolevel = addCheckBox(page, "autolevel", "Auto Level", {16, 240, 170, 20});
  Noisecorrect = addCheckBox(page, "Noisecorrect", "Noise Correction", {16, 264, 170, 20});
  sendmetervalues = addCheckBox(page, "sendmetervalues", "sendmetervalues", {646, 136, 130, 20});
  sendmetervalues->hide();

  for (state::TMySelect* s : {rtainput, rtachannels, rtapage, RTArange, rtaRate, Micinput, Peakrate, meterpage,
                              meterinput, Meterweight}) {
    handlers.bindSelect(context.bound(s));
  }
  for (state::TMyCheckBox* b : {phantom, autolevel, Noisecorrect, sendmetervalues}) context.bound(b);
  for (state::TMyCheckBox* b : {phantom, autolevel, sendmetervalues}) handlers.bindCheckBox(b);
}

}  // namespace pages
