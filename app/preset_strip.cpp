#include "app/preset_strip.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include "app/widgets.h"
#include "pages/generic_handlers.h"

namespace app {

PresetStrip::PresetStrip(QWidget* w) {
  linksrechts = pages::addSelect(w, "linksrechts", "show", {"Left", "Right"}, 2, {4, 508, 130, 44}, 0);

  clone = named(new QPushButton("Get Values From DEQ2496", w), "clone");
  clone->setGeometry(140, 514, 196, 30);

  addLabel(w, "Label10", "Preset Name :", {346, 510, 150, 16});
  presetname = addLabel(w, "presetname", "Empty", {346, 528, 150, 18});

  auto addPresetPanel = [w](const char* panelName, int x, const char* labelName, const char* caption,
                            const char* comboName) {
    auto* panel = named(new QFrame(w), panelName);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(x, 507, 144, 64);
    addLabel(panel, labelName, caption, {6, 4, 132, 16});
    auto* combo = named(new QComboBox(panel), comboName);
    combo->setEditable(true);
    combo->lineEdit()->setReadOnly(true);
    combo->setEditText("No Memories");
    combo->setGeometry(6, 24, 132, 26);
    return combo;
  };
  ComboBox1 = addPresetPanel("Panel1", 502, "Label9", "Show Preset", "ComboBox1");
  ComboBox2 = addPresetPanel("Panel2", 648, "Label14", "Load Preset", "ComboBox2");
}

}  // namespace app
