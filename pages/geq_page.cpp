/*
 * Builds the graphic EQ page: a row of 31 band faders for each side, a gain bar per side, and
 * check pictures, a curve toggle and a context menu below them. Each band's state is one byte in
 * GeqValues, indexed by parameter offset and running from 0 to 60, with 30 flat, half a dB a step,
 * and a smaller byte meaning more gain. Each gain's state is its marker's x position. Mouse, keys,
 * wheel, screen readers and device messages all end in moveBand/applyBand or showGain, which move
 * the marker, set the label and send SysEx and control changes. CurveView paints the response,
 * which refreshCurves recomputes only when the bands change.
 */
#include "pages/geq_page.h"

#include <algorithm>
#include <cmath>

#include <functional>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSettings>

#include "pages/geq_curve.h"

#include "protocol/parameter_map.h"
#include "state/accessible_value.h"
#include "state/number_format.h"
#include "state/pictures.h"

namespace pages {
namespace {

constexpr int kBands = 31;
constexpr int kLeftTop = 15;    // top of the left faders
constexpr int kRightTop = 240;  // top of the right faders
constexpr int kActiveHeight = GeqPage::kFaderHeight - 12;  // moves count for 0 < Y < 183
constexpr int kFlat = 30;       // 0 dB
constexpr int kLeftGainBar = 246;
constexpr int kRightGainBar = 542;
// A gain marker stands 3 pixels a step (x3 = 60 - value) from its bar's left end.
constexpr int gainBarLeft(int offset) { return offset == GeqPage::kLeftGain ? kLeftGainBar : kRightGainBar; }
constexpr int kPageWidth = 794;
constexpr int kPageHeight = 480;

constexpr const char* kBandCaptions[kBands] = {
    "20",  "25",  "31,5", "40",  "50",   "63",  "80",  "100", "125",  "160",  "200",
    "250", "315", "400",  "500", "630",  "800", "1K0", "1K25", "1K6", "2K0",  "2K5",
    "3K15", "4K0", "5K0", "6K3", "8K0", "10K0", "12K5", "16K0", "20K0"};

// The bands' centre frequencies as a screen reader and a tooltip name them.
constexpr const char* kBandNames[kBands] = {
    "20 Hz",   "25 Hz",  "31.5 Hz", "40 Hz",   "50 Hz",  "63 Hz",   "80 Hz",    "100 Hz",  "125 Hz", "160 Hz",  "200 Hz",
    "250 Hz",  "315 Hz", "400 Hz",  "500 Hz",  "630 Hz", "800 Hz",  "1 kHz",    "1.25 kHz", "1.6 kHz", "2 kHz",  "2.5 kHz",
    "3.15 kHz", "4 kHz", "5 kHz",   "6.3 kHz", "8 kHz",  "10 kHz",  "12.5 kHz", "16 kHz",  "20 kHz"};

// Decibels with one decimal from a band byte: byte 24 gives (30 - 24) / 2 = 3.0, and byte 31 gives
// -0.5.
QString bandText(int v) { return state::fixedText((30 - v) / 2.0, 1); }

// The curve: one point per pixel column over the band rows, 25 pixels per
// band (a third of an octave) with band i's fader at x = 25(i - 1) + 13, and
// 6 pixels per dB about the red 0 dB lines at y = 113 (left) and 337 (right).
constexpr int kCurveFirstX = 2;
// Band 31's fader centre sits at x = 25 * 30 + 13 = 763; the curve runs on to 782, the right end
// of the grid lines drawGrid draws.
constexpr int kCurveLastX = 782;
constexpr double kBandOneX = 13.0;
// Three bands of 25 pixels make an octave, so x = 38 lies a third of an octave above band 1's
// centre.
constexpr double kPixelsPerOctave = 75.0;
constexpr double kPixelsPerDb = 6.0;
// Both are the red lines drawGrid draws, at 23 + 30 * 3 and 247 + 30 * 3.
constexpr double kZeroDbY[2] = {113.0, 337.0};

// The program's settings file, shared with the remembered ports.
QSettings curveSettings() { return QSettings("Quorvane", "quorvane"); }

// Draws the curves over the page's background and under its band controls;
// the mouse goes through to the faders.
class CurveView final : public QWidget {
 public:
  CurveView(QWidget* parent, std::function<void(QPainter&)> paint) : QWidget(parent), paint_(std::move(paint)) {
    // Clicks on the full-page view, right clicks for the page's context menu included, pass
    // through to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Painting is handed to the callback, so the page decides what is drawn and when it is
    // recomputed.
    paint_(p);
  }

