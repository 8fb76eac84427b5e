#pragma once
// The dynamic EQ page: the six bands in a grid, and the gain slider that
// edits the gain of the band the device reported as selected
// (SelectedDeqBand). The other sliders and selectors only show.

#include <QObject>

#include "pages/page_context.h"
#include "state/bound_controls.h"

class QLabel;
class QTableWidget;

namespace pages {

class DeqPage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  static constexpr int kGridColumns = 9;
  static constexpr int kGridRows = 7;  // header row 0, bands 0..5 in rows 1..6

  DeqPage(QWidget* page, PageContext& context);

  // Refreshes grid row b + 1 from DeqBands[b]; with `moveSlider` the gain
  // slider goes to the band's gain. Indexes outside 0..5 are left alone.
  void updateDEQrow(int b, bool moveSlider);
  void Deq_gainChange();
  // A gain the device reported for band b (0..5) as the slider's position:
  // into the band's record and row, and the slider when it edits band b.
  void applyGain(int b, int position);
  // The dynamic EQ part of a full dump: the selected band and the six records.
  void applyDump(const protocol::FullDump& dump);

  QString cell(int column, int row) const;

  QTableWidget* DEQGrid;
  state::BoundSlider* Deq_gain;
  QLabel* bandGainText;  // gain of the selected band
  state::BoundSlider* DEQ_Threshold;
  state::BoundSlider* DEQ_Attack;
  state::BoundSlider* DEQ_Release;
  state::BoundSlider* DEQ_Freq;
  state::BoundSlider* DEQ_BW;
  state::ChoiceGroup* filterTypeSelect;
  state::ChoiceGroup* bandwidthSelect;

 private:
  void setCell(int column, int row, const QString& text);

  PageContext& context_;
  state::BandTables& bands_;
};

}  // namespace pages
