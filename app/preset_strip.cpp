#include "app/preset_strip.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/widgets.h"
#include "pages/editor_host.h"
#include "pages/generic_handlers.h"
#include "protocol/sysex.h"

namespace app {
namespace {

constexpr std::uint8_t kProgramChange = 0xC0;

// Keeps a preset box from recalling anything but an item the user chooses
// from its open list (a click, or Return on the line reached there). On the
// closed box, Return or Enter in its text (which an editable box would add
// as an item and activate) does nothing, nor do the keys and the wheel that
// would step through the items, recalling each in turn; Alt+Down, F4 and
// Space still open the list.
class ChoiceOnly final : public QObject {
 public:
  explicit ChoiceOnly(QComboBox* combo) : QObject(combo) {
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFocusPolicy(Qt::StrongFocus);  // the wheel does not take the focus
    combo->installEventFilter(this);
    combo->lineEdit()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
          return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
          return !(key->modifiers() & Qt::AltModifier);
        default:
          return false;
      }
    }
    if (event->type() == QEvent::Wheel) {
      event->ignore();
      return true;
    }
    return false;
  }
};

}  // namespace

PresetStrip::PresetStrip(QWidget* w, pages::EditorHost& host) : host_(host) {
  sideShown = pages::addSelect(w, "linksrechts", "show", {"Left", "Right"}, 2, {4, 508, 130, 44}, 0);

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
    new ChoiceOnly(combo);
    return combo;
  };
  showPresetBox = addPresetPanel("Panel1", 502, "Label9", "Show Preset", "ComboBox1");
  loadPresetBox = addPresetPanel("Panel2", 648, "Label14", "Load Preset", "ComboBox2");
  QObject::connect(showPresetBox, &QComboBox::activated, showPresetBox, [this](int index) { showPresetChosen(index); });
  QObject::connect(loadPresetBox, &QComboBox::activated, loadPresetBox, [this](int index) { loadPresetChosen(index); });
}

void PresetStrip::fill(const QStringList& lines, const QList<int>& numbers) {
  for (QComboBox* combo : {showPresetBox, loadPresetBox}) {
    combo->clear();
    for (qsizetype k = 0; k < lines.size(); ++k) combo->addItem(lines[k], k < numbers.size() ? numbers[k] : 0);
    combo->setCurrentIndex(-1);
    combo->setEditText("No selection");
  }
}

void PresetStrip::setCollecting(bool collecting) {
  showPresetBox->setEnabled(!collecting);
  loadPresetBox->setEnabled(!collecting);
}

bool PresetStrip::presetOf(QComboBox* combo, int index, int& number) const {
  if (index < 0 || index >= combo->count()) return false;
  number = combo->itemData(index).toInt();
  return true;
}

void PresetStrip::showPresetChosen(int index) {
  int number = 0;
  if (!presetOf(showPresetBox, index, number)) return;
  host_.SendToOutputs(protocol::dataRequestText(host_.RemoteState().DeviceId, static_cast<std::uint8_t>(number)));
}

void PresetStrip::loadPresetChosen(int index) {
  int number = 0;
  if (!presetOf(loadPresetBox, index, number)) return;
  const state::RemoteStateRecord& remote = host_.RemoteState();
  const std::string request = protocol::dataRequestText(remote.DeviceId, static_cast<std::uint8_t>(number));
  host_.forEachCheckedOutput([&](int port) {
    host_.sendShort(port, static_cast<std::uint8_t>(kProgramChange + (remote.Channel & 0x0F)),
                    static_cast<std::uint8_t>(number & 0x7F), 0);
    host_.sendSysEx(port, request);
  });
}

}  // namespace app
