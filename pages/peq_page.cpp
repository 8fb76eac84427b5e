#include "pages/peq_page.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTableWidget>

#include <cmath>

#include "pages/peq_scale.h"
#include "state/accessible_value.h"
#include "state/number_format.h"
#include "state/tables/response.h"
#include "state/tables/value_tables.h"

namespace pages {
namespace {

constexpr int kBands = state::PeqSide::kBands;
constexpr int kScaleLeft = 35;
constexpr int kScaleTop = 8;

const QStringList kModeItems = {"Off", "Parameter (PEQ)", "Auto (FBD)", "Single (FBD)", "Single Lock (FBD)"};
const char* const kPeqGridHeaders[PeqPage::kGridColumns] = {"Peq nr", "Peq Type", "Frequency", "Bandwidth", "Gain",
                                                            "T",      "F(H)",     "F(L)",      "B",         "G"};
const char* const kPeqRowTexts[7] = {"+15dB", "+10dB", "+5ddB", "0dB", "-5dB", "-10dB", "-15dB"};
const char* const kFbdRowTexts[7] = {"0dB", "-10dB", "-20dB", "-30dB", "-40dB", "-50dB", "-60dB"};
const char* const kStartRowTexts[7] = {"+15 dB", "+10 dB", "+5 dB", "-0 dB", "-5 dB", "-10 dB", "-15 dB"};

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString labelOrCode(std::optional<std::string_view> label, int code) {
  return QString::fromStdString(state::labelOrCode(label, code));
}
QString hex2(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }
// Shortest general form, up to 15 significant digits, never "-0".
QString generalText(double v) {
  QLocale locale = QLocale::system();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(v + 0.0, 'g', 15);
}

bool isFbdMode(int m) { return m >= 2 && m <= state::kPeqTypeMax; }

// A typed number: a decimal point or comma, an optional "k" for thousands
// and an optional unit ("Hz", "dB", "oct"). Empty when it is no number.
std::optional<double> typedNumber(QString text) {
  text = text.trimmed().toLower().replace(',', '.').replace(QChar(0x2212), '-');
  static const QRegularExpression form(R"(^([-+]?\d*\.?\d+)\s*(k?)\s*(hz|db|oct)?$)");
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return std::nullopt;
  double v = m.captured(1).toDouble();
  if (!m.captured(2).isEmpty()) v *= 1000.0;
  return v;
}

QFrame* addBevel(QWidget* parent, const char* name, QRect geometry, bool leftLineOnly) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(name);
  bevel->setGeometry(geometry);
  bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
  bevel->setStyleSheet(leftLineOnly ? QString("QFrame#%1 { border: none; border-left: 1px solid #808080; }").arg(name)
                                    : QString("QFrame#%1 { border: 1px solid #808080; }").arg(name));
  return bevel;
}

}  // namespace

PeqPage::PeqPage(QWidget* page, PageContext& context) : context_(context), bands_(context.bands), page_(page) {
  const char* const names[2][FieldCount] = {
      {"peq.left.bandwidth", "peq.left.frequency", "peq.left.gain", "peq.left.type"},
      {"peq.right.bandwidth", "peq.right.frequency", "peq.right.gain", "peq.right.type"}};
  for (int s = 0; s < 2; ++s) {
    for (int f = 0; f < FieldCount; ++f) {
      fields_[static_cast<std::size_t>(s)][static_cast<std::size_t>(f)] = &ControlRegistry::entry(names[s][f]);
    }
  }

  buildField(page);
  buildGrid(page);
  buildFbd(page);

  // Wide enough for "Single Lock (FBD)" in the window's bold font; it still
  // ends left of the bandwidth selector.
  Peqmode = addSelect(page, "Peqmode", "PEQ Mode", kModeItems, 1, {536, 296, 146, 177}, 0);
  connect(Peqmode, &state::ChoiceGroup::clicked, this, [this] { PeqmodeClick(); });
  setBandwidthItems({});
  // Empty until a band is selected.
  selectedBandText = addText(page, "Label25", "", {608, 280, 40, 13});

  context.registry.setHandler(protocol::Received::PeqField,
                              [this](const protocol::ParamRef& ref, int value) { applyIncoming(ref, value); });
  connect(&context.channelMode, &state::ChannelMode::shownSideChanged, this, [this] { shownSideSwitched(); });
  connect(&context.channelMode, &state::ChannelMode::modeChanged, this, [this](int mode) {
    if (mode == state::ChannelMode::Stereo) {
      labelRows("L+R ");
    } else {
      shownSideSwitched();
    }
  });

  // The page as the window first shows it: the feedback-destroyer layout
  // once (it leaves its row labels), the crosses, the grid, then "Off".
  Peqmode->setItemIndex(2);
  drawscale();
  bandGrid->setColumnWidth(0, 64);
  bandGrid->setColumnWidth(1, 110);
  for (int c = 5; c < kGridColumns; ++c) bandGrid->setColumnWidth(c, 30);
  for (int c = 0; c < kGridColumns; ++c) setCell(c, 0, kPeqGridHeaders[c]);
  labelRows("L+R ");
  Peqmode->setItemIndex(0);
  fbdSensitivityText->setText("-3dB");
  fbdThresholdText->setText("-0dB");
  fbdMaxDepthText->setText("-18dB");
  refreshCurves();  // on the scale of the mode now shown
}