 private:
  std::function<void(QPainter&)> paint_;
};

QFont smallFont() {
  QFont font("arial");
  font.setPointSize(7);
  font.setBold(false);
  return font;
}

QLabel* smallLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry,
                   Qt::Alignment alignment = Qt::AlignCenter) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(smallFont());
  label->setAlignment(alignment);
  label->setGeometry(geometry);
  // Texts never take the mouse from the faders under them.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  return label;
}

}  // namespace

GeqPage::GeqPage(QWidget* page, PageContext& context)
    : host_(context.host),
      left_(ControlRegistry::entry("geq.left.band")),
      right_(ControlRegistry::entry("geq.right.band")),
      leftGain_(ControlRegistry::entry("geq.left.gain")),
      rightGain_(ControlRegistry::entry("geq.right.gain")) {
  // Every band starts flat, which matches the markers placed at 3 * 30 + top and the "0,0" labels.
  GeqValues.fill(kFlat);
  backdrop = new state::PictureBox(page);
  backdrop->setObjectName("Image2");
  backdrop->setGeometry(0, 0, kPageWidth, kPageHeight);
  backdrop->setPicture(state::pageBackground(backdrop->size(), backdrop->devicePixelRatioF()));
  // The view is created after the backdrop and before any band control, so it stacks above the
  // background and below the markers and faders.
  curveView_ = new CurveView(page, [this](QPainter& p) {
    // This recomputes only if GeqValues or the True Responce tick changed since the last paint.
    refreshCurves();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 90, 220), 1.5));
    for (const QPolygonF& c : curves_) p.drawPolyline(c);
  });
  curveView_->setObjectName("geqCurve");
  curveView_->setGeometry(0, 0, kPageWidth, kPageHeight);
  // buildFixedControls must run before buildCurve, which finds the Label2 and Label102 texts it
  // makes by name; the drawGrid call inside it needs the backdrop created above.
  buildBands(page, context.registry);
  buildFixedControls(page, context.registry);
  buildCurve(page);
  buildMenu(page);
  // Tab goes along the left row, then the right row, then the bottom row.
  std::vector<QWidget*> tabOrder;
  for (const protocol::ParamEntry* bands : {&left_, &right_}) {
    // faders_ is indexed by parameter offset, so band i of each side is found through offsetOf.
    for (int i = 0; i < bands->count; ++i) tabOrder.push_back(faders_[bands->offsetOf(i)]);
  }
  tabOrder.insert(tabOrder.end(), {trueResponse, stereolink, showCurve, leftGainBar, rightGainBar});
  // Each setTabOrder call chains one more control after the previous one.
  for (std::size_t k = 1; k < tabOrder.size(); ++k) QWidget::setTabOrder(tabOrder[k - 1], tabOrder[k]);
  // The device's own changes ("True Responce" too) redraw the curve.
  connect(&context.incoming, &IncomingRecords::paramChange, curveView_, [this] { curveView_->update(); });
  connect(&context.incoming, &IncomingRecords::dumpApplied, curveView_, [this] { curveView_->update(); });

  // The device's own band and gain moves, while "System Exclusive >
  // Recieve" is on.
  context.registry.setHandler(protocol::Received::GeqBand, [this](const protocol::ParamRef& ref, int v) {
    // With SysEx receive unticked, the device's single band moves are dropped and the page keeps
    // its own values.
    if (sysExReceive->isChecked()) setBandFromDevice(ref.offset(), v);
  });
  context.registry.setHandler(protocol::Received::GeqGain, [this](const protocol::ParamRef& ref, int v) {
    if (sysExReceive->isChecked()) setGainFromDevice(ref.offset(), v);
  });
  // A full dump sets them whatever the menu says, with CCin held so that no
  // control change goes back.
  context.registry.setHandler(
      protocol::Received::GeqBand,
      [this](const protocol::ParamRef& ref, int v) {
        // Starting CCin marks incoming data as running, which moveBand and showGain check before
        // they send anything back.
        host_.CCin().start();
        setBandFromDevice(ref.offset(), v);
      },
      ControlRegistry::Origin::Dump);
  context.registry.setHandler(
      protocol::Received::GeqGain,
      [this](const protocol::ParamRef& ref, int v) { setGainFromDevice(ref.offset(), v); },
      ControlRegistry::Origin::Dump);
  // The dump's stereo byte: bit 0 links the two sides.
  connect(&context.incoming, &IncomingRecords::dumpApplied, this, [this](const protocol::FullDump& dump) {
    // A dump without the stereo byte leaves the link as it is.
    if (dump.stereoLink) stereolink->setChecked((*dump.stereoLink & 1) != 0);
  });
}

GeqPage::~GeqPage() = default;

