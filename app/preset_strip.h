#pragma once
// The strip under the tab pages: the "show" side, "Get Values From
// DEQ2496", the preset name and the two preset selectors. "Show Preset"
// asks for the chosen preset's data; "Load Preset" recalls it on the device
// with a Program Change first. Each item keeps the preset number it was
// listed with, so a later collection cannot make it recall another preset.

#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace pages {
class EditorHost;
}

namespace state {
class ChoiceGroup;
}

namespace app {

class PresetStrip {
 public:
  PresetStrip(QWidget* window, pages::EditorHost& host);

  // The lines of a finished collection and their preset numbers become the
  // items of both selectors; they read "No selection".
  void fill(const QStringList& lines, const QList<int>& numbers);
  // The selectors cannot be used while a collection runs.
  void setCollecting(bool collecting);

  // "Show Preset" item `index` chosen: the data request for its preset.
  void showPresetChosen(int index);
  // "Load Preset" item `index` chosen: per ticked output, highest first, the
  // Program Change on the device's channel, then the data request.
  void loadPresetChosen(int index);

  state::ChoiceGroup* sideShown;
  QPushButton* clone;
  QLabel* presetname;
  QComboBox* showPresetBox;  // "Show Preset"
  QComboBox* loadPresetBox;  // "Load Preset"

 private:
  // The preset number of item `index`, if there is such an item.
  bool presetOf(QComboBox* combo, int index, int& number) const;

  pages::EditorHost& host_;
};

}  // namespace app
