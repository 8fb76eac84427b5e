/*
 * Builds the page's twelve module pictures with their names, the two "Bypass All" buttons and
 * boxes, and the link picture, and ties them to the device. A module's bypass state lives in its
 * label's enabled flag, and its picture fades with that flag or with its channel's box. A click
 * toggles the module, reaches the partner module when linked, and sends the change. A "Bypass All"
 * button toggles its box, whose handler sends the channel flag and disables that channel's
 * pictures.
 */
#include "pages/bypass_page.h"

#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>

#include "state/pictures.h"

namespace pages {
namespace {

constexpr const char* kModuleNames[] = {"Graphic Equalizer", "Parametic Equalizer", "Dynamic Equalizer",
                                        "Dynamics Processor", "Stereo Imager", "Limiter"};
constexpr int kImager = 5;  // the stereo imager, module 5 of a channel
// The map blocks of the module flags: the left channel's and the right one's.
constexpr const char* kBlocks[] = {"bypass.left", "bypass.right"};

}  // namespace

BypassPage::BypassPage(QWidget* page, PageContext& context) : context_(context) {
  backdrop = addPageBackground(page, "Image20");
  // Each channel in three rows of two: GEQ and PEQ, DEQ and dynamics,
  // imager and limiter; the left channel on the left half.
  for (int k = 1; k <= kModules; ++k) {
    // k 1..6 is the left channel and 7..12 the right, and m is the module's place 0..5 in its
    // channel. For example, k=8 gives channel 1 and m=1, so x=40+400+180=620 and y=24, while k=5
    // gives m=4, x=40 and y=248.
    const int channel = k <= 6 ? 0 : 1, m = (k - 1) % 6;
    const int x = 40 + channel * 400 + (m % 2) * 180, y = 24 + (m / 2) * 112;
    auto* img = new state::PictureBox(page);
    img->setObjectName(QString("Image%1").arg(k + 2));
    img->setGeometry(x, y, 126, 80);
    img->setPicture(state::modulePicture(m + 1, img->devicePixelRatioF()));
    img->moduleNumber = static_cast<std::uint8_t>(k);
    // Binds element m of the channel's flag block to this picture; binding the same element a
    // second time throws.
    context.registry.bind(img, kBlocks[channel], m);
    connect(img, &state::PictureBox::clicked, this, [this, k] { bypassModule(k); });
    auto* name = new QLabel(kModuleNames[m], page);
    name->setObjectName(QString("Label%1").arg(k + 78));
    name->setProperty("Tag", k);
    name->setAlignment(Qt::AlignHCenter);
    name->setGeometry(x - 17, y + 82, 160, 18);
    images_[static_cast<std::size_t>(k - 1)] = img;
    labels_[static_cast<std::size_t>(k - 1)] = name;
  }

  bypassAllLeft = new QPushButton("Bypass All", page);
  bypassAllLeft->setObjectName("BitBtn1");
  bypassAllLeft->setGeometry(40, 364, 126, 28);
  allbypassedl = context.bound(addCheckBox(page, "allbypassedl", "All Bypassed", {40, 398, 140, 20}), "bypass.left.all");
  bypassAllRight = new QPushButton("Bypass All", page);
  bypassAllRight->setObjectName("BitBtn2");
  bypassAllRight->setGeometry(440, 364, 126, 28);
  allbypassedr = context.bound(addCheckBox(page, "allbypassedr", "All Bypassed", {440, 398, 140, 20}), "bypass.right.all");
  // first is the number of each channel's first module: 1 for the left channel, 7 for the right.
  channels_ = {Channel{bypassAllLeft, allbypassedl, 1}, Channel{bypassAllRight, allbypassedr, 7}};

  byplink = new state::CheckPicture(page);
  byplink->setObjectName("byplink");
  byplink->setGeometry(360, 430, 15, 15);
  byplink->setChecked(true);
  byplinkLabel = new QLabel("Stereo Link", page);
  byplinkLabel->setObjectName("Label91");
  byplinkLabel->setGeometry(380, 428, 120, 18);

  connect(bypassAllLeft, &QPushButton::clicked, this, [this] { bypassAllLeftClick(bypassAllLeft); });
  connect(allbypassedl, &QCheckBox::toggled, this, [this] { bypassAllLeftClick(allbypassedl); });
  connect(bypassAllRight, &QPushButton::clicked, this, [this] { bypassAllRightClick(bypassAllRight); });
  connect(allbypassedr, &QCheckBox::toggled, this, [this] { bypassAllRightClick(allbypassedr); });
  connect(byplink, &state::PictureBox::clicked, this, [this] { byplinkClick(); });
  connect(&context.channelMode, &state::ChannelMode::modeChanged, this, [this](int mode) { applyLayout(mode); });
  // A device report only changes what is shown, because setBypassed sends nothing; an offset
  // outside 1..12 is dropped.
  context.registry.setHandler(protocol::Received::Bypass, [this](const protocol::ParamRef& ref, int value) {
    setBypassed(ref.offset(), value != 0);
  });
}

bool BypassPage::bypassed(int k) const { return !label(k)->isEnabled(); }

bool BypassPage::linked() const { return context_.channelMode.stereo() || byplink->Checked(); }

void BypassPage::showModule(int k) {
  const Channel& channel = channels_[k <= 6 ? 0 : 1];
  image(k)->setTransparent(bypassed(k) || channel.box->isChecked());
}

void BypassPage::setBypassed(int k, bool on) {
  if (k < 1 || k > kModules) return;
  label(k)->setEnabled(!on);
  showModule(k);
}

void BypassPage::send(const char* block, int index, bool value) {
  context_.host.send(protocol::ParamRef{&ControlRegistry::entry(block), index}, value ? 1 : 0, context_.host.side());
}

void BypassPage::bypassModule(int k) {
  if (k < 1 || k > kModules || !image(k)->isEnabled()) return;  // a channel all bypassed takes no clicks
  // Both modules take the same new value, so a partner already in that state stays there. For
  // example, k=9 sends index 2 of bypass.right, then index 2 of bypass.left.
  const bool on = !bypassed(k);
  const bool both = linked();
  setBypassed(k, on);
  if (both) setBypassed(partner(k), on);
  const auto sendModule = [this, on](int module) { send(kBlocks[module <= 6 ? 0 : 1], (module - 1) % 6, on); };
  sendModule(k);
  if (both) sendModule(partner(k));
}

void BypassPage::bypassAllLeftClick(QObject* sender) { allBypass(0, sender); }
void BypassPage::bypassAllRightClick(QObject* sender) { allBypass(1, sender); }

void BypassPage::allBypass(int index, QObject* sender) {
  Channel& channel = channels_[static_cast<std::size_t>(index)];
  if (sender == channel.button) {
    if (mirroring_) return;
    // The box's own handler sends and shows this channel.
    channel.box->toggle();
    if (!linked()) return;
    // The other channel follows through its box, which sends its own side
    // once and does not mirror back.
    const QScopedValueRollback<bool> mirroring(mirroring_, true);
    // setChecked raises toggled, and so a send, only when the other box differs from this one.
    channels_[static_cast<std::size_t>(1 - index)].box->setChecked(channel.box->isChecked());
    return;
  }
  // Only this box path sends. A direct tick of a box is never copied to the other channel; only a
  // button click is.
  if (sender != channel.box) return;
  const bool all = channel.box->isChecked();
  send(index == 0 ? "bypass.left.all" : "bypass.right.all", 0, all);
  // The channel's six pictures are redrawn and, while the channel is all bypassed, disabled, so
  // bypassModule turns their clicks away.
  for (int k = channel.first; k < channel.first + 6; ++k) {
    showModule(k);
    image(k)->setEnabled(!all);
  }
}

// Only flips the picture: linked() reads it on the next click, and in Stereo it is not consulted.
void BypassPage::byplinkClick() { byplink->setChecked(!byplink->Checked()); }

void BypassPage::applyLayout(int mode) {
  const bool stereo = mode == state::ChannelMode::Stereo;
  for (int k = 1; k <= kModules; ++k) {
    const bool imager = (k - 1) % 6 + 1 == kImager;
    // In Stereo all six left modules show and no right ones. In any other mode both channels show
    // every module except the imager, module 5 (k=5 and k=11).
    const bool shown = k <= 6 ? !(imager && !stereo) : !stereo && !imager;
    image(k)->setVisible(shown);
    label(k)->setVisible(shown);
  }
  bypassAllRight->setVisible(!stereo);
  allbypassedr->setVisible(!stereo);
}

}  // namespace pages
