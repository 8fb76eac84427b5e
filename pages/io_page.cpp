#include "pages/io_page.h"

#include <QFrame>
#include <QLabel>

#include "state/number_format.h"

namespace pages {
namespace {

}  // namespace

IoPage::IoPage(QWidget* page, PageContext& context) : context_(context) {
  GenericHandlers& handlers = context.handlers;
  backdrop = addPageBackground(page, "Image16");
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

  gainPanel = new QFrame(page);
  gainPanel->setObjectName("Panel4");
  gainPanel->setFrameShape(QFrame::StyledPanel);
  gainPanel->setGeometry(16, 250, 420, 100);
  Mode = addSelect(gainPanel, "Mode", "Mode", {"Stereo", "Dual Mono"}, 2, {8, 6, 220, 46}, 0);
  gainCaption = addText(gainPanel, "StaticText10", "Gain Offset", {8, 64, 90, 18});
  gain = new state::BoundScrollBar(Qt::Horizontal, gainPanel);
  gain->setObjectName("gain");
  gain->setGeometry(100, 64, 220, 18);
  gain->setRange(0, 60);
  // Keys and the wheel step it as a slider: one step (0.5 dB) a key or
  // notch, Up and Right raising the gain, Page Up/Down six steps (3 dB).
  gain->setPageStep(6);
  gain->setInvertedControls(false);
  gain->setFocusPolicy(Qt::StrongFocus);
  gain->setValue(30);
  gainText = addText(gainPanel, "StaticText64", "-60 dB", {330, 64, 80, 18});

  context.bound(input, "io.input");
  context.bound(digout, "io.digitalOutput");
  context.bound(digitype, "io.digitalOutputType");
  context.bound(Dither, "io.dither");
  context.bound(clksource, "io.clockSource");
  context.bound(Noiseshaper, "io.noiseShaper");
  context.bound(gain, "io.gainOffset");
  ControlRegistry::describe(gain, [] { return QString("Gain Offset"); }, [this] { return gainText->text(); });
  for (state::ChoiceGroup* s : {digout, digitype, Dither, clksource}) handlers.bindSelect(s);
  QObject::connect(wordclock, &QCheckBox::toggled, wordclock, [&handlers, this] { handlers.wordclockClick(wordclock); });
  handlers.setClockControls(clksource, input, wordclock);

  connect(Mode, &state::ChoiceGroup::clicked, this, [this] { ModeClick(); });
  // The device's own mode: 0 and 1 are stereo showing the left or the right
  // side, 2 dual mono; a dump carries 1 for stereo and 0 for dual mono.
  context.registry.setHandler(protocol::Received::ChannelMode, [this](const protocol::ParamRef&, int v) {
    if (v == 0 || v == 1) {
      Mode->setItemIndex(state::ChannelMode::Stereo);
      context_.channelMode.setShownSide(v);
      context_.channelMode.reportMode(state::ChannelMode::Stereo);
    } else if (v == 2) {
      Mode->setItemIndex(state::ChannelMode::DualMono);
      context_.channelMode.reportMode(state::ChannelMode::DualMono);
    }
  });
  connect(&context.incoming, &IncomingRecords::dumpApplied, this, [this](const protocol::FullDump& dump) {
    if (dump.stereoLink) Mode->setItemIndex(1 - *dump.stereoLink);
  });
  connect(input, &state::ChoiceGroup::clicked, this, [this] { inputClick(); });
  connect(gain, &QScrollBar::valueChanged, this, [this] { gainChange(); });
  // A dump or a change from the device may set the position the bar already
  // has, which runs no change handler: the value text follows all the same.
  connect(&context.incoming, &IncomingRecords::dumpApplied, this, [this] { showGainText(); });
  connect(&context.incoming, &IncomingRecords::paramChange, this, [this](const protocol::ParamChangeMessage& change) {
    const auto value = protocol::resolve(change);
    if (value && context_.registry.control(*value->ref.entry, value->ref.index) == gain) showGainText();
  });
}

void IoPage::ModeClick() {
  const int item = Mode->ItemIndex();
  if (item < 0) return;  // nothing selected: the mode stays as it is
  const bool stereo = item == state::ChannelMode::Stereo;
  // The side byte goes first, so that whatever follows the mode change
  // (the "show" selector's message in Dual Mono) already carries it.
  context_.host.setSide(stereo ? protocol::Side::Stereo : protocol::Side::DualMono);
  context_.channelMode.setMode(stereo ? state::ChannelMode::Stereo : state::ChannelMode::DualMono);
}

void IoPage::inputClick() {
  const int item = input->ItemIndex();
  clksource->setEnabled(item == 0);
  if (item < 0) return;
  if (const auto ref = context_.registry.parameterOf(input)) context_.host.send(*ref, item, context_.host.side());
}

void IoPage::showGainText() { gainText->setText(state::fixedText((gain->value() - 30) / 2.0, 1) + " dB"); }

void IoPage::gainChange() {
  const int p = gain->value();
  showGainText();
  if (const auto ref = context_.registry.parameterOf(gain)) context_.host.send(*ref, p, context_.host.side());
}

}  // namespace pages
