/*
 * Builds the "RTA & Meter" page: ten selects, four check boxes, five sliders each with a value
 * label, and three hidden meter bars. Each control is bound to a parameter key through the page
 * context. The selects and three of the check boxes also get the generic handlers; Noisecorrect is
 * bound without one. A slider's valueChanged runs its handler, which writes the value label and,
 * except for rtamax, sends the raw slider position. Meter records from the device move the hidden
 * bars.
 */
#include "pages/rta_page.h"

#include <QLabel>
#include <QProgressBar>

#include "state/number_format.h"

namespace pages {
namespace {

// Positions run 0..maximum. A page step of 1 makes a click in the groove move the slider by one
// position.
state::BoundSlider* addTrackBar(QWidget* parent, const char* name, Qt::Orientation orientation, int maximum,
                                int position, QRect geometry) {
  auto* bar = new state::BoundSlider(orientation, parent);
  bar->setObjectName(name);
  bar->setGeometry(geometry);
  bar->setRange(0, maximum);
  bar->setPageStep(1);
  bar->setValue(position);
  bar->setTickPosition(orientation == Qt::Horizontal ? QSlider::TicksBelow : QSlider::TicksRight);
  if (orientation == Qt::Vertical) {
    // 0 at the top, as the device's meter scale.
    bar->setInvertedAppearance(true);
    // Inverting the controls as well makes the wheel and arrow keys move the same way as the
    // inverted picture.
    bar->setInvertedControls(true);
  }
  return bar;
}

}  // namespace

RtaPage::RtaPage(QWidget* page, PageContext& context) : context_(context) {
  GenericHandlers& handlers = context.handlers;
  backdrop = addPageBackground(page, "Image22");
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
  // The meter-value switch is bound and handled like the others but never shown.
  sendmetervalues->hide();

  // The sensitivities and the noise gain, one row each: caption, slider, value.
  addText(page, "Label101", "Line sesitivity", {16, 300, 130, 18});
  // Positions 0..72 show -14.0 .. +22.0 dBu in half-decibel steps. The start position 28 is 0.0
  // dBu.
  linesensi = addTrackBar(page, "linesensi", Qt::Horizontal, 72, 28, {150, 296, 360, 30});
  lineSensitivityText = addText(page, "StaticText71", "-0.0 dBu", {520, 300, 110, 18});
  addText(page, "Label102", "Mic sensitivity", {16, 340, 130, 18});
  // Positions 0..72 show -42.0 .. -6.0 dBV/Pa. The start position 0 matches the label's initial
  // text.
  micsensi = addTrackBar(page, "micsensi", Qt::Horizontal, 72, 0, {150, 336, 360, 30});
  micSensitivityText = addText(page, "StaticText72", "-42.0 dBV/Pa", {520, 340, 110, 18});
  addText(page, "Label103", "Noise Gain", {16, 380, 130, 18});
  // Positions 0..60 show -60 .. 0 dB in 1 dB steps.
  noisegain = addTrackBar(page, "noisegain", Qt::Horizontal, 60, 0, {150, 376, 360, 30});
  noiseGainText = addText(page, "StaticText78", "-60 dB", {520, 380, 110, 18});

  // The two meter maxima, vertical, 0 at the top.
  levelMaxCaption = addText(page, "StaticText66", "Level M.", {650, 236, 64, 18});
  // Positions 0..12 show 0 .. -60 dB in 5 dB steps. The start position 12 matches the label's "-60
  // dB".
  levelmax = addTrackBar(page, "levelmax", Qt::Vertical, 12, 12, {660, 256, 30, 150});
  levelMaxText = addText(page, "StaticText65", "-60 dB", {650, 410, 64, 18});
  rtaMaxCaption = addText(page, "StaticText68", "RTA/Mic M.", {716, 236, 74, 18});
  rtamax = addTrackBar(page, "rtamax", Qt::Vertical, 12, 12, {726, 256, 30, 150});
  rtaMaxText = addText(page, "StaticText67", "-60 dB", {716, 410, 64, 18});

  // Each bar spans 0..240 and starts at 100.
  auto addMeter = [page](const char* name) {
    auto* bar = new QProgressBar(page);
    bar->setObjectName(name);
    bar->setRange(0, 240);
    bar->setValue(100);
    bar->hide();
    return bar;
  };
  meterLevel1 = addMeter("ProgressBar1");
  meterLevel2 = addMeter("ProgressBar2");
  meterLevel3 = addMeter("ProgressBar3");
  // The device's meter stream moves the three bars (hidden as designed).
  QObject::connect(&context.incoming, &IncomingRecords::meters, meterLevel1, [this](const protocol::MeterValues& m) {
    meterLevel1->setValue(m.levels[0]);
    meterLevel2->setValue(m.levels[1]);
    meterLevel3->setValue(m.levels[2]);
  });

  // Each select with its parameter key. Every one is bound and then given the generic select
  // handler.
  const std::pair<state::ChoiceGroup*, const char*> selects[] = {
      {rtainput, "io.rtaInput"}, {rtachannels, "rta.channels"}, {rtapage, "rta.page"},
      {RTArange, "rta.range"},   {rtaRate, "rta.rate"},         {Micinput, "rta.micInput"},
      {Peakrate, "rta.peakRate"}, {meterpage, "meter.page"},    {meterinput, "meter.input"},
      {Meterweight, "meter.weighting"}};
  for (const auto& [select, key] : selects) handlers.bindSelect(context.bound(select, key));
  context.bound(phantom, "rta.phantomPower");
  context.bound(autolevel, "rta.autoLevel");
  context.bound(Noisecorrect, "rta.noiseCorrection");
  context.bound(sendmetervalues, "meter.sendValues");
  // Noisecorrect is left out here, so its clicks reach no generic handler.
  for (state::BoundCheckBox* b : {phantom, autolevel, sendmetervalues}) handlers.bindCheckBox(b);
  context.bound(linesensi, "rta.lineSensitivity");
  context.bound(micsensi, "rta.micSensitivity");
  context.bound(noisegain, "util.noiseGain");
  context.bound(levelmax, "rta.levelMax");
  context.bound(rtamax, "rta.rtaMax");
  // The described value is the label's current text, so it shows whatever the slider's handler
  // last wrote.
  ControlRegistry::describe(linesensi, [] { return QString("Line sensitivity"); }, [this] { return lineSensitivityText->text(); });
  ControlRegistry::describe(micsensi, [] { return QString("Mic sensitivity"); }, [this] { return micSensitivityText->text(); });
  ControlRegistry::describe(noisegain, [] { return QString("Noise gain"); }, [this] { return noiseGainText->text(); });
  ControlRegistry::describe(levelmax, [] { return QString("Level maximum"); }, [this] { return levelMaxText->text(); });
  ControlRegistry::describe(rtamax, [] { return QString("RTA/Mic maximum"); }, [this] { return rtaMaxText->text(); });

  connect(linesensi, &QSlider::valueChanged, this, [this] { linesense(); });
  connect(micsensi, &QSlider::valueChanged, this, [this] { micsensiChange(); });
  connect(noisegain, &QSlider::valueChanged, this, [this] { noiseGainChanged(); });
  connect(levelmax, &QSlider::valueChanged, this, [this] { levelMaxChanged(); });
  connect(rtamax, &QSlider::valueChanged, this, [this] { rtamaxChange(); });
}

void RtaPage::send(QWidget* control, int value) {
  // A control the registry maps to no parameter sends nothing. Otherwise the value goes to the
  // side the host reports at the moment of sending.
  if (const auto ref = context_.registry.parameterOf(control)) context_.host.send(*ref, value, context_.host.side());
}

void RtaPage::linesense() {
  const int p = linesensi->value();
  // Worked example: position 28 gives (28 - 28) / 2 = 0.0 dBu, and position 72 gives 22.0 dBu.
  lineSensitivityText->setText(state::fixedText((p - 28) / 2.0, 1) + " dBu");
  send(linesensi, p);
}

void RtaPage::micsensiChange() {
  const int p = micsensi->value();
  // Worked example: position 0 gives -84 / 2 = -42.0 dBV/Pa, and position 72 gives -6.0.
  micSensitivityText->setText(state::fixedText((p - 84) / 2.0, 1) + " dBV/Pa");
  send(micsensi, p);
}

void RtaPage::noiseGainChanged() {
  const int p = noisegain->value();
  // Worked example: position 0 shows -60 dB and position 60 shows 0 dB.
  noiseGainText->setText(QString::number(p - 60) + " dB");
  send(noisegain, p);  // the map sends 60 - p
}

void RtaPage::levelMaxChanged() {
  const int p = levelmax->value();
  // Worked example: position 12 shows -60 dB and position 0 shows 0 dB.
  levelMaxText->setText(QString::number(-5 * p) + " dB");
  send(levelmax, p);
}

void RtaPage::rtamaxChange() {
  // The analyser's maximum comes from the device only; it is never sent.
  rtaMaxText->setText(QString::number(-5 * rtamax->value()) + " dB");
}

}  // namespace pages
