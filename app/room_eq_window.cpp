/*
 * Fits the device's parametric and graphic EQ of one side to a measured response. Per side,
 * SideData (reached through current()) holds the imported measurement, pending PEQ and GEQ fits,
 * what was last applied and a result line; the fits stay pending until apply sends them through
 * the main window and clears them. refresh recomputes the measured, target, EQ and predicted
 * curves from the controls and is wired to nearly every control. While the window is shown, a 250
 * ms timer fingerprints the editor's bands, faders, True Response check and clock and calls
 * refresh when any of them changes, so the plot follows edits made elsewhere.
 */
#include "app/room_eq_window.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/room_eq_plot.h"
#include "pages/bypass_page.h"
#include "pages/control_registry.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/peq_page.h"
#include "state/tables/response.h"

namespace app {
namespace {

using namespace state::roomeq;
using state::GeqGains;
using state::kGeqBandCount;

// 64 MiB; readSmallFile asks for one byte more to tell a file of exactly this size from a larger
// one.
constexpr qint64 kMaxFileSize = 64 << 20;
// Smoothing items and their fraction of an octave (0: none).
constexpr int kSmoothing[] = {0, 48, 24, 12, 6, 3, 1};
// Index into both kSmoothing and the smoothing box's items, which are in the same order; item 2 is
// 24, a 1/24 octave.
constexpr int kDefaultSmoothingItem = 2;  // 1/24 octave

QString errorText(const FitError& e) {
  return QString("RMS %1 dB, worst %2 dB").arg(e.rmsDb, 0, 'f', 2).arg(e.worstDb, 0, 'f', 1);
}

QString rangeText(const Range& r) {
  // From 1000 Hz up the value shows in kHz with 3 significant digits, below in Hz with 4: 1250
  // gives "1.25 kHz", 20 gives "20 Hz".
  auto hz = [](double v) { return v >= 1000.0 ? QString::number(v / 1000.0, 'g', 3) + " kHz" : QString::number(v, 'g', 4) + " Hz"; };
  return hz(r.lowHz) + " - " + hz(r.highHz);
}

QDoubleSpinBox* spin(QWidget* parent, const char* name, double lo, double hi, double value, int decimals,
                     const QString& suffix) {
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setDecimals(decimals);
  s->setValue(value);
  s->setSuffix(suffix);
  return s;
}

}  // namespace

RoomEqWindow::RoomEqWindow(MainWindow& form, QWidget* parent) : QWidget(parent, Qt::Window), form_(form) {
  setObjectName("RoomEqWindow");
  setWindowTitle("Room EQ");
  // Replaceable: the import and house curve buttons go through it, and an empty function makes
  // both do nothing.
  openFileName = [this](const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, QString(), filter);
  };
  auto* layout = new QVBoxLayout(this);

  sideTabs = new QTabBar(this);
  sideTabs->setObjectName("sideTabs");
  sideTabs->addTab("Left");
  sideTabs->addTab("Right");
  auto* top = new QHBoxLayout;
  top->addWidget(sideTabs);
  openButton = new QPushButton("Import Measurement…", this);
  openButton->setObjectName("openMeasurement");
  top->addWidget(openButton);
  fileLabel = new QLabel("No measurement for this side.", this);
  fileLabel->setObjectName("measurementFile");
  top->addWidget(fileLabel, 1);
  layout->addLayout(top);