void GeqPage::buildBands(QWidget* page, ControlRegistry& registry) {
  for (int i = 1; i <= kBands; ++i) {
    // b is the band's left edge: band 1 at 0 and band 31 at 750, 25 pixels apart.
    const int b = 25 * (i - 1);
    for (int side = 0; side < 2; ++side) {
      const bool left = side == 0;
      const protocol::ParamEntry& bands = left ? left_ : right_;
      const int offset = bands.offsetOf(i - 1);
      // A band's left and right faders take consecutive tags, left even and right odd: band 3
      // gives 4 and 5.
      const int tag = 2 * (i - 1) + side;
      const QString suffix = QString::number(i - 1);

      auto* marker = new state::PictureBox(page);
      marker->setObjectName((left ? "geqlpic" : "geqrpic") + suffix);
      // The markers start at the flat position: 3 * 30 + 15 = 105 on the left and 3 * 30 + 240 =
      // 330 on the right.
      marker->setGeometry(b + 6, left ? 105 : 330, 14, 15);
      marker->setPicture(state::bandKnobPicture(marker->devicePixelRatioF()));
      marker->bind(bands.module, static_cast<std::uint8_t>(offset));
      marker->setProperty("Tag", tag);

      auto* fader = new state::MouseShape(page);
      fader->setObjectName((left ? "geql" : "geqr") + suffix);
      fader->setGeometry(b + 6, left ? kLeftTop : kRightTop, 15, kFaderHeight);
      registry.bind(fader, bands.key, i - 1);
      fader->setProperty("Tag", tag);
      connect(fader, &state::MouseShape::mouseMoved, this,
              [this](state::MouseShape* s, state::ShiftState shift, int x, int y) { onFaderDrag(s, shift, x, y); });
      fader->setKeyHandler([this, fader](int key, Qt::KeyboardModifiers) { return faderKey(fader, key); });
      fader->setWheelHandler([this, fader](int notches) { faderWheel(fader, notches); });
      state::ValueDescription d;
      const QString bandName = kBandNames[i - 1];
      d.name = [left, bandName] { return QString("%1 %2 band").arg(left ? "Left" : "Right", bandName); };
      d.tipName = [bandName] { return bandName; };
      const auto at = static_cast<std::size_t>(offset);
      d.valueText = [this, at] { return state::decibelText((kFlat - GeqValues[at]) / 2.0); };
      d.code = [this, at]() -> std::optional<int> { return GeqValues[at]; };
      d.value = [this, at] { return (kFlat - GeqValues[at]) / 2.0; };
      d.setValue = [this, fader, at](double db) {
        // A screen-reader value in dB maps back to a byte: +3 dB gives lround(30 - 6) = 24, and
        // moveBand clamps results outside 0..60.
        const int v = static_cast<int>(std::lround(kFlat - 2.0 * db));
        if (v != GeqValues[at]) moveBand(fader, v);
      };
      d.minimum = -15.0;
      d.maximum = 15.0;
      d.step = 0.5;
      state::describe(fader, std::move(d));

      auto* label = smallLabel(page, (left ? "geqllabel" : "geqrlabel") + suffix, "0,0",
                               {b + 3, left ? 1 : 228, 22, 15});
      label->setProperty("Tag", offset);

      // The three arrays share GeqValues' index, the parameter offset, so a device message's
      // offset finds its controls directly.
      markers_[static_cast<std::size_t>(offset)] = marker;
      faders_[static_cast<std::size_t>(offset)] = fader;
      labels_[static_cast<std::size_t>(offset)] = label;
      // faderOrder_ keeps the faders in creation order, the left and right fader of each band in
      // turn.
      faderOrder_.push_back(fader);
    }
  }
  // Band captions under each row of faders.
  for (int i = 1; i <= kBands; ++i) {
    const int b = 25 * (i - 1);
    const QString leftName = i == 1 ? QString("Label78") : QString("Label%1").arg(103 + i);
    smallLabel(page, leftName, kBandCaptions[i - 1], {b + 1, 211, 26, 12})->setProperty("Tag", i);
    smallLabel(page, QString("Label%1").arg(166 + i), kBandCaptions[i - 1], {b + 1, 435, 26, 12})
        ->setProperty("Tag", i);
  }
}