PeqPage::~PeqPage() = default;

// ---------------------------------------------------------------- building

void PeqPage::buildField(QWidget* page) {
  auto* freqcurve = new state::PictureBox(page);  // the response curves are drawn on the scale itself
  freqcurve->setObjectName("freqcurve");
  freqcurve->setGeometry(40, 0, 600, 260);
  scale = new PeqScale(page);
  scale->setObjectName("scale");
  scale->move(kScaleLeft, kScaleTop);
  connect(scale, &PeqScale::mouseMoved, this,
          [this](state::ShiftState shift, int x, int y) { scaleMouseMove(shift, x, y); });
  connect(scale, &PeqScale::mouseReleased, this,
          [this](Qt::MouseButton button, state::ShiftState shift, int x, int y) { scaleMouseRelease(button, shift, x, y); });
  scale->setKeyHandler([this](int key, Qt::KeyboardModifiers modifiers) { return fieldKey(key, modifiers); });
  scale->setWheelHandler([this](int notches) { fieldWheel(notches); });
  // The field reads as the selected band; its value is the band's frequency
  // index, set as a release sets it.
  state::ValueDescription field;
  field.name = [] { return QString("Parametric EQ field"); };
  field.valueText = [this] {
    const int n = bands_.SelectedPeqBand;
    if (n < 1 || n > kBands) return QString("no band selected");
    if (cell(2, n).isEmpty()) return QString("band %1 off").arg(n);
    return QString("band %1: %2, %3, bandwidth %4").arg(n).arg(cell(2, n), cell(4, n), cell(3, n));
  };
  field.code = [this]() -> std::optional<int> {
    const state::PeqBand* band = bands_.side(state::shownSide(context_.channelMode.shownSide())).band(bands_.SelectedPeqBand);
    if (!band) return std::nullopt;
    return band->frequencyIndex();
  };
  field.value = [this] {
    const state::PeqBand* band = bands_.side(state::shownSide(context_.channelMode.shownSide())).band(bands_.SelectedPeqBand);
    return band ? double(band->frequencyIndex()) : 0.0;
  };
  field.setValue = [this](double v) {
    const int n = bands_.SelectedPeqBand;
    const state::PeqBand* band = bands_.side(state::shownSide(context_.channelMode.shownSide())).band(n);
    if (band && Peqmode->ItemIndex() >= 1) commitBand(n, Peqmode->ItemIndex(), static_cast<int>(std::lround(v)), band->GainIndex);
  };
  field.maximum = state::kFreqIndexMax;
  state::describe(scale, std::move(field));

  pointerFrequencyText = addText(page, "Label19", "20.0 Hz", {15, 269, 50, 13}, Qt::AlignCenter);
  pointerGainText = addText(page, "Label23", "20.0 Hz", {15, 280, 50, 13}, Qt::AlignCenter);
  spanLowEdge = addBevel(page, "Bevel3", {74, 0, 5, 260}, true);
  spanHighEdge = addBevel(page, "Bevel4", {134, 0, 5, 260}, true);
  spanBar = addBevel(page, "Bevel5", {74, 184, 60, 3}, false);
  for (int k = 0; k < 7; ++k) {
    const QByteArray name = "sc" + QByteArray::number(k);
    sc[static_cast<std::size_t>(k)] =
        addText(page, name.constData(), kStartRowTexts[k], {0, 12 + 40 * k, 45, 17}, Qt::AlignRight | Qt::AlignVCenter);
    // The labels reach over the field's left edge; the pointer goes through.
    sc[static_cast<std::size_t>(k)]->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

void PeqPage::buildGrid(QWidget* page) {
  bandGrid = addTextGrid(page, "StringGrid1", kGridRows, kGridColumns, {0, 296, 529, 177}, 64, false);
  // The narrow columns hold their headers ("Frequency", "F(H)") whole only
  // in the regular weight of the window's font.
  QFont gridFont = bandGrid->font();
  gridFont.setBold(false);
  bandGrid->setFont(gridFont);
  bandGrid->setTextElideMode(Qt::ElideNone);
  bandGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bandGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A row made current by the user, by keyboard or from code selects its
  // band; a press on the current row selects it too (after the shown side
  // was switched, the selected band need not be the current row).
  connect(bandGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
    if (row == previousRow) return;
    rowChangedByPress_ = true;
    bandGridClick();
  });
  connect(bandGrid, &QTableWidget::cellPressed, this, [this](int row, int) {
    if (!rowChangedByPress_ && row > 0) bandGridClick();
  });
  bandGrid->viewport()->installEventFilter(this);
  connect(bandGrid, &QTableWidget::cellDoubleClicked, this, &PeqPage::editCell);
}

bool PeqPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bandGrid->viewport() && event->type() == QEvent::MouseButtonPress) rowChangedByPress_ = false;
  if (watched == cellEditor_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    closeCellEditor(false);
    return true;
  }
  if (watched == cellEditor_ && event->type() == QEvent::FocusOut) closeCellEditor(false);
  return QObject::eventFilter(watched, event);
}