  auto* settings = new QGridLayout;
  smoothing = new QComboBox(this);
  smoothing->setObjectName("smoothing");
  smoothing->addItems({"No smoothing", "1/48 octave", "1/24 octave", "1/12 octave", "1/6 octave", "1/3 octave",
                       "1/1 octave"});
  smoothing->setCurrentIndex(kDefaultSmoothingItem);
  targetKind = new QComboBox(this);
  targetKind->setObjectName("targetKind");
  targetKind->addItems({"Flat", "Tilt", "House curve"});
  // Defaults to -0.5 dB per octave; refresh enables it only while the target kind is Tilt.
  tilt = spin(this, "tilt", -3.0, 3.0, -0.5, 2, " dB/oct");
  houseButton = new QPushButton("House Curve…", this);
  houseButton->setObjectName("houseCurve");
  matchLevel = new QCheckBox("Level of the measurement", this);
  matchLevel->setObjectName("matchLevel");
  // While ticked, refresh computes the level from the measurement and writes it into the disabled
  // level box.
  matchLevel->setChecked(true);
  level = spin(this, "level", 0.0, 140.0, 75.0, 1, " dB");
  level->setEnabled(false);
  settings->addWidget(new QLabel("Smoothing:", this), 0, 0);
  settings->addWidget(smoothing, 0, 1);
  settings->addWidget(new QLabel("Target:", this), 0, 2);
  settings->addWidget(targetKind, 0, 3);
  settings->addWidget(tilt, 0, 4);
  settings->addWidget(houseButton, 0, 5);
  settings->addWidget(matchLevel, 0, 6);
  settings->addWidget(level, 0, 7);

  // A high end set below its low end is raised to the low end by peqOptions and geqOptions.
  peqLow = spin(this, "peqLow", 20.0, 20000.0, 20.0, 0, " Hz");
  peqHigh = spin(this, "peqHigh", 20.0, 20000.0, 500.0, 0, " Hz");
  geqLow = spin(this, "geqLow", 20.0, 20000.0, 20.0, 0, " Hz");
  geqHigh = spin(this, "geqHigh", 20.0, 20000.0, 20000.0, 0, " Hz");
  cutOnly = new QCheckBox("Cut only", this);
  cutOnly->setObjectName("cutOnly");
  maxBoost = spin(this, "maxBoost", 0.0, 15.0, 6.0, 1, " dB");
  settings->addWidget(new QLabel("PEQ range:", this), 1, 0);
  settings->addWidget(peqLow, 1, 1);
  settings->addWidget(peqHigh, 1, 2);
  settings->addWidget(new QLabel("GEQ range:", this), 1, 3);
  settings->addWidget(geqLow, 1, 4);
  settings->addWidget(geqHigh, 1, 5);
  settings->addWidget(cutOnly, 1, 6);
  auto* boost = new QHBoxLayout;
  boost->addWidget(new QLabel("Max boost:", this));
  boost->addWidget(maxBoost);
  settings->addLayout(boost, 1, 7);
  layout->addLayout(settings);

  plot = new RoomEqPlot(this);
  layout->addWidget(plot, 1);

  errorLabel = new QLabel(this);
  errorLabel->setObjectName("errorLabel");
  errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(errorLabel);

  auto* actions = new QHBoxLayout;
  fitPeqButton = new QPushButton("Fit PEQ", this);
  fitGeqButton = new QPushButton("Fit GEQ", this);
  fitBothButton = new QPushButton("Fit both", this);
  applyButton = new QPushButton("Apply", this);
  abSwitch = new QCheckBox("A/B: bypass the applied EQ", this);
  fitPeqButton->setObjectName("fitPeq");
  fitGeqButton->setObjectName("fitGeq");
  fitBothButton->setObjectName("fitBoth");
  applyButton->setObjectName("apply");
  abSwitch->setObjectName("abSwitch");
  for (QWidget* w : std::initializer_list<QWidget*>{fitPeqButton, fitGeqButton, fitBothButton, applyButton, abSwitch})
    actions->addWidget(w);
  actions->addStretch();
  layout->addLayout(actions);
  statusLabel = new QLabel(this);
  statusLabel->setObjectName("roomEqStatus");
  statusLabel->setWordWrap(true);
  layout->addWidget(statusLabel);

