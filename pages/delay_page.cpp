/*
 * Builds the delay page's controls, binds the delays, temperature, unit and path to their map
 * keys, and turns each change into a device send and a redrawn readout. Each readout derives from
 * a delay position (1/50 ms steps), from the temperature position (0.1 °C steps) through
 * speedOfSound, and from unit_. A temperature or unit change redraws the delays with sending
 * suppressed, so only the changed parameter goes out. Each Side pairs its slider with a pending
 * user move and with a focus flag in the host's remote state, which the event filter keeps
 * current. Only a user move of the focused slider drags its locked partner.
 */
#include "pages/delay_page.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "state/number_format.h"

namespace pages {
namespace {

const QString kDegree = QString(QChar(0x00B0));

// What each delay unit shows: slider steps per unit, the suffixes and the
// caption of the converted value.
struct UnitSpec {
  // Positions per shown unit: 15000 steps read 300.00 ms, about 338.20 ft or about 103.08 m.
  double stepsPerUnit;
  const char* sliderUnit;
  const char* convertedUnit;
  const char* temperatureLetter;
  const char* convertedCaption;
  bool entries;  // the numeric entry fields (milliseconds) are shown
};
// Indexed by unit_, so the rows follow the order of the Unit enum and of the DelayUnits items.
constexpr UnitSpec kUnits[] = {
    {50.0, " ms", " m", "C", "Distance =", true},
    {44.3524, " ft", " ft", "F", "Time =", false},
    {145.518, " m", " m", "C", "Time =", false},
};

// Page step 50 is one millisecond on a delay slider. Strong focus lets the slider gain the focus
// that the lock depends on.
state::BoundSlider* addTrackBar(QWidget* parent, const char* name, int maximum, int position, QRect geometry) {
  auto* bar = new state::BoundSlider(Qt::Horizontal, parent);
  bar->setObjectName(name);
  bar->setGeometry(geometry);
  bar->setRange(0, maximum);
  bar->setSingleStep(1);
  bar->setPageStep(50);
  bar->setValue(position);
  bar->setFocusPolicy(Qt::StrongFocus);
  return bar;
}

QLineEdit* addEntry(QWidget* parent, const char* name, QRect geometry) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(geometry);
  edit->setToolTip("Numeric Delay Input");
  // Three digit places, a comma, two digit places; blanks show as spaces.
  edit->setInputMask("###,##; ");
  edit->setMaxLength(6);
  edit->clear();
  return edit;
}

}  // namespace

// At t = 200 (20.0 °C): sqrt(293) × 20.05 ≈ 343.2 m/s.
double DelayPage::speedOfSound(int t) { return std::sqrt(t / 10.0 + 273) * 20.05; }

