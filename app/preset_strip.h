#pragma once
// The strip under the tab pages: the "show" side, "Get Values From
// DEQ2496", the preset name and the two preset selectors.

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace state {
class TMySelect;
}

namespace app {

class PresetStrip {
 public:
  explicit PresetStrip(QWidget* window);

  state::TMySelect* linksrechts;
  QPushButton* clone;
  QLabel* presetname;
  QComboBox* ComboBox1;  // "Show Preset"
  QComboBox* ComboBox2;  // "Load Preset"
};

}  // namespace app