  connect(sideTabs, &QTabBar::currentChanged, this, [this] {
    // Unticks A/B without running setBypassed, so switching sides sends nothing and leaves the
    // device's bypass as it was.
    const QSignalBlocker quiet(abSwitch);
    abSwitch->setChecked(false);
    refresh();
  });
  connect(openButton, &QPushButton::clicked, this, [this] { importMeasurement(); });
  connect(houseButton, &QPushButton::clicked, this, [this] {
    const QString path = openFileName ? openFileName("House Curve", "House curves (*.txt *.frd);;All files (*)") : QString();
    if (!path.isEmpty()) loadHouseCurve(path);
  });
  connect(matchLevel, &QCheckBox::toggled, level, [this](bool on) { level->setEnabled(!on); });
  for (QComboBox* c : {smoothing, targetKind})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
  for (QDoubleSpinBox* s : {tilt, level, peqLow, peqHigh, geqLow, geqHigh, maxBoost})
    connect(s, &QDoubleSpinBox::valueChanged, this, [this] { refresh(); });
  connect(matchLevel, &QCheckBox::toggled, this, [this] { refresh(); });
  connect(fitPeqButton, &QPushButton::clicked, this, [this] { fitPeq(); });
  connect(fitGeqButton, &QPushButton::clicked, this, [this] { fitGeq(); });
  connect(fitBothButton, &QPushButton::clicked, this, [this] { fitBoth(); });
  connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
  connect(abSwitch, &QCheckBox::toggled, this, [this](bool on) { setBypassed(on); });

  // Runs only while the window is shown, started in showEvent and stopped in hideEvent.
  follow_ = new QTimer(this);
  follow_->setInterval(250);
  connect(follow_, &QTimer::timeout, this, [this] { followEdits(); });

  // Opens on Right only when the main window's channel mode shows Right, otherwise on Left.
  setSide(form_.channelMode().shownSide() == state::ChannelMode::Right ? state::Side::Right : state::Side::Left);
  resize(1000, 720);
  refresh();
}

state::Side RoomEqWindow::side() const { return sideTabs->currentIndex() == 1 ? state::Side::Right : state::Side::Left; }
void RoomEqWindow::setSide(state::Side s) { sideTabs->setCurrentIndex(s == state::Side::Right ? 1 : 0); }

// Puts the reason in the status line and returns false, so failing paths can return it directly.
bool RoomEqWindow::refuse(const QString& text) {
  statusLabel->setText(text);
  return false;
}

bool RoomEqWindow::importMeasurement() {
  const QString path =
      openFileName ? openFileName("Import Measurement", "REW measurement text or FRD (*.txt *.frd);;All files (*)")
                   : QString();
  return !path.isEmpty() && loadMeasurement(path);
}

// problem gets the open or read error, or the size message; the result is true only when problem
// stays empty.
static bool readSmallFile(const QString& path, QByteArray& data, QString& problem) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    problem = file.errorString();
    return false;
  }
  // Getting the extra byte beyond kMaxFileSize means the file is too large.
  data = file.read(kMaxFileSize + 1);
  if (file.error() != QFileDevice::NoError) problem = file.errorString();
  else if (data.size() > kMaxFileSize) problem = "it is larger than 64 MB.";
  return problem.isEmpty();
}

bool RoomEqWindow::loadMeasurement(const QString& path) {
  QByteArray data;
  QString problem;
  if (!readSmallFile(path, data, problem))
    return refuse("The measurement " + QFileInfo(path).fileName() + " was not read: " + problem);
  return setMeasurementText(data, QFileInfo(path).fileName());
}