void GeqPage::buildFixedControls(QWidget* page, ControlRegistry& registry) {
  leftGainBar = new state::MouseShape(page);
  leftGainBar->setObjectName("MyShape1");
  leftGainBar->setGeometry(kLeftGainBar, 456, kGainBarWidth, 15);
  registry.bind(leftGainBar, leftGain_.key);
  rightGainBar = new state::MouseShape(page);
  rightGainBar->setObjectName("MyShape2");
  rightGainBar->setGeometry(kRightGainBar, 456, kGainBarWidth, 15);
  registry.bind(rightGainBar, rightGain_.key);
  for (state::MouseShape* bar : {leftGainBar, rightGainBar}) {
    connect(bar, &state::MouseShape::mouseMoved, this,
            [this](state::MouseShape* s, state::ShiftState shift, int x, int y) { onGainDrag(s, shift, x, y); });
    bar->setKeyHandler([this, bar](int key, Qt::KeyboardModifiers) { return gainKey(bar, key); });
    bar->setWheelHandler([this, bar](int notches) { gainWheel(bar, notches); });
    state::ValueDescription d;
    const int offset = bar->paramOffset;
    d.name = [offset] { return QString(offset == kLeftGain ? "Left gain" : "Right gain"); };
    d.valueText = [this, offset] { return state::decibelText((gainStep(offset) - kFlat) / 2.0); };
    d.code = [this, offset]() -> std::optional<int> { return gainValue(offset); };
    d.value = [this, offset] { return (gainStep(offset) - kFlat) / 2.0; };
    d.setValue = [this, offset](double db) {
      // +3 dB gives x3 = 36, which showGain stores as value byte 24; the clamp keeps the marker on
      // its bar.
      const int x3 = std::clamp(static_cast<int>(std::lround(kFlat + 2.0 * db)), 0, 60);
      if (x3 != gainStep(offset)) showGain(offset, x3);
    };
    d.minimum = -15.0;
    d.maximum = 15.0;
    d.step = 0.5;
    state::describe(bar, std::move(d));
  }

  leftGainMarker = new state::PictureBox(page);
  leftGainMarker->setObjectName("MyImage2");
  // 336 = 3 * 30 + 246 is the flat position on the left bar; the right marker's 632 is 3 * 30 +
  // 542.
  leftGainMarker->setGeometry(336, 456, 14, 15);
  leftGainMarker->setPicture(state::bandKnobPicture(leftGainMarker->devicePixelRatioF()));
  leftGainMarker->bind(leftGain_.module, leftGain_.offset);
  rightGainMarker = new state::PictureBox(page);
  rightGainMarker->setObjectName("MyImage3");
  rightGainMarker->setGeometry(632, 456, 14, 15);
  // Both markers share one picture.
  rightGainMarker->setPicture(leftGainMarker->picture());
  rightGainMarker->bind(rightGain_.module, rightGain_.offset);
  // The bars lie over their markers and take the mouse.
  leftGainBar->raise();
  rightGainBar->raise();

  smallLabel(page, "Label102", "Gain L", {200, 457, 44, 14}, Qt::AlignRight | Qt::AlignVCenter);
  leftGainText = smallLabel(page, "Label104", "-0.0 dB", {443, 457, 52, 14}, Qt::AlignRight | Qt::AlignVCenter);
  smallLabel(page, "Label103", "Gain R", {497, 457, 43, 14}, Qt::AlignRight | Qt::AlignVCenter);
  rightGainText = smallLabel(page, "Label135", "-0.0 dB", {738, 457, 52, 14}, Qt::AlignRight | Qt::AlignVCenter);

  trueResponse = new state::CheckPicture(page);
  trueResponse->setObjectName("trueresponce");
  trueResponse->move(8, 456);
  registry.bind(trueResponse, "geq.trueResponse");
  smallLabel(page, "Label7", "True Responce", {26, 457, 76, 14}, Qt::AlignLeft | Qt::AlignVCenter);
  // Stereo Link is bound to no parameter: ticking it only makes moveBand copy each band move to
  // the other side.
  stereolink = new state::CheckPicture(page);
  stereolink->setObjectName("stereolink");
  stereolink->move(104, 456);
  smallLabel(page, "Label2", "Stereo Link", {122, 457, 70, 14}, Qt::AlignLeft | Qt::AlignVCenter);
  pages::ControlRegistry::describe(trueResponse, [] { return QString("True Responce"); }, {});
  state::ValueDescription link;
  link.name = [] { return QString("Stereo Link"); };
  link.valueText = [this] { return QString(stereolink->Checked() ? "on" : "off"); };
  link.value = [this] { return stereolink->Checked() ? 1.0 : 0.0; };
  link.setValue = [this](double v) {
    // Values of 0.5 and above mean on, and the toggle goes through stereolinkClick only when the
    // state would change.
    if ((v >= 0.5) != stereolink->Checked()) stereolinkClick();
  };
  link.maximum = 1.0;
  link.role = QAccessible::CheckBox;
  state::describe(stereolink, std::move(link));
  connect(trueResponse, &state::CheckPicture::clicked, this, &GeqPage::trueResponseClick);
  connect(stereolink, &state::CheckPicture::clicked, this, &GeqPage::stereolinkClick);
  drawGrid();
}