void PeqPage::editCell(int row, int column) {
  const int n = bands_.SelectedPeqBand;
  if (row != n || (column != 2 && column != 3 && column != 4) || Peqmode->ItemIndex() < 1) return;
  closeCellEditor(false);
  cellEditor_ = new QLineEdit(cell(column, row), bandGrid->viewport());
  cellEditor_->setObjectName("cellEditor");
  cellEditor_->setGeometry(bandGrid->visualItemRect(bandGrid->item(row, column)));
  cellEditor_->setFont(bandGrid->font());
  cellEditor_->selectAll();
  cellEditor_->installEventFilter(this);
  editedColumn_ = column;
  connect(cellEditor_, &QLineEdit::returnPressed, this, [this] { closeCellEditor(true); });
  cellEditor_->show();
  cellEditor_->setFocus();
}

void PeqPage::closeCellEditor(bool apply) {
  if (!cellEditor_) return;
  QLineEdit* editor = cellEditor_;
  cellEditor_ = nullptr;
  editor->removeEventFilter(this);
  editor->hide();
  editor->deleteLater();
  if (apply) applyTyped(editedColumn_, editor->text());
  bandGrid->setFocus();
}

bool PeqPage::applyTyped(int column, const QString& typed) {
  const int n = bands_.SelectedPeqBand;
  const int m = Peqmode->ItemIndex();
  const state::PeqBand* band = bands_.side(state::shownSide(context_.channelMode.shownSide())).band(n);
  if (!band || m < 1) return false;
  const int f = std::clamp(band->frequencyIndex(), 0, state::kFreqIndexMax);
  const int g = std::clamp(int(band->GainIndex), 0, 60);
  if (column == 3) {
    // A label as the selector shows it, or a width in octaves.
    const int first = m == 1 ? 5 : 0;
    int item = -1;
    for (int i = 0; i < peqbandwidth_->count(); ++i) {
      if (peqbandwidth_->itemText(i).compare(typed.trimmed(), Qt::CaseInsensitive) == 0) item = i;
    }
    if (item < 0) {
      const std::optional<double> octaves = typedNumber(typed);
      if (!octaves || *octaves <= 0) return false;
      double best = 1e9;
      for (int i = 0; i < peqbandwidth_->count(); ++i) {
        const float width = state::bandwidthOctaves(first + i).value_or(0.0f);
        if (width <= 0.0f) continue;
        const double distance = std::abs(std::log(width / *octaves));
        if (distance < best) best = distance, item = i;
      }
      if (item < 0) return false;
    }
    peqbandwidth_->setItemIndex(item);
    // The cell shows the step taken even when the item was selected already.
    setCell(3, n, labelOrCode(state::bandwidthLabel(first + item), first + item));
    return true;
  }
  const std::optional<double> value = typedNumber(typed);
  if (!value) return false;
  if (column == 2) {
    commitBand(n, m, state::nearestFrequencyIndex(*value), g);
  } else {
    // Half-decibel codes from +15 dB for a parametric band, whole decibels
    // down from 0 dB for the feedback destroyer's.
    const int code = m == 1 ? static_cast<int>(std::lround((15.0 - *value) * 2.0)) : static_cast<int>(std::lround(-*value));
    commitBand(n, m, f, std::clamp(code, 0, 60));
  }
  return true;
}

