/*
 * Builds the dynamic EQ page: a grid with one row per band, a gain slider, and further sliders and
 * selectors that are only laid out. Band records live in the shared BandTables, and every path
 * that changes one ends in updateDEQrow. That call redraws the band's row and, for the selected
 * band, the readout and the slider. Three sources change the records: the user's slider
 * (Deq_gainChange, which also sends), a reported band gain (applyGain, through the registry
 * handler) and a full dump (applyDump, once the dump is read). The slider position is 60 minus the
 * stored gain.
 */
#include "pages/deq_page.h"

#include <algorithm>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "state/number_format.h"
#include "state/tables/value_tables.h"

namespace pages {
namespace {

const char* const kDeqGridHeaders[DeqPage::kGridColumns] = {"Deq nr", "M-Gain", "Treshold", "Ratio", "Attack",
                                                            "Release", "Mode",  "Frequency", "BW"};

state::BoundSlider* addSlider(QWidget* parent, const char* name, QRect geometry, int maximum, int tick,
                              int position = 0) {
  auto* slider = new state::BoundSlider(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setGeometry(geometry);
  slider->setRange(0, maximum);
  slider->setValue(position);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(tick);
  return slider;
}

QString code(int v) { return QString::number(v); }
QString text(std::optional<std::string_view> label, int v) {
  return QString::fromStdString(state::labelOrCode(label, v));
}

}  // namespace

DeqPage::DeqPage(QWidget* page, PageContext& context) : context_(context), bands_(context.bands) {
  connect(&context.incoming, &IncomingRecords::dumpApplied, this, &DeqPage::applyDump);
  // Lowered so it stays under every control added after it.
  auto* backdrop = new state::PictureBox(page);  // covers the page; nothing draws on it
  backdrop->setObjectName("Image18");
  backdrop->setGeometry(0, -3, 786, 477);
  backdrop->lower();

  // The slider edits band SelectedDeqBand; it carries the block's address.
  Deq_gain = context.bound(addSlider(page, "Deq_gain", {100, 5, 473, 41}, 60, 6, 28), "deq.band.gain");
  ControlRegistry::describe(Deq_gain, [] { return QString("Dynamic EQ band gain"); }, [this] { return bandGainText->text(); });
  // A key moves the gain by one step (0.5 dB), Page Up/Down by six (3 dB,
  // a tick); each move sends as a drag step does.
  Deq_gain->setSingleStep(1);
  Deq_gain->setPageStep(6);
  Deq_gain->setFocusPolicy(Qt::StrongFocus);
  bandGainText = addText(page, "StaticText7", "-0.0 dBu", {570, 15, 56, 17}, Qt::AlignRight | Qt::AlignVCenter);
  DEQ_Threshold = addSlider(page, "DEQ_Treshold", {100, 45, 473, 41}, 60, 6);
  DEQ_Attack = addSlider(page, "DEQ_Attack", {100, 85, 473, 41}, 200, 20);
  DEQ_Release = addSlider(page, "DEQ_Release", {100, 125, 473, 41}, 255, 25);
  DEQ_Freq = addSlider(page, "DEQ_Freq", {100, 165, 473, 41}, 600, 60, 28);
  filterTypeSelect = addSelect(page, "MySelect1", QString(), {"Low 6dB", "Low 12dB", "High 6dB", "High 12dB", "Band Pass"},
                        5, {100, 205, 473, 41}, -1);
  DEQ_BW = addSlider(page, "DEQ_BW", {100, 245, 473, 41}, 19, 1);
  bandwidthSelect = addSelect(page, "MySelect2", "BandWidth (oct)",
                        {"1/10", "1/9", "1/8", "1/7", "1/6", "1/5", "1/4", "1/3", "1/2", "3/4", "1", "2/3", "2", "3",
                         "4", "5", "6", "7", "8", "10"},
                        2, {669, 0, 117, 353}, -1);
  addText(page, "StaticText4", "-0.0 dBu", {570, 55, 80, 17});
  addText(page, "StaticText8", "-42.0 dBV/Pa", {570, 95, 90, 17});
  addText(page, "StaticText5", "-42.0 dBV/Pa", {570, 135, 90, 17});
  addText(page, "StaticText9", "-60 dB", {570, 175, 80, 17});
  addText(page, "StaticText6", "-60 dB", {572, 257, 80, 17});
  // Whole in the window's bold font, ending left of the sliders.
  addText(page, "Label3", "Mic sensitivity", {0, 160, 98, 13}, Qt::AlignRight | Qt::AlignVCenter);
  addText(page, "Label26", "Line sesitivity", {0, 126, 98, 13}, Qt::AlignRight | Qt::AlignVCenter);
  addText(page, "Label39", "Noise Gain", {0, 259, 98, 13}, Qt::AlignRight | Qt::AlignVCenter);

  DEQGrid = addTextGrid(page, "DEQGrid", kGridRows, kGridColumns, {0, 353, 786, 121}, 80, true);
  // A click only moves the highlight: the slider keeps editing SelectedDeqBand.
  connect(Deq_gain, &QSlider::valueChanged, this, [this] { Deq_gainChange(); });
  // A band gain the device reports goes into the band's record and row; the
  // slider follows when it is the band it edits. A dump's records are
  // applied whole once it is read (applyDump).
  context.registry.setHandler(protocol::Received::DeqBandGain,
                              [this](const protocol::ParamRef& ref, int position) { applyGain(ref.index, position); });
  // The empty dump handler keeps a dump's per-band gains from running applyGain row by row.
  // applyDump redraws all the rows once the dump is read.
  context.registry.setHandler(protocol::Received::DeqBandGain, [](const protocol::ParamRef&, int) {},
                              ControlRegistry::Origin::Dump);

  // As the window first shows the page: headers and row labels.
  DEQGrid->setCurrentCell(1, 1);
  // Row 0 holds the nine headers and column 0 holds the band labels in rows 1..6. setCell takes
  // (column, row), the reverse of QTableWidget's order.
  for (int c = 0; c < kGridColumns; ++c) setCell(c, 0, kDeqGridHeaders[c]);
  for (int b = 0; b < state::BandTables::kDeqBands; ++b) setCell(0, b + 1, QString::fromStdString(state::deqRowLabel(b)));
}

// Gives empty text for a cell that has no item.
QString DeqPage::cell(int column, int row) const {
  const QTableWidgetItem* item = DEQGrid->item(row, column);
  return item ? item->text() : QString();
}

// A cell without an item is left as it is.
void DeqPage::setCell(int column, int row, const QString& text) {
  if (QTableWidgetItem* item = DEQGrid->item(row, column)) item->setText(text);
}

void DeqPage::updateDEQrow(int b, bool moveSlider) {
  state::DeqBand* band = bands_.deqBand(b);
  if (!band) return;
  // The returned flags decide whether attack and frequency show as derived values or as raw codes.
  const state::DeqDerived known = state::refreshDerived(*band);
  const int row = b + 1;
  setCell(1, row, state::fixedText(band->Rgain, 1) + " dB");
  // The readout belongs to the band the slider edits.
  if (b == bands_.SelectedDeqBand) bandGainText->setText(cell(1, row));
  // Gain 32 puts the slider at 28. When the slider already holds that value, no valueChanged
  // follows, so the call from Deq_gainChange does not recurse.
  if (moveSlider) Deq_gain->setValue(60 - band->mgain);
  setCell(2, row, "-" + code(band->threshold) + " dB");
  setCell(3, row, QString::fromStdString(band->sratio));
  setCell(4, row, known.attackKnown ? state::fixedText(band->rattack, 2) + "ms" : code(band->attack));
  setCell(5, row, state::fixedText(band->rrelease, 1) + "ms");
  setCell(6, row, text(state::deqTypeLabel(band->mode), band->mode));
  setCell(7, row, known.freqKnown ? state::fixedText(band->Rfreq, 1) : code(band->frq));
  setCell(8, row, text(state::deqBandwidthLabel(band->bndwdth), band->bndwdth));
  // Each redraw puts the highlight back on the selected band's row and keeps the column; with no
  // valid selection, the highlight stays where it is.
  if (bands_.deqBand(bands_.SelectedDeqBand)) DEQGrid->setCurrentCell(bands_.SelectedDeqBand + 1, DEQGrid->currentColumn());
}

void DeqPage::applyDump(const protocol::FullDump& dump) {
  // A selected band outside 0..5 (a damaged dump) leaves the selection as it was.
  if (dump.selectedDeqBand && *dump.selectedDeqBand < state::BandTables::kDeqBands) {
    bands_.SelectedDeqBand = *dump.selectedDeqBand;
  }
  // The selection is taken first, so the slider follows the gain of the newly selected band.
  for (std::size_t b = 0; b < dump.deqBands.size(); ++b) {
    const protocol::DeqBandRecord& r = dump.deqBands[b];
    state::DeqBand& band = bands_.DeqBands[b];
    // Each field is narrowed by a cast to the record's width; nothing is clamped here.
    band.mgain = static_cast<std::uint8_t>(r.mgain);
    band.threshold = static_cast<std::uint8_t>(r.threshold);
    band.ratio = static_cast<std::uint8_t>(r.ratio);
    band.attack = static_cast<std::uint8_t>(r.attack);
    band.release = static_cast<std::uint8_t>(r.release);
    band.mode = static_cast<std::uint8_t>(r.mode);
    band.frq = static_cast<std::uint16_t>(r.frq);
    band.bndwdth = static_cast<std::uint8_t>(r.bndwdth);
    updateDEQrow(static_cast<int>(b), static_cast<int>(b) == bands_.SelectedDeqBand);
  }
}

void DeqPage::applyGain(int b, int position) {
  state::DeqBand* band = bands_.deqBand(b);
  if (!band) return;
  // Out-of-range positions clamp: position 70 stores gain 0, and position −5 stores 60.
  band->mgain = static_cast<std::uint8_t>(std::clamp(60 - position, 0, 60));
  updateDEQrow(b, b == bands_.SelectedDeqBand);
}

void DeqPage::Deq_gainChange() {
  const int position = Deq_gain->value();
  // With no valid band selected, nothing is stored or sent.
  state::DeqBand* band = bands_.selectedDeqBand();
  if (!band) return;
  band->mgain = static_cast<std::uint8_t>(60 - position);
  // The parameter is the block's gain, indexed by the selected band, and the value sent is the
  // slider position. entry() throws std::logic_error for an unknown or ambiguous key.
  context_.host.send(protocol::ParamRef{&ControlRegistry::entry("deq.band.gain"), bands_.SelectedDeqBand}, position,
                     context_.host.side());
  updateDEQrow(bands_.SelectedDeqBand, true);
}

}  // namespace pages