void GeqPage::buildCurve(QWidget* page) {
  // In the bottom row between "Stereo Link" and "Gain L": the two labels
  // shrink to their texts (which stay where they are) to make room.
  auto* linkText = page->findChild<QLabel*>("Label2", Qt::FindDirectChildrenOnly);
  auto* gainText = page->findChild<QLabel*>("Label102", Qt::FindDirectChildrenOnly);
  const QFontMetrics metrics(smallFont());
  const int linkWidth = metrics.horizontalAdvance(linkText->text()) + 1;
  const int gainWidth = metrics.horizontalAdvance(gainText->text()) + 1;
  linkText->resize(linkWidth, linkText->height());
  // Each label shrinks to its text width plus one pixel; Gain L keeps its right edge, so its
  // right-aligned text does not move.
  gainText->setGeometry(gainText->geometry().right() + 1 - gainWidth, gainText->y(), gainWidth, gainText->height());

  showCurve = new QCheckBox("Curve", page);
  showCurve->setObjectName("showCurve");
  showCurve->setFont(smallFont());
  showCurve->setToolTip("Draws the response of each side's bands over the faders");
  // Compact, to fit the gap.
  showCurve->setStyleSheet("QCheckBox { spacing: 1px; } QCheckBox::indicator { width: 10px; height: 10px; }");
  const QSize size = showCurve->sizeHint();
  const int left = linkText->geometry().right() + 1, right = gainText->x();
  // The box is centred across the gap between the two labels and vertically on y = 463, the middle
  // of the bottom row; a gap narrower than the box cuts its width to the gap.
  showCurve->setGeometry(left + std::max(0, (right - left - size.width()) / 2), 463 - size.height() / 2,
                         std::min(size.width(), right - left), size.height());
  // The stored choice is set before the toggled connection below, so loading it neither writes it
  // back nor triggers the slot.
  showCurve->setChecked(curveSettings().value(kCurveSetting, false).toBool());
  curveView_->setVisible(showCurve->isChecked());
  connect(showCurve, &QCheckBox::toggled, this, [this](bool on) {
    curveSettings().setValue(kCurveSetting, on);
    curveView_->setVisible(on);
    curveView_->update();
  });
}

const QPolygonF& GeqPage::curve(int side) {
  refreshCurves();
  // Any non-zero side returns the right curve.
  return curves_.at(side == 0 ? 0 : 1);
}

void GeqPage::refreshCurves() {
  // A hidden curve frees both polylines and forgets the cached tick, so ticking Curve again always
  // recomputes.
  if (!showCurve || !showCurve->isChecked()) {
    curves_ = {};
    curveTrueResponse_ = -1;
    return;
  }
  const int responseOn = trueResponse->Checked() ? 1 : 0;
  // Nothing is redone when neither the band bytes nor the tick changed since the last computation.
  if (responseOn == curveTrueResponse_ && curveValues_ == GeqValues) return;
  curveValues_ = GeqValues;
  curveTrueResponse_ = responseOn;
  // The frequencies depend only on the pixel column, so they are computed once: 781 values for x =
  // 2..782, with x = 13 giving band 1's centre and each further 75 pixels doubling it.
  static const std::vector<double> frequencies = [] {
    std::vector<double> f;
    for (int x = kCurveFirstX; x <= kCurveLastX; ++x)
      f.push_back(geqCentreHz(1) * std::pow(2.0, (x - kBandOneX) / kPixelsPerOctave));
    return f;
  }();
  for (int side = 0; side < 2; ++side) {
    const protocol::ParamEntry& bands = side == 0 ? left_ : right_;
    GeqGains gains{};
    for (int i = 0; i < kGeqBandCount; ++i)
      gains[static_cast<std::size_t>(i)] = (kFlat - GeqValues[static_cast<std::size_t>(bands.offsetOf(i))]) / 2.0;
    const std::vector<double> db = geqResponse(gains, responseOn != 0, frequencies);
    QPolygonF& c = curves_[static_cast<std::size_t>(side)];
    c.clear();
    for (std::size_t k = 0; k < db.size(); ++k)
      c << QPointF(kCurveFirstX + static_cast<double>(k), kZeroDbY[side] - kPixelsPerDb * std::clamp(db[k], -16.0, 16.0));
  }
}