void PeqPage::buildFbd(QWidget* page) {
  fbdPanel = new QFrame(page);
  fbdPanel->setObjectName("Panel3");
  fbdPanel->setGeometry(648, 0, 137, 257);
  fbdPanel->setFrameShape(QFrame::Panel);
  fbdPanel->setFrameShadow(QFrame::Raised);
  auto slider = [this](const char* name, const char* key, int left, int minimum, const char* top, const char* bottom) {
    auto* s = new state::BoundSlider(Qt::Vertical, fbdPanel);
    s->setObjectName(name);
    s->setGeometry(left, 40, 41, 193);
    s->setRange(minimum, minimum);
    s->setInvertedAppearance(true);  // the lowest position at the top
    s->setInvertedControls(true);
    s->setTickPosition(QSlider::TicksBothSides);
    s->setTickInterval(10);
    addText(fbdPanel, (QByteArray(name) + "Caption1").constData(), top, {left, 8, 41, 14}, Qt::AlignCenter);
    addText(fbdPanel, (QByteArray(name) + "Caption2").constData(), bottom, {left, 22, 41, 14}, Qt::AlignCenter);
    return context_.bound(s, key);
  };
  fbdsensitivity = slider("fbdsensitivity", "fbd.sensitivity", 8, 30, "Sensi-", "tivity");
  fbdsensitivity->setMaximum(90);
  fbdThreshold = slider("fbdtreshhold", "fbd.threshold", 48, 30, "Tresh", "hold");
  fbdThreshold->setMaximum(85);
  fbdmaxdepth = slider("fbdmaxdepth", "fbd.maxDepth", 88, 63, "Max.", "Depth");
  fbdmaxdepth->setMaximum(105);
  fbdSensitivityText = addText(fbdPanel, "StaticText1", "-60 dB", {8, 236, 41, 17}, Qt::AlignCenter);
  fbdThresholdText = addText(fbdPanel, "StaticText2", "-60 dB", {48, 236, 41, 17}, Qt::AlignCenter);
  fbdMaxDepthText = addText(fbdPanel, "StaticText3", "-60 dB", {88, 236, 41, 17}, Qt::AlignCenter);
  ControlRegistry::describe(fbdsensitivity, [] { return QString("Feedback destroyer sensitivity"); }, [this] { return fbdSensitivityText->text(); });
  ControlRegistry::describe(fbdThreshold, [] { return QString("Feedback destroyer threshold"); }, [this] { return fbdThresholdText->text(); });
  ControlRegistry::describe(fbdmaxdepth, [] { return QString("Feedback destroyer maximum depth"); }, [this] { return fbdMaxDepthText->text(); });
  connect(fbdsensitivity, &QSlider::valueChanged, this, [this] { fbdsensitivityChange(); });
  connect(fbdThreshold, &QSlider::valueChanged, this, [this] { fbdThresholdChanged(); });
  connect(fbdmaxdepth, &QSlider::valueChanged, this, [this] { fbdmaxdepthChange(); });
}

void PeqPage::setBandwidthItems(const QStringList& items) {
  // A radio group's items are fixed when it is made, so a new item list is a
  // new group in the old one's place.
  // Wide enough for "High 12dB" in the window's bold font, up to the page's
  // right edge.
  QRect geometry(684, 272, 102, 121);
  bool visible = false;
  if (peqbandwidth_) {
    geometry = peqbandwidth_->geometry();
    visible = peqbandwidth_->isVisible() || !peqbandwidth_->isHidden();
    delete peqbandwidth_;
  }
  peqbandwidth_ = addSelect(page_, "peqbandwidth", "Bandwidth", items, 1, geometry, -1);
  peqbandwidth_->setAutoFillBackground(true);
  peqbandwidth_->setVisible(visible);
  peqbandwidth_->raise();
  connect(peqbandwidth_, &state::ChoiceGroup::clicked, this, [this] { peqbandwidthClick(); });
}

// ---------------------------------------------------------------- grid

QString PeqPage::cell(int column, int row) const {
  const QTableWidgetItem* item = bandGrid->item(row, column);
  return item ? item->text() : QString();
}