// A blank-padded 12,5 becomes 12.5. The C locale reads the dot whatever the system locale is, and
// a blank entry fails to parse and gives 0.
double DelayPage::entryValue(const QString& text) {
  QString number = text;
  number.remove(' ');
  number.replace(',', '.');
  bool ok = false;
  const double value = QLocale::c().toDouble(number, &ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

DelayPage::DelayPage(QWidget* page, PageContext& context) : context_(context) {
  GenericHandlers& handlers = context.handlers;
  TemperatureUnit = " " + kDegree + "C";
  backdrop = addPageBackground(page, "Image21");

  addText(page, "Label95", "Delay", {16, 8, 200, 20});
  addText(page, "Label96", "Left Delay =", {16, 40, 110, 18});
  leftDelayText = addText(page, "StaticText73", "0.00 ms", {130, 40, 110, 18});
  leftConvertedCaption = addText(page, "Label100", "Distance =", {260, 40, 90, 18});
  leftConvertedText = addText(page, "StaticText79", "0.0 m", {356, 40, 110, 18});
  MaskEdit1 = addEntry(page, "MaskEdit1", {560, 36, 80, 24});
  delayl = addTrackBar(page, "delayl", kMaxDelay, 0, {8, 66, 778, 30});

  addText(page, "Label97", "Right Delay =", {16, 110, 110, 18});
  rightDelayText = addText(page, "StaticText74", "0.00 ms", {130, 110, 110, 18});
  rightConvertedCaption = addText(page, "Label99", "Distance =", {260, 110, 90, 18});
  rightConvertedText = addText(page, "StaticText77", "0.0 m", {356, 110, 110, 18});
  MaskEdit2 = addEntry(page, "MaskEdit2", {560, 106, 80, 24});
  delayr = addTrackBar(page, "delayr", kMaxDelay, 0, {8, 136, 778, 30});

  addText(page, "Label98", "Temperature =", {16, 190, 110, 18});
  temperatureText = addText(page, "StaticText75", "20.0 " + kDegree + "C", {130, 190, 80, 18});
  addText(page, "Label94", ">> Sound Speed =", {220, 190, 130, 18});
  soundSpeedText = addText(page, "StaticText76", "343.6 m/s", {356, 190, 100, 18});
  temp = addTrackBar(page, "temp", kMaxTemperature, 200, {8, 214, 450, 30});
  temp->setPageStep(10);
  temp->setTickPosition(QSlider::NoTicks);

  DelayUnits = addSelect(page, "DelayUnits", "Delay Units", {"msec", "Feet", "Meter"}, 3, {16, 262, 300, 50}, 0);
  locksliders = addCheckBox(page, "locksliders", "Lock Sliders", {340, 280, 160, 20});
  Delaypath = addSelect(page, "Delaypath", "Delay Path", {"Aux", "Main"}, 2, {600, 300, 170, 50}, 0);

  // A key the map lacks, or has twice, throws here while the page is being built.
  context.bound(delayl, "delay.left");
  context.bound(delayr, "delay.right");
  context.bound(temp, "delay.temperature");
  context.bound(DelayUnits, "delay.units");
  context.bound(Delaypath, "delay.path");
  handlers.bindSelect(Delaypath);
  // Screen readers and tooltips read the values as the texts show them.
  ControlRegistry::describe(delayl, [] { return QString("Left delay"); }, [this] { return leftDelayText->text(); });
  ControlRegistry::describe(delayr, [] { return QString("Right delay"); }, [this] { return rightDelayText->text(); });
  ControlRegistry::describe(temp, [] { return QString("Temperature"); }, [this] { return temperatureText->text(); });

  left_ = {delayl, leftDelayText, leftConvertedText, &state::RemoteStateRecord::LeftDelayFocused, {}};
  right_ = {delayr, rightDelayText, rightConvertedText, &state::RemoteStateRecord::RightDelayFocused, {}};
  for (Side* side : {&left_, &right_}) {
    side->slider->installEventFilter(this);
    // actionTriggered comes from the slider's own actions (key, wheel, drag) and not from
    // setValue, so it marks the next value change as the user's.
    connect(side->slider, &QAbstractSlider::actionTriggered, this, [side] {
      side->move.pending = true;
      side->move.target = side->slider->sliderPosition();
    });
  }
  // take() clears the mark on every change, so a move that ends elsewhere (clamped) does not count
  // for a later change made from code.
  connect(delayl, &QSlider::valueChanged, this, [this] { delayChange(left_, right_, 1, left_.move.take(delayl->value())); });
  connect(delayr, &QSlider::valueChanged, this,
          [this] { delayChange(right_, left_, -1, right_.move.take(delayr->value())); });
  connect(temp, &QSlider::valueChanged, this, [this] { tempChange(); });
  connect(DelayUnits, &state::ChoiceGroup::clicked, this, [this] { DelayUnitsClick(); });
  connect(locksliders, &QCheckBox::toggled, this, [this] { lockslidersClick(); });
  connect(MaskEdit1, &QLineEdit::textChanged, this, [this] { MaskEdit1Change(); });
  connect(MaskEdit2, &QLineEdit::textChanged, this, [this] { MaskEdit2Change(); });
  // Stereo delays move together; in Dual Mono each channel has its own.
  connect(&context.channelMode, &state::ChannelMode::modeChanged, this,
          [this](int mode) { locksliders->setChecked(mode == state::ChannelMode::Stereo); });
}

// Keeps each delay's focus flag in the host's remote state current; the event itself passes on
// unfiltered.
bool DelayPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    const std::uint8_t focused = event->type() == QEvent::FocusIn ? 1 : 0;
    for (Side* side : {&left_, &right_}) {
      if (watched == side->slider) context_.host.RemoteState().*(side->focused) = focused;
    }
  }
  return QObject::eventFilter(watched, event);
}

void DelayPage::send(QWidget* control, int value) {
  if (const auto ref = context_.registry.parameterOf(control)) context_.host.send(*ref, value, context_.host.side());
}

// Restores the earlier value rather than 0, so nesting holds: DelayUnitsClick wraps tempChange,
// which wraps the delay handlers, and only the outer restore puts back the original value. The
// destructor restores the flag even if rerun throws.
template <typename F>
void DelayPage::withoutSending(F rerun) {
  std::uint8_t& suppress = context_.host.RemoteState().SuppressSend;
  struct Restore {
    std::uint8_t& flag;
    std::uint8_t before;
    ~Restore() { flag = before; }
  } restore{suppress, suppress};
  suppress = 1;
  rerun();
}