void GeqPage::buildMenu(QWidget* page) {
  geqmenu = new QMenu(page);
  geqmenu->setObjectName("geqmenu");
  Flat1 = geqmenu->addAction("Flat");
  Flat1->setObjectName("Flat1");
  connect(Flat1, &QAction::triggered, this, &GeqPage::testClick);

  auto addCheck = [](QMenu* menu, const char* name, bool checked) {
    // Every check item is created as "Recieve", and the Send items are renamed afterwards.
    QAction* a = menu->addAction("Recieve");
    a->setObjectName(name);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
  };
  QMenu* cc = geqmenu->addMenu("Control Changes");
  cc->menuAction()->setObjectName("ControlChanges1");
  ccReceive = addCheck(cc, "CCRecieve", false);
  CCSend = addCheck(cc, "CCSend", false);
  CCSend->setText("Send");
  QMenu* se = geqmenu->addMenu("System Exclusive");
  se->menuAction()->setObjectName("SystemExclusive1");
  sysExReceive = addCheck(se, "SERecieve", true);
  SESend = addCheck(se, "SESend", true);
  SESend->setText("Send");

  QMenu* channels = geqmenu->addMenu("Channel");
  Channel1 = channels->menuAction();
  Channel1->setObjectName("Channel1");
  // The Channel submenu is built hidden, with 16 items of which the group keeps one checked,
  // channel 1 at the start.
  Channel1->setVisible(false);
  auto* channelGroup = new QActionGroup(channels);
  for (int c = 1; c <= 16; ++c) {
    QAction* a = channels->addAction(QString::number(c));
    a->setCheckable(true);
    a->setChecked(c == 1);
    channelGroup->addAction(a);
  }
  receiveGeq = geqmenu->addAction("Recieve Module Data");
  receiveGeq->setObjectName("recievegeq");
  receiveGeq->setVisible(false);
  receiveGeq->setEnabled(false);

  page->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu pops up at the pointer, with the request's position mapped from page to screen
  // coordinates.
  connect(page, &QWidget::customContextMenuRequested, geqmenu,
          [this, page](const QPoint& at) { geqmenu->popup(page->mapToGlobal(at)); });
}

void GeqPage::drawGrid() {
  QPixmap picture = backdrop->picture();
  QPainter p(&picture);
  const QColor silver(192, 192, 192);
  // Seven horizontal lines per band row lie 30 pixels (5 dB) apart, from +15 dB at y = 23 down to
  // -15 dB at 203, with the middle one red for 0 dB. The gain bars get vertical lines at the same
  // 5 dB spacing, red at 253 + 90 = 343, the centre of a flat marker (336 + 7).
  for (int k = 0; k <= 6; ++k) {
    p.setPen(k == 3 ? Qt::red : silver);
    p.drawLine(2, 23 + 30 * k, 782, 23 + 30 * k);
    p.drawLine(2, 247 + 30 * k, 782, 247 + 30 * k);
    p.drawLine(253 + 30 * k, 453, 253 + 30 * k, 474);
    p.drawLine(549 + 30 * k, 453, 549 + 30 * k, 474);
  }
  for (int i = 0; i < kBands; ++i) {
    const int b = 25 * i;
    // A two-pixel black track runs down each fader's centre, at x = b + 12..13, the column where
    // the curve puts the band's centre.
    p.fillRect(QRect(QPoint(b + 12, 21), QPoint(b + 13, 205)), Qt::black);
    p.fillRect(QRect(QPoint(b + 12, 245), QPoint(b + 13, 429)), Qt::black);
  }
  p.end();
  backdrop->setPicture(picture);
}

void GeqPage::applyBand(int offset, int v, int ownTop) {
  auto& stored = GeqValues[static_cast<std::size_t>(offset)];
  // An unchanged value neither moves, sends nor notifies, so a linked partner already at v or a
  // repeated drag position does nothing.
  if (v == stored) return;
  state::PictureBox* m = markers_[static_cast<std::size_t>(offset)];
  // ownTop is the fader row's top: on the left, byte 24 puts the marker at 3 * 24 + 15 = 87.
  m->move(m->x(), 3 * v + ownTop);
  if (SESend->isChecked()) host_.send(left_.module, static_cast<std::uint8_t>(offset), EditorHost::oneByte(static_cast<std::uint8_t>(v)), host_.side());
  // The byte is stored after the send and before valueChanged, so the description's accessors then
  // read the new byte.
  stored = static_cast<std::uint8_t>(v);
  state::valueChanged(faders_[static_cast<std::size_t>(offset)]);
  if (showCurve->isChecked()) curveView_->update();
}

void GeqPage::sendControlChanges(int offset, int partner, int v, bool withPartner) {
  // This is the control-change status byte for the remote channel: channel 2 gives 0xB2.
  const auto status = static_cast<std::uint8_t>(0xB0 + host_.RemoteState().Channel);
  // The controller value runs the other way from the band byte: byte 24 (+3 dB) sends 36.
  const auto value = static_cast<std::uint8_t>(60 - v);
  host_.forEachCheckedOutput([&](int port) {
    // With Control Changes > Send unticked, no port gets anything.
    if (!CCSend->isChecked()) return;
    // ccout is restarted for each port that is sent to.
    host_.ccout().start();
    host_.sendShort(port, status, protocol::geqControllerNumber(static_cast<std::uint8_t>(offset)), value);
    if (withPartner) {
      host_.sendShort(port, status, protocol::geqControllerNumber(static_cast<std::uint8_t>(partner)), value);
    }
  });
}