void PeqPage::setCell(int column, int row, const QString& text) {
  if (QTableWidgetItem* item = bandGrid->item(row, column)) item->setText(text);
}

void PeqPage::labelRows(const QString& prefix) {
  for (int r = 1; r <= kBands; ++r) setCell(0, r, prefix + QString::number(r));
}

void PeqPage::shownSideSwitched() {
  // The grid now shows the other side: its labels and its bands' values.
  // The selected band stays the one the highlighted row shows, and nothing
  // is sent.
  const QString prefix = context_.channelMode.shownSide() == state::ChannelMode::Left ? "L " : "R ";
  for (int r = 1; r <= kBands; ++r) {
    setCell(0, r, prefix + QString::number(r));
    showBand(r);
  }
  refreshCurves();
  showSelectedBandChoices();
}

void PeqPage::showBand(int r) {
  state::PeqBand* band = bands_.side(state::shownSide(context_.channelMode.shownSide())).band(r);
  if (!band) return;
  setCell(1, r, labelOrCode(state::peqModeLabel(band->BandType), band->BandType));
  if (band->BandType == 0) {
    for (int c = 2; c < kGridColumns; ++c) setCell(c, r, QString());
    return;
  }
  const state::PeqDerived derived = state::refreshDerived(*band);
  setCell(2, r, derived.freqHz ? state::fixedText(*derived.freqHz, 1) : QString::number(band->frequencyIndex()));
  setCell(3, r, labelOrCode(state::bandwidthLabel(band->BwIndex), band->BwIndex));
  setCell(4, r, derived.gainDb ? state::fixedText(*derived.gainDb, 1) : QString::number(band->GainIndex));
  setCell(5, r, QString::number(band->BandType));
  setCell(6, r, hex2(band->FreqHigh));
  setCell(7, r, hex2(band->FreqLow));
  setCell(8, r, QString::number(band->GainIndex));
  setCell(9, r, QString::number(band->BwIndex));
}

void PeqPage::updaterow(int r) {
  if (r < 1 || r > kBands) return;
  showBand(r);
  refreshCurves();
  const int n = bands_.SelectedPeqBand;
  if (n < 1 || n > kBands || bandGrid->currentRow() == n) return;
  // Making the row current sets its band off when the row looks empty, so
  // the row must show its band as it is now: a dump writes every band before
  // it refreshes the rows one by one.
  if (n != r) showBand(n);
  bandGrid->setCurrentCell(n, std::max(bandGrid->currentColumn(), 1));
}

void PeqPage::bandGridClick() {
  const int row = bandGrid->currentRow();
  if (row > 0) bands_.SelectedPeqBand = row;
  const int n = bands_.SelectedPeqBand;
  selectedBandText->setText(QString::number(n));
  refreshCurves();
  if (n < 1 || n > kBands) return;
  // Selecting only shows the band: the selectors follow it ("Off" for an
  // empty row) and nothing is sent. In Stereo the other side's band may
  // differ, and an edit sent now would overwrite it.
  showSelectedBandChoices();
}

void PeqPage::showSelectedBandChoices() {
  const state::PeqBand* band = bands_.side(state::shownSide(context_.channelMode.shownSide())).band(bands_.SelectedPeqBand);
  if (!band) return;
  // A type the selector does not offer selects none: no edit can then
  // rewrite it before the user has chosen one.
  const int m = band->BandType <= state::kPeqTypeMax ? band->BandType : -1;
  const int first = isFbdMode(m) ? 0 : 5;
  const bool wasShowing = showingBand_;
  showingBand_ = true;
  Peqmode->setItemIndex(m);  // runs PeqmodeClick when the type differs: the layout only
  if (m >= 1) {
    const int item = band->BwIndex - first;
    peqbandwidth_->setItemIndex(item >= 0 && item < peqbandwidth_->count() ? item : -1);
  }
  showingBand_ = wasShowing;
}

void PeqPage::refreshBandAndSelectNext() {
  const int n = bands_.SelectedPeqBand;
  showBand(n);
  // Band 10 is the last: the selection stays there.
  if (n < kBands) bandGrid->setCurrentCell(n + 1, std::max(bandGrid->currentColumn(), 1));
}

// ---------------------------------------------------------------- sending

void PeqPage::sendField(state::Side side, Field field, int band, int value) {
  const protocol::ParamEntry* entry =
      fields_[side == state::Side::Left ? 0u : 1u][static_cast<std::size_t>(field)];
  context_.host.send(protocol::ParamRef{entry, band - 1}, value, context_.host.side());
}