void DelayPage::delaylChange() { delayChange(left_, right_, 1, false); }
void DelayPage::delayrChange() { delayChange(right_, left_, -1, false); }

void DelayPage::delayChange(Side& side, Side& partner, int lockSign, bool userMove) {
  // Example at 20.0 °C: p = 5000 shows 100.00 ms and 343.2 × 5000 / 50 / 1000 ≈ 34.32 m. In Meter,
  // p = 14552 shows 100.00 m and 291.38 ms.
  const int p = side.slider->value();
  const UnitSpec& unit = kUnits[unit_];
  side.text->setText(state::fixedText(p / unit.stepsPerUnit, 2) + SliderUnit);
  const double c = speedOfSound(temp->value());
  if (unit_ == Msec) {
    // The distance sound travels in the delay; from 100 m on with two
    // decimals, so that it keeps to five digits as every number shown.
    side.converted->setText(state::fixedText(c * p / 50.0 / 1000.0, 3, 5) + ConvertedUnit);
  } else {
    // The time sound needs for the distance (the position read as 1/145.518 m steps).
    side.converted->setText(state::fixedText(p / 0.145518 / c, 2) + " ms");
  }
  send(side.slider, p);
  // With an offset of 500 (right − left), dragging left to 2000 sets right to 2500. The partner's
  // change arrives with no pending user move, so it sends its value but never drags this side
  // back.
  if (userMove && locksliders->isChecked() && context_.host.RemoteState().*(side.focused)) {
    partner.slider->setValue(p + lockSign * DelayLockOffset);  // the slider clamps it
  }
}

void DelayPage::tempChange() {
  const int t = temp->value();
  // Feet shows Fahrenheit: t = 200 gives 200 / 50 × 9 + 32 = 68.0 °F. The other units give 20.0
  // °C.
  const double shown = unit_ == Feet ? t / 50.0 * 9 + 32 : t / 10.0;
  temperatureText->setText(state::fixedText(shown, 1) + TemperatureUnit);
  soundSpeedText->setText(state::fixedText(speedOfSound(t), 2) + " m/s");
  send(temp, t);
  // The converted values depend on the speed of sound, so both delays are redrawn. The redraw
  // sends nothing and never moves the locked partner.
  withoutSending([this] {
    delaylChange();
    delayrChange();
  });
}

void DelayPage::DelayUnitsClick() {
  const int item = DelayUnits->ItemIndex();
  if (item < 0) return;  // nothing selected: the unit stays
  unit_ = item;
  const UnitSpec& unit = kUnits[unit_];
  SliderUnit = unit.sliderUnit;
  ConvertedUnit = unit.convertedUnit;
  TemperatureUnit = " " + kDegree + unit.temperatureLetter;
  rightConvertedCaption->setText(unit.convertedCaption);
  leftConvertedCaption->setText(unit.convertedCaption);
  MaskEdit1->setVisible(unit.entries);
  MaskEdit2->setVisible(unit.entries);
  send(DelayUnits, item);
  // Redraws the temperature and both delays in the new unit without sending them again.
  withoutSending([this] { tempChange(); });
}

// Left 1000 and right 1500 give an offset of 500. The offset is captured on each toggle but used
// only while the box is checked.
void DelayPage::lockslidersClick() { DelayLockOffset = delayr->value() - delayl->value(); }

void DelayPage::MaskEdit1Change() { entryChange(MaskEdit1, delayl); }
void DelayPage::MaskEdit2Change() { entryChange(MaskEdit2, delayr); }

void DelayPage::entryChange(QLineEdit* edit, state::BoundSlider* slider) {
  constexpr double kMaxMs = 300;
  const double ms = entryValue(edit->text());
  // Showing the limit runs this handler again, which sets the slider to the end.
  if (ms > kMaxMs) edit->setText("300,00");
  // Hundredths of a millisecond, halves to even, then slider steps of 1/50 ms;
  // limited first, so no entry can overflow the position.
  const double hundredths = std::nearbyint(std::clamp(ms, -kMaxMs, kMaxMs) * 100);
  // Example: 123,45 gives 12345 hundredths and 6172 steps (the division truncates), which read
  // back as 123.44 ms. An emptied entry puts the slider at 0. The slider's change carries no user
  // move, so the partner stays where it is.
  slider->setValue(static_cast<int>(hundredths) / 2);
}

}  // namespace pages