void GeqPage::setBandFromDevice(int offset, int value) {
  if (offset < kFirstBand || offset > kLastBand) return;
  // A value from outside (a control change up to 127, a damaged message)
  // must not put the marker off its fader or a byte above 7F on the wire.
  const int v = std::clamp(value, 0, 60);
  applyBand(offset, v, isLeftBand(offset) ? kLeftTop : kRightTop);
  labels_[static_cast<std::size_t>(offset)]->setText(bandText(v));
}

void GeqPage::onFaderDrag(state::MouseShape* fader, state::ShiftState shift, int x, int y) {
  // Moves need the left button, Shift or Alt held, and Shift snaps the band flat.
  if (!(shift.left || shift.shift || shift.alt)) return;
  if (y <= 0 || y >= kActiveHeight) return;
  // Each step is three pixels: y = 72 gives byte 24 (+3.0 dB), and y = 182 gives 60.
  moveBand(fader, shift.shift ? kFlat : y / 3);
}

void GeqPage::moveBand(state::MouseShape* fader, int v) {
  v = std::clamp(v, 0, 60);
  const int offset = fader->paramOffset;
  const bool left = isLeftBand(offset);
  // The partner is the same band index on the other side: left offset left_.offset + 5 pairs with
  // right_.offsetOf(5).
  const int partner = left ? right_.offsetOf(offset - left_.offset) : left_.offsetOf(offset - right_.offset);
  const bool linked = stereolink->Checked();
  // The fader's own y is its row top, kLeftTop or kRightTop.
  applyBand(offset, v, fader->y());
  if (linked) applyBand(partner, v, left ? kRightTop : kLeftTop);
  labels_[static_cast<std::size_t>(offset)]->setText(bandText(v));
  if (linked) labels_[static_cast<std::size_t>(partner)]->setText(bandText(v));
  // While incoming data is within its 1 s window, no control change goes out, so values received
  // from outside are not sent back; this check does not hold back the SysEx in applyBand.
  if (!host_.CCin().isRunning()) sendControlChanges(offset, partner, v, linked);
}

bool GeqPage::faderKey(state::MouseShape* fader, int key) {
  const int offset = fader->paramOffset;
  const int v = GeqValues[static_cast<std::size_t>(offset)];
  int to = v;
  switch (key) {
    case Qt::Key_Up: to = v - 1; break;  // a smaller value is more gain
    case Qt::Key_Down: to = v + 1; break;
    case Qt::Key_PageUp: to = v - 6; break;
    case Qt::Key_PageDown: to = v + 6; break;
    case Qt::Key_Home: to = kFlat; break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const protocol::ParamEntry& bands = isLeftBand(offset) ? left_ : right_;
      // Left and Right move focus along the same row and stop at its ends, and the key is consumed
      // even there.
      const int i = offset - bands.offset + (key == Qt::Key_Left ? -1 : 1);
      if (i >= 0 && i < bands.count) faders_[bands.offsetOf(i)]->setFocus(Qt::TabFocusReason);
      return true;
    }
    default: return false;
  }
  // Steps past either end are clamped: PageUp from byte 3 stops at 0 (+15 dB).
  to = std::clamp(to, 0, 60);
  if (to != v) moveBand(fader, to);
  return true;
}

void GeqPage::faderWheel(state::MouseShape* fader, int notches) {
  const int v = GeqValues[static_cast<std::size_t>(fader->paramOffset)];
  // Each positive notch lowers the byte by one, half a dB more gain: two notches from flat give
  // 28, which is +1.0 dB.
  const int to = std::clamp(v - notches, 0, 60);
  if (to != v) moveBand(fader, to);
}

// This is the gain's step along its bar, from 0 to 60 with 30 flat, derived from the marker
// position.
int GeqPage::gainStep(int offset) const { return 60 - gainValue(offset); }

bool GeqPage::gainKey(state::MouseShape* bar, int key) {
  const int offset = bar->paramOffset;
  const int x3 = gainStep(offset);
  int to = x3;
  switch (key) {
    case Qt::Key_Up: to = x3 + 1; break;  // further right is more gain
    case Qt::Key_Down: to = x3 - 1; break;
    case Qt::Key_PageUp: to = x3 + 6; break;
    case Qt::Key_PageDown: to = x3 - 6; break;
    case Qt::Key_Home: to = kFlat; break;
    // Left and Right only move focus between the two bars; Left on the left bar and Right on the
    // right bar do nothing but are still consumed.
    case Qt::Key_Left: rightGainBar == bar ? leftGainBar->setFocus(Qt::TabFocusReason) : void(); return true;
    case Qt::Key_Right: leftGainBar == bar ? rightGainBar->setFocus(Qt::TabFocusReason) : void(); return true;
    default: return false;
  }
  to = std::clamp(to, 0, 60);
  if (to != x3) showGain(offset, to);
  return true;
}