void PeqPage::applyIncoming(const protocol::ParamRef& ref, int value) {
  for (int s = 0; s < 2; ++s) {
    for (int f = 0; f < FieldCount; ++f) {
      if (fields_[static_cast<std::size_t>(s)][static_cast<std::size_t>(f)] != ref.entry) continue;
      state::PeqBand* band = bands_.side(s == 0 ? state::Side::Left : state::Side::Right).band(ref.index + 1);
      if (!band) return;
      const auto byte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
      switch (static_cast<Field>(f)) {
        case BwIndex: band->BwIndex = byte(value); break;
        case GainIndex: band->GainIndex = byte(value); break;
        case BandType: band->BandType = byte(value); break;
        case Freq:  // kept as it came, also beyond the table, so the grid can show the code
          band->FreqHigh = byte(value / 128);
          band->FreqLow = byte(value % 128);
          break;
        case FieldCount: break;
      }
      updaterow(ref.index + 1);
      // A change of the selected band shows in the selectors as well.
      if (ref.index + 1 == bands_.SelectedPeqBand) showSelectedBandChoices();
      return;
    }
  }
}

// ---------------------------------------------------------------- modes

void PeqPage::PeqmodeClick() {
  const int n = bands_.SelectedPeqBand;
  const int m = std::max(Peqmode->ItemIndex(), 0);
  const state::EditedSides sides = state::editedSides(context_.channelMode.mode(), context_.channelMode.shownSide());
  // While the selectors only show the selected band, its record, row and
  // the device stay as they are.
  const bool hasBand = n >= 1 && n <= kBands && !showingBand_;

  setBandwidthItems({});
  if (hasBand) {
    for (state::Side side : sides) bands_.side(side).band(n)->BandType = static_cast<std::uint8_t>(m);
    setCell(1, n, text(state::PeqModeLabels[static_cast<std::size_t>(m)]));
  }
  if (m == 0) {
    if (hasBand) {
      for (int c = 2; c < kGridColumns; ++c) setCell(c, n, QString());
    }
    fbdPanel->hide();
    peqbandwidth_->hide();
    peqbandwidth_->move(peqbandwidth_->x(), 0);
  } else {
    const bool fbd = isFbdMode(m);
    QStringList items;
    const int first = fbd ? 0 : 5;
    const int last = fbd ? 5 : state::kBandwidthIndexMax;
    for (int b = first; b <= last; ++b) items << text(state::BandwidthLabels[static_cast<std::size_t>(b)]);
    setBandwidthItems(items);
    peqbandwidth_->setItemIndex(fbd ? 0 : 10);
    peqbandwidth_->resize(peqbandwidth_->width(), fbd ? 110 : 474);
    fbdPanel->setVisible(fbd);
    peqbandwidth_->move(peqbandwidth_->x(), fbd ? 264 : 0);
    peqbandwidth_->show();
    for (int k = 0; k < 7; ++k) sc[static_cast<std::size_t>(k)]->setText(fbd ? kFbdRowTexts[k] : kPeqRowTexts[k]);
    if (!showingBand_) updaterow(n);
  }
  if (hasBand) {
    for (state::Side side : sides) sendField(side, BandType, n, m);
  }
  drawscale();
}

void PeqPage::peqbandwidthClick() {
  const int i = peqbandwidth_->ItemIndex();
  const int m = Peqmode->ItemIndex();
  if (i < 0 || m < 1 || m > state::kPeqTypeMax) return;
  const int b = m == 1 ? i + 5 : i;
  const int span = state::bandwidthSpan(b).value_or(0);
  const int n = bands_.SelectedPeqBand;
  if (n >= 1 && n <= kBands && !showingBand_) {
    for (state::Side side : state::editedSides(context_.channelMode.mode(), context_.channelMode.shownSide())) {
      bands_.side(side).band(n)->BwIndex = static_cast<std::uint8_t>(b);
      sendField(side, BwIndex, n, b);
    }
    setCell(3, n, labelOrCode(state::bandwidthLabel(b), b));
    setCell(9, n, QString::number(b));  // the code column says the same
    refreshCurves();
  }
  spanHighEdge->move(spanLowEdge->x() + span, spanHighEdge->y());
  spanBar->resize(span + 1, spanBar->height());
}

// ---------------------------------------------------------------- the field

void PeqPage::drawscale() {
  const int m = Peqmode->ItemIndex();
  scale->drawCrosses(isFbdMode(m) ? 0 : 3);
  refreshCurves();
}