// Parses a measurement already in memory; a parse failure leaves this side's measurement and fits
// as they were.
bool RoomEqWindow::setMeasurementText(const QByteArray& text, const QString& name) {
  const MeasurementRead read = readMeasurement(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (!read.ok()) return refuse("The measurement " + name + " was not read: " + QString::fromStdString(read.error) + ".");
  SideData& d = current();
  d.measurement = read.data;
  d.fileName = name;
  // Pending fits are dropped, since they were made against the previous measurement.
  d.peq.reset();
  d.geq.reset();
  statusLabel->setText(QString("%1: %2 points, %3 Hz to %4 Hz.")
                           .arg(name)
                           .arg(read.data.hz.size())
                           .arg(read.data.hz.front(), 0, 'f', 1)
                           .arg(read.data.hz.back(), 0, 'f', 0));
  refresh();
  return true;
}

bool RoomEqWindow::loadHouseCurve(const QString& path) {
  QByteArray data;
  QString problem;
  if (!readSmallFile(path, data, problem))
    return refuse("The house curve " + QFileInfo(path).fileName() + " was not read: " + problem);
  const HouseCurveRead read = readHouseCurve(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
  if (!read.ok())
    return refuse("The house curve " + QFileInfo(path).fileName() + " was not read: " + QString::fromStdString(read.error) + ".");
  housePoints_ = read.points;
  houseName_ = QFileInfo(path).fileName();
  // Switches the target to House curve; when the index really changes, its connection also calls
  // refresh.
  targetKind->setCurrentIndex(2);
  refresh();
  return true;
}

PeqFitOptions RoomEqWindow::peqOptions() const {
  PeqFitOptions o;
  // The high end never falls below the low end: 800..500 Hz becomes 800..800.
  o.range = {peqLow->value(), std::max(peqHigh->value(), peqLow->value())};
  o.cutOnly = cutOnly->isChecked();
  o.maxBoostDb = maxBoost->value();
  o.sampleRate = sampleRate();
  return o;
}

GeqFitOptions RoomEqWindow::geqOptions() const {
  GeqFitOptions o;
  o.range = {geqLow->value(), std::max(geqHigh->value(), geqLow->value())};
  o.cutOnly = cutOnly->isChecked();
  o.maxBoostDb = maxBoost->value();
  o.trueResponse = trueResponse();
  return o;
}

double RoomEqWindow::sampleRate() const {
  // The rate follows the I/O page's clock source item, as sampleRateOfClockSource maps it.
  return state::sampleRateOfClockSource(form_.ioPage().clksource->ItemIndex());
}

bool RoomEqWindow::trueResponse() const { return form_.geqPage().trueResponse->Checked(); }

state::PeqSide RoomEqWindow::devicePeq(state::Side s) const { return form_.bandTables().side(s); }

GeqGains RoomEqWindow::deviceGeq(state::Side s) const {
  // Band i's value is read from GeqValues at the registry entry's offset for i and turned into dB
  // by geqFaderDb.
  const auto& bands = pages::ControlRegistry::entry(s == state::Side::Left ? "geq.left.band" : "geq.right.band");
  GeqGains g{};
  for (int i = 0; i < kGeqBandCount; ++i)
    g[static_cast<std::size_t>(i)] = geqFaderDb(form_.geqPage().GeqValues[static_cast<std::size_t>(bands.offsetOf(i))]);
  return g;
}

// With pendingFit, a pending PEQ or GEQ replaces the device's own and each missing half comes from
// the device, so a pending GEQ alone shows with the device's PEQ; the two responses are summed.
Curve RoomEqWindow::eqCurve(bool pendingFit) const {
  const SideData& d = current();
  const state::PeqSide peq = pendingFit && d.peq ? *d.peq : devicePeq(side());
  const GeqGains geq = pendingFit && d.geq ? *d.geq : deviceGeq(side());
  return plus(peqCurve(peq, sampleRate()), geqCurve(geq, trueResponse()));
}

bool RoomEqWindow::hasPendingFit() const { return current().peq || current().geq; }

// Order matters: measured (smoothed, or all NaN without a measurement), then the target with its
// level matched first when ticked, then the EQ with pending fits, predicted as measured plus EQ,
// then buttons, plot and error text.
void RoomEqWindow::refresh() {
  const SideData& d = current();
  fileLabel->setText(d.measurement ? d.fileName : QString("No measurement for this side."));
  tilt->setEnabled(targetKind->currentIndex() == 1);
  measured_ = d.measurement ? smoothed(measurementCurve(*d.measurement), kSmoothing[smoothing->currentIndex()])
                            : Curve(kPoints, std::nan(""));
  Target t;
  t.kind = static_cast<Target::Kind>(targetKind->currentIndex());
  t.tiltDbPerOctave = tilt->value();
  t.house = housePoints_;
  // The level is matched over the union of both ranges and rounded to 0.1 dB (74.263 shows 74.3);
  // the blocker keeps valueChanged from calling refresh again from inside refresh.
  if (matchLevel->isChecked() && d.measurement) {
    const Range all{std::min(peqLow->value(), geqLow->value()), std::max(peqHigh->value(), geqHigh->value())};
    const double matched = matchingLevel(measured_, t, all);
    const QSignalBlocker quiet(level);
    level->setValue(std::round(matched * 10.0) / 10.0);
  }
  // Read back after rounding, so the target uses the level shown.
  t.levelDb = level->value();
  target_ = targetCurve(t);
  eq_ = eqCurve(true);
  predicted_ = plus(measured_, eq_);
  const bool any = d.measurement.has_value();
  for (QPushButton* b : {fitPeqButton, fitGeqButton, fitBothButton}) b->setEnabled(any);
  applyButton->setEnabled(any && hasPendingFit());
  // A/B is usable only once something was applied on this side.
  abSwitch->setEnabled(d.appliedPeq || d.appliedGeq);
  plot->setCurves({measured_, target_, eq_, predicted_,
                   Range{std::min(peqLow->value(), geqLow->value()), std::max(peqHigh->value(), geqHigh->value())}});
  showErrors();
}

FitError RoomEqWindow::peqRangeError() const { return fitError(predicted_, target_, peqOptions().range); }
FitError RoomEqWindow::geqRangeError() const { return fitError(predicted_, target_, geqOptions().range); }

void RoomEqWindow::showErrors() {
  const SideData& d = current();
  if (!d.measurement) {
    errorLabel->setText("Import a measurement of this side to see the error against the target.");
    return;
  }
  // Both figures use only the device's EQ, eqCurve(false), so they describe what is in effect,
  // whatever is pending.
  const FitError now = fitError(plus(measured_, eqCurve(false)), target_, peqOptions().range);
  const FitError nowGeq = fitError(plus(measured_, eqCurve(false)), target_, geqOptions().range);
  QString text = QString("With the device's EQ now: %1: %2;  %3: %4")
                     .arg(rangeText(peqOptions().range), errorText(now), rangeText(geqOptions().range), errorText(nowGeq));
  if (hasPendingFit())
    text += QString("\nWith the fit (not applied yet): %1: %2;  %3: %4")
                .arg(rangeText(peqOptions().range), errorText(peqRangeError()), rangeText(geqOptions().range),
                     errorText(geqRangeError()));
  // The before and after line of this side's last Apply.
  if (!d.result.isEmpty()) text += "\n" + d.result;
  errorLabel->setText(text);
}

void RoomEqWindow::fitPeq() {
  SideData& d = current();
  if (!d.measurement) return;
  // The PEQ takes what the GEQ (pending or on the device) leaves.
  const GeqGains geq = d.geq ? *d.geq : deviceGeq(side());
  // The target is met by measurement plus that GEQ, so the PEQ corrects only what remains.
  const PeqFit fit = state::roomeq::fitPeq(plus(measured_, geqCurve(geq, trueResponse())), target_, peqOptions());
  d.peq = fit.side;
  statusLabel->setText(QString("PEQ fitted with %1 band(s) on the device's steps (%2 against the float fit).")
                           .arg(fit.bandsUsed)
                           .arg(errorText(fit.quantisationCost)));
  refresh();
}

void RoomEqWindow::fitGeq() {
  SideData& d = current();
  if (!d.measurement) return;
  // Likewise the GEQ is fitted on top of the pending PEQ, or the device's when none is pending.
  const state::PeqSide peq = d.peq ? *d.peq : devicePeq(side());
  const GeqFit fit = state::roomeq::fitGeq(plus(measured_, peqCurve(peq, sampleRate())), target_, geqOptions());
  d.geq = fit.faders;
  statusLabel->setText(QString("GEQ fitted: 31 faders%1.").arg(trueResponse() ? " with True Responce" : ""));
  refresh();
}

void RoomEqWindow::fitBoth() {
  SideData& d = current();
  if (!d.measurement) return;
  // Fits both from the bare measurement in one call, replacing both pending fits of this side.
  const BothFit fit = state::roomeq::fitBoth(measured_, target_, geqOptions(), peqOptions());
  d.geq = fit.geq.faders;
  d.peq = fit.peq.side;
  statusLabel->setText(QString("GEQ fitted to the broad shape, PEQ to the narrow peaks with %1 band(s).")
                           .arg(fit.peq.bandsUsed));
  refresh();
}

bool RoomEqWindow::apply() {
  SideData& d = current();
  if (!d.measurement || !hasPendingFit()) return refuse("There is no fit to apply.");
  // The window holds sending back just after the device sent something, or
  // while it loads a setting: sending now would lose bands.
  if (form_.Sysexin().isRunning() || form_.RemoteState().SuppressSend)
    return refuse("Nothing was sent: the device is sending right now. Apply again in a moment.");
  const state::Side s = side();
  const bool left = s == state::Side::Left;
  // Taken before anything is sent, from the device's EQ alone, for the result line.
  const FitError beforePeq = fitError(plus(measured_, eqCurve(false)), target_, peqOptions().range);
  const FitError beforeGeq = fitError(plus(measured_, eqCurve(false)), target_, geqOptions().range);
  auto send = [this](const char* key, int index, int value) {
    form_.send(protocol::ParamRef{&pages::ControlRegistry::entry(key), index}, value, form_.side());
  };
  if (d.geq) {
    const char* key = left ? "geq.left.band" : "geq.right.band";
    const auto& bands = pages::ControlRegistry::entry(key);
    // The GEQ page moves the marker and, with its "Send" ticked, sends the
    // band that changed; otherwise the band goes out from here.
    const bool pageSends = form_.geqPage().SESend->isChecked();
    for (int i = 0; i < kGeqBandCount; ++i) {
      // Each fitted dB becomes a fader code, set on the GEQ page at that band's offset.
      const int code = geqFaderCode((*d.geq)[static_cast<std::size_t>(i)]);
      form_.geqPage().setBandFromDevice(bands.offsetOf(i), code);
      if (!pageSends) send(key, i, code);
    }
  }
  if (d.peq) {
    // In the order of a release on the PEQ field: type, frequency, gain, bandwidth.
    const char* const keys[2][4] = {{"peq.left.type", "peq.left.frequency", "peq.left.gain", "peq.left.bandwidth"},
                                    {"peq.right.type", "peq.right.frequency", "peq.right.gain", "peq.right.bandwidth"}};
    const auto& k = keys[left ? 0 : 1];
    state::PeqSide& bands = form_.bandTables().side(s);
    for (int n = 1; n <= state::PeqSide::kBands; ++n) {
      state::PeqBand& band = *bands.band(n);
      const state::PeqBand& fitted = *d.peq->band(n);
      // A band fitted as type 0 is only switched off: its type goes out, its other fields stay as
      // they were.
      if (fitted.BandType == 0) {
        band.BandType = 0;
        send(k[0], n - 1, 0);
        continue;
      }
      // The whole fitted band replaces the editor's, its derived fields are recomputed, then its
      // four values are sent.
      band = fitted;
      state::refreshDerived(band);
      send(k[0], n - 1, band.BandType);
      send(k[1], n - 1, band.frequencyIndex());
      send(k[2], n - 1, band.GainIndex);
      send(k[3], n - 1, band.BwIndex);
    }
    // The PEQ page's rows are redrawn, since the table was changed directly.
    for (int n = 1; n <= state::PeqSide::kBands; ++n) form_.peqPage().updaterow(n);
  }
  // Each apply sets both flags anew: applying only a GEQ fit clears appliedPeq, so A/B then
  // bypasses only the GEQ.
  d.appliedPeq = d.peq.has_value();
  d.appliedGeq = d.geq.has_value();
  d.peq.reset();
  d.geq.reset();
  // With the pending fits cleared, this recomputes predicted_ from the editor's state, which the
  // after errors below are taken from.
  refresh();
  const FitError afterPeq = fitError(predicted_, target_, peqOptions().range);
  const FitError afterGeq = fitError(predicted_, target_, geqOptions().range);
  d.result = QString("Applied: %1: %2 before, %3 after;  %4: %5 before, %6 after.")
                 .arg(rangeText(peqOptions().range), errorText(beforePeq), errorText(afterPeq),
                      rangeText(geqOptions().range), errorText(beforeGeq), errorText(afterGeq));
  statusLabel->setText("Applied to the " + QString(left ? "left" : "right") + " side.");
  // Forces the next timer tick to refresh once more, even when its fingerprint matches.
  lastSeen_.clear();
  // A second refresh so the error text shows the new result line.
  refresh();
  return true;
}

void RoomEqWindow::setBypassed(bool bypassed) {
  const SideData& d = current();
  // Does nothing unless this side had something applied.
  if (!d.appliedPeq && !d.appliedGeq) return;
  {
    // Sets the switch without emitting toggled, so a call from code keeps it in step without
    // coming back here.
    const QSignalBlocker quiet(abSwitch);
    abSwitch->setChecked(bypassed);
  }
  const bool left = side() == state::Side::Left;
  const char* block = left ? "bypass.left" : "bypass.right";
  // Module 0 is the graphic EQ, 1 the parametric one (the BYPASS page's order).
  for (int module : {0, 1}) {
    if ((module == 0 && !d.appliedGeq) || (module == 1 && !d.appliedPeq)) continue;
    // BYPASS page rows start at 1 for the left side and 7 for the right, plus the module: the
    // right PEQ is row 8.
    form_.bypassPage().setBypassed((left ? 1 : 7) + module, bypassed);
    form_.send(protocol::ParamRef{&pages::ControlRegistry::entry(block), module}, bypassed ? 1 : 0, form_.side());
  }
  statusLabel->setText(bypassed ? "B: the applied EQ is bypassed on the device." : "A: the applied EQ is in.");
}

void RoomEqWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Refreshing on show picks up editor changes made while the window was hidden.
  follow_->start();
  refresh();
}

void RoomEqWindow::hideEvent(QHideEvent* event) {
  follow_->stop();
  QWidget::hideEvent(event);
}

void RoomEqWindow::followEdits() {
  // What the view depends on in the editor: both sides' bands, the faders,
  // True Responce and the clock.
  QByteArray seen;
  // Five bytes per band and side, then the raw bytes of the GEQ values, the True Response flag and
  // the clock index; any difference from the last fingerprint triggers one refresh.
  for (const state::Side s : {state::Side::Left, state::Side::Right})
    for (int n = 1; n <= state::PeqSide::kBands; ++n) {
      const state::PeqBand& b = *form_.bandTables().side(s).band(n);
      for (const std::uint8_t v : {b.BandType, b.GainIndex, b.BwIndex, b.FreqHigh, b.FreqLow}) seen.append(char(v));
    }
  const auto& values = form_.geqPage().GeqValues;
  seen.append(reinterpret_cast<const char*>(values.data()), static_cast<qsizetype>(values.size()));
  seen.append(char(trueResponse()));
  seen.append(char(form_.ioPage().clksource->ItemIndex()));
  if (seen == lastSeen_) return;
  lastSeen_ = seen;
  refresh();
}

}  // namespace app