void GeqPage::gainWheel(state::MouseShape* bar, int notches) {
  const int x3 = gainStep(bar->paramOffset);
  const int to = std::clamp(x3 + notches, 0, 60);
  if (to != x3) showGain(bar->paramOffset, to);
}

void GeqPage::setGainFromDevice(int offset, int value) {
  if (offset != kLeftGain && offset != kRightGain) return;
  // A device byte of 24 becomes x3 = 36 (+3.0 dB), and out-of-range bytes clamp to the bar's ends.
  showGain(offset, std::clamp(60 - value, 0, 60));
}

void GeqPage::onGainDrag(state::MouseShape* bar, state::ShiftState shift, int x, int) {
  if (!shift.left) return;
  // x = 108 puts the marker at step 36.
  if (x <= 0 || x >= kGainBarWidth - 12) return;
  showGain(bar->paramOffset, x / 3);
}

void GeqPage::showGain(int offset, int x3) {
  state::PictureBox* marker = offset == kLeftGain ? leftGainMarker : rightGainMarker;
  QLabel* label = offset == kLeftGain ? leftGainText : rightGainText;
  // Step 36 on the left puts the marker at 3 * 36 + 246 = 354 and the label at 3.0 dB.
  marker->move(3 * x3 + gainBarLeft(offset), marker->y());
  label->setText(state::fixedText((x3 - 30) / 2.0, 1) + " dB");
  state::valueChanged(offset == kLeftGain ? leftGainBar : rightGainBar);

  // The gain goes out as one SysEx byte, 60 - x3, unless incoming data is within its 1 s window;
  // starting ccout marks a graphic EQ send for the next second.
  if (!host_.CCin().isRunning()) {
    host_.ccout().start();
    host_.send(leftGain_.module, static_cast<std::uint8_t>(offset), EditorHost::oneByte(static_cast<std::uint8_t>(60 - x3)),
               host_.side());
  }
}

int GeqPage::gainValue(int offset) const {
  const state::PictureBox* marker = offset == kLeftGain ? leftGainMarker : rightGainMarker;
  // The marker's x is the gain's only store: 354 on the left gives 60 - 36 = 24.
  return 60 - (marker->x() - gainBarLeft(offset)) / 3;
}

void GeqPage::reset(QObject* sender, Qt::MouseButton, state::ShiftState, int, int Y) {
  // Y carries the band's parameter offset, not a screen coordinate.
  const int offset = Y;
  if (offset < kFirstBand || offset > kLastBand) return;
  const int ownTop = isLeftBand(offset) ? kLeftTop : kRightTop;
  state::PictureBox* m = markers_[static_cast<std::size_t>(offset)];
  // Only the marker, the label and the control change are reset here; GeqValues is left to the
  // caller, which is why testClick clears it afterwards.
  m->move(m->x(), 3 * kFlat + ownTop);
  labels_[static_cast<std::size_t>(offset)]->setText(bandText(kFlat));
  if (CCSend->isChecked() && !host_.CCin().isRunning()) sendControlChanges(offset, 0, kFlat, false);
}

void GeqPage::testClick() {
  for (int offset = kFirstBand; offset <= kLastBand; ++offset) {
    // reset sends at most a control change, and the SysEx and the stored byte follow below.
    reset(host_.mainWindow(), Qt::LeftButton, {}, 30, offset);
    // The device must end up flat as well: send every band that was not.
    auto& stored = GeqValues[static_cast<std::size_t>(offset)];
    if (stored == kFlat) continue;
    stored = kFlat;
    if (SESend->isChecked()) host_.send(left_.module, static_cast<std::uint8_t>(offset), EditorHost::oneByte(kFlat), host_.side());
  }
  curveView_->update();
}

void GeqPage::trueResponseClick() {
  // Clicks within 100 ms of incoming SysEx are ignored.
  if (host_.Sysexin().isRunning()) return;
  // The tick changes before the curve update and the send, so both use the new state: 1 when
  // ticked and 0 when not.
  trueResponse->setChecked(!trueResponse->Checked());
  curveView_->update();
  host_.send(trueResponse->paramModule, trueResponse->paramOffset, EditorHost::oneByte(trueResponse->Checked() ? 1 : 0),
             host_.side());
}

// Only the tick changes and nothing is sent; moveBand reads it on the next band move.
void GeqPage::stereolinkClick() { stereolink->setChecked(!stereolink->Checked()); }

}  // namespace pages