void PeqPage::refreshCurves() {
  if (!scale || !Peqmode) return;  // still building the page
  const state::PeqSide& side = bands_.side(state::shownSide(context_.channelMode.shownSide()));
  const state::PeqBand* selected = side.band(bands_.SelectedPeqBand);
  const state::ResponseCurve combined = state::sideResponse(side);
  if (!selected) {
    scale->setCurves(combined, nullptr, Peqmode->ItemIndex());
    return;
  }
  const state::ResponseCurve one = state::bandResponse(*selected);
  scale->setCurves(combined, &one, Peqmode->ItemIndex());
}

void PeqPage::trackPointer(int x, int y) {
  const ScalePoint p = pointerAt(x, y, Peqmode->ItemIndex());
  pointerFrequencyText->setText(frequencyReadout(p.F));
  pointerFrequencyText->move(kScaleLeft + p.f - 25, pointerFrequencyText->y());
  pointerGainText->move(pointerFrequencyText->x(), pointerGainText->y());
  const int half = (spanHighEdge->x() - spanLowEdge->x()) / 2;
  spanLowEdge->move(kScaleLeft + p.f - half + 5, spanLowEdge->y());
  spanHighEdge->move(kScaleLeft + p.f + half + 5, spanHighEdge->y());
  spanBar->setGeometry(spanLowEdge->x(), spanBar->y(), 2 * half + 1, spanBar->height());
  if (!p.inRows) return;
  spanBar->move(spanBar->x(), kScaleTop + y);
  pointerGainText->setText(gainReadout(p.G));
}

void PeqPage::scaleMouseMove(state::ShiftState shift, int X, int Y) {
  trackPointer(X, Y);
  const int m = Peqmode->ItemIndex();
  if (Y < kScaleTopRow || Y > kScaleBottomRow || !shift.left || m < 1) return;
  const int n = bands_.SelectedPeqBand;
  if (n < 1 || n > kBands) return;
  const int b = showPointed(n, m);
  const ScalePoint p = pointerAt(X, Y, m);
  for (state::Side side : state::editedSides(context_.channelMode.mode(), context_.channelMode.shownSide())) {
    state::PeqBand& band = *bands_.side(side).band(n);
    storePointed(band, p, m);
    showCodes(n, band, b);
    dragEdited_ = true;
  }
  refreshCurves();
}

int PeqPage::showPointed(int n, int m) {
  setCell(1, n, text(state::PeqModeLabels[static_cast<std::size_t>(m)]));
  setCell(2, n, pointerFrequencyText->text());
  setCell(4, n, pointerGainText->text());
  return chosenBandwidth(n, m);
}

int PeqPage::chosenBandwidth(int n, int m) const {
  const int item = peqbandwidth_->ItemIndex();
  // No item chosen: the band has a bandwidth the list does not offer, and keeps it.
  if (item < 0) return bands_.side(state::shownSide(context_.channelMode.shownSide())).band(n)->BwIndex;
  return m == 1 ? item + 5 : item;
}

void PeqPage::storePointed(state::PeqBand& band, const ScalePoint& p, int m) {
  band.GainIndex = static_cast<std::uint8_t>(p.g);
  band.FreqHz = p.F;
  band.setFrequencyIndex(p.f);
  band.GainDb = static_cast<float>(p.G);
  band.BandType = static_cast<std::uint8_t>(m);
}

void PeqPage::showCodes(int n, const state::PeqBand& band, int bandwidth) {
  setCell(5, n, QString::number(band.BandType));
  setCell(6, n, hex2(band.FreqHigh));
  setCell(7, n, hex2(band.FreqLow));
  setCell(8, n, QString::number(band.GainIndex));
  setCell(9, n, QString::number(bandwidth));
}

void PeqPage::scaleMouseRelease(Qt::MouseButton button, state::ShiftState, int X, int Y) {
  // A drag that edited the band and ends outside the rows still sends what
  // it shows: the release counts at the nearest row.
  if (button == Qt::LeftButton && dragEdited_) Y = std::clamp(Y, kScaleTopRow, kScaleBottomRow);
  if (button == Qt::LeftButton) dragEdited_ = false;
  trackPointer(X, Y);
  const int m = Peqmode->ItemIndex();
  if (Y < kScaleTopRow || Y > kScaleBottomRow || m < 1) return;
  const int n = bands_.SelectedPeqBand;
  if (n < 1 || n > kBands) return;
  const int b = showPointed(n, m);
  const ScalePoint p = pointerAt(X, Y, m);
  storeAndSend(n, p, m, b);
}

