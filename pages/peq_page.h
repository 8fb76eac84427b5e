#pragma once
// The parametric EQ page: the frequency/gain field with its readouts and
// bandwidth markers, the band grid of the shown side, the band type selector
// ("Off", parametric, three feedback-destroyer modes) with its bandwidth
// choices, and the feedback destroyer's three sliders.
//
// Every edit changes band SelectedPeqBand of the edited sides (both in
// Stereo, left first; the shown side in Dual Mono). While no band is
// selected (SelectedPeqBand 0) an edit changes no band, writes no grid cell
// and sends nothing; only the selectors and the field change. The type and
// bandwidth selectors show the selected band's own values (of the side
// shown) whenever it is selected or changed by the device, so that an edit
// of its position keeps them.

#include <array>

#include <QObject>
#include <QString>

#include "pages/page_context.h"
#include "state/bound_controls.h"

class QFrame;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace pages {

class PeqScale;
struct ScalePoint;

class PeqPage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  static constexpr int kGridColumns = 10;
  static constexpr int kGridRows = 11;  // header row 0, bands 1..10

  PeqPage(QWidget* page, PageContext& context);
  ~PeqPage() override;

  // Redraws the field's crosses, the 0 dB row in red.
  void drawscale();
  // The field's mouse move and button release (x, y within the field).
  void scaleMouseMove(state::ShiftState shift, int X, int Y);
  void scaleMouseRelease(Qt::MouseButton button, state::ShiftState shift, int X, int Y);
  // Keys on the field, with a band selected and a type other than "Off":
  // Left/Right move its frequency by one index, Up/Down its gain by one
  // step, ten with Shift; each change is sent as a release sends it.
  bool fieldKey(int key, Qt::KeyboardModifiers modifiers);
  // Wheel notches on the field: the next (up) or previous bandwidth item.
  void fieldWheel(int notches);

  // Double-clicking the frequency, bandwidth or gain cell of the selected
  // band opens a line editor over it; Enter takes the typed value at the
  // device's nearest step, shows it in the cell and sends it, Escape leaves
  // the band as it is. Null while no editor is open.
  QLineEdit* cellEditor() const { return cellEditor_; }
  void editCell(int row, int column);
  // Applies a typed value to column `column` of the selected band; false
  // when the text is no value of that column.
  bool applyTyped(int column, const QString& text);

  // Refreshes grid row r (1..10) from band r of the shown side and makes row
  // SelectedPeqBand the current row. Rows outside 1..10 are left alone.
  void updaterow(int r);
  void bandGridClick();
  void PeqmodeClick();
  void peqbandwidthClick();
  // Refreshes the selected band's row and steps to the next band; on band 10
  // it stays there.
  void refreshBandAndSelectNext();
  void fbdsensitivityChange();
  void fbdThresholdChanged();
  void fbdmaxdepthChange();

  QString cell(int column, int row) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 public:
  // The bandwidth selector; its items change with the band type.
  state::ChoiceGroup* peqbandwidth() const { return peqbandwidth_; }

  PeqScale* scale = nullptr;
  QLabel* pointerFrequencyText;  // frequency under the pointer
  QLabel* pointerGainText;  // gain under the pointer
  QFrame* spanLowEdge;   // low edge of the bandwidth span
  QFrame* spanHighEdge;   // high edge of the bandwidth span
  QFrame* spanBar;   // bar across the span at the pointer's height
  std::array<QLabel*, 7> sc{};  // labels of the cross rows
  QTableWidget* bandGrid;
  state::ChoiceGroup* Peqmode = nullptr;
  QFrame* fbdPanel;
  state::BoundSlider* fbdsensitivity;
  state::BoundSlider* fbdThreshold;
  state::BoundSlider* fbdmaxdepth;
  QLabel* fbdSensitivityText;
  QLabel* fbdThresholdText;
  QLabel* fbdMaxDepthText;
  QLabel* selectedBandText;  // number of the selected band

 private:
  enum Field { BwIndex, Freq, GainIndex, BandType, FieldCount };

  void buildField(QWidget* page);
  void buildGrid(QWidget* page);
  void buildFbd(QWidget* page);
  void setBandwidthItems(const QStringList& items);
  void setCell(int column, int row, const QString& text);
  // The pointed band's row: type, frequency and gain texts; returns the
  // bandwidth code the selector stands for.
  int showPointed(int n, int modeItem);
  // The bandwidth code the selector stands for under type item m; with no
  // item chosen (a bandwidth the list does not offer), band n's own.
  int chosenBandwidth(int n, int modeItem) const;
  // The pointed frequency, gain and type into a band record.
  static void storePointed(state::PeqBand& band, const ScalePoint& p, int modeItem);
  // The band's codes in the row's last columns.
  void showCodes(int n, const state::PeqBand& band, int bandwidth);
  // Cells 1..9 of row r from band r of the shown side.
  void showBand(int r);
  // Hands the field the response of the side shown and of the selected band.
  void refreshCurves();
  void labelRows(const QString& prefix);
  void shownSideSwitched();
  // "PEQ Mode" and the bandwidth list show the selected band's type and
  // bandwidth (of the side shown); nothing is stored or sent.
  void showSelectedBandChoices();
  // The pointer's part of a move or release: readouts and markers.
  void trackPointer(int x, int y);
  void sendField(state::Side side, Field field, int band, int value);
  // Sets band n of the edited sides to frequency index f, gain code g and
  // the selector's bandwidth under type item m, and sends them as a release.
  void commitBand(int n, int m, int f, int g);
  void storeAndSend(int n, const ScalePoint& p, int m, int b);
  void closeCellEditor(bool apply);
  // Incoming change of one band field.
  void applyIncoming(const protocol::ParamRef& ref, int value);

  PageContext& context_;
  state::BandTables& bands_;
  state::ChoiceGroup* peqbandwidth_ = nullptr;
  QWidget* page_ = nullptr;
  // The map rows of the band fields, by side and field.
  std::array<std::array<const protocol::ParamEntry*, FieldCount>, 2> fields_{};
  // A left-button drag has edited the selected band since the last release.
  bool dragEdited_ = false;
  // The grid's current row changed during the mouse press being handled.
  bool rowChangedByPress_ = false;
  QLineEdit* cellEditor_ = nullptr;
  int editedColumn_ = -1;
  // The selectors are being set to the selected band's values.
  bool showingBand_ = false;
};

}  // namespace pages