// Band n takes the point p in mode m and bandwidth item b on the edited
// sides, and goes to the device field by field; the curves follow.
void PeqPage::storeAndSend(int n, const ScalePoint& p, int m, int b) {
  for (state::Side side : state::editedSides(context_.channelMode.mode(), context_.channelMode.shownSide())) {
    state::PeqBand& band = *bands_.side(side).band(n);
    storePointed(band, p, m);
    band.BwIndex = static_cast<std::uint8_t>(std::max(b, 0));
    showCodes(n, band, band.BwIndex);
    sendField(side, BandType, n, band.BandType);
    sendField(side, Freq, n, band.frequencyIndex());
    sendField(side, GainIndex, n, band.GainIndex);
    sendField(side, BwIndex, n, b);
  }
  // The row's bandwidth label says what was stored and sent.
  setCell(3, n, labelOrCode(state::bandwidthLabel(b), b));
  refreshCurves();
}

void PeqPage::commitBand(int n, int m, int f, int g) {
  ScalePoint p;
  p.f = std::clamp(f, 0, state::kFreqIndexMax);
  p.F = state::FreqTable[static_cast<std::size_t>(p.f)];
  p.inRows = true;
  p.g = std::clamp(g, 0, 60);
  p.G = state::peqGainDb(m, p.g).value_or(0.0f);
  const int b = chosenBandwidth(n, m);
  setCell(1, n, text(state::PeqModeLabels[static_cast<std::size_t>(m)]));
  setCell(2, n, frequencyReadout(p.F));
  setCell(4, n, gainReadout(p.G));
  storeAndSend(n, p, m, b);
  state::valueChanged(scale);
}

bool PeqPage::fieldKey(int key, Qt::KeyboardModifiers modifiers) {
  const int steps = modifiers.testFlag(Qt::ShiftModifier) ? 10 : 1;
  int df = 0, dg = 0;
  switch (key) {
    case Qt::Key_Left: df = -steps; break;
    case Qt::Key_Right: df = steps; break;
    case Qt::Key_Up: dg = -steps; break;  // a smaller code is more gain
    case Qt::Key_Down: dg = steps; break;
    default: return false;
  }
  const int n = bands_.SelectedPeqBand;
  const int m = Peqmode->ItemIndex();
  const state::PeqBand* band = bands_.side(state::shownSide(context_.channelMode.shownSide())).band(n);
  if (!band || m < 1) return true;
  const int f = std::clamp(band->frequencyIndex(), 0, state::kFreqIndexMax);
  const int g = std::clamp(int(band->GainIndex), 0, 60);
  const int toF = std::clamp(f + df, 0, state::kFreqIndexMax);
  const int toG = std::clamp(g + dg, 0, 60);
  if (toF != f || toG != g) commitBand(n, m, toF, toG);
  return true;
}

void PeqPage::fieldWheel(int notches) {
  const int n = bands_.SelectedPeqBand;
  if (n < 1 || n > kBands || Peqmode->ItemIndex() < 1 || peqbandwidth_->count() == 0) return;
  const int item = std::clamp(peqbandwidth_->ItemIndex() + notches, 0, peqbandwidth_->count() - 1);
  peqbandwidth_->setItemIndex(item);
}

// ---------------------------------------------------------------- feedback destroyer

void PeqPage::fbdsensitivityChange() {
  const int position = fbdsensitivity->value();
  fbdSensitivityText->setText(generalText(position * -0.1) + " dB");
  context_.host.send(protocol::ParamRef{&ControlRegistry::entry("fbd.sensitivity"), 0}, position, context_.host.side());
}

void PeqPage::fbdThresholdChanged() {
  const int position = fbdThreshold->value();
  const QString value = position <= 60 ? generalText((position - 30) * -0.5) : QString::number(45 - position);
  fbdThresholdText->setText(value + " dB");
  context_.host.send(protocol::ParamRef{&ControlRegistry::entry("fbd.threshold"), 0}, position, context_.host.side());
}

void PeqPage::fbdmaxdepthChange() {
  const int position = fbdmaxdepth->value();
  fbdMaxDepthText->setText(QString::number(45 - position) + " dB");
  context_.host.send(protocol::ParamRef{&ControlRegistry::entry("fbd.maxDepth"), 0}, position, context_.host.side());
}

}  // namespace pages
