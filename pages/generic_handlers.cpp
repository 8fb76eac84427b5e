#include "pages/generic_handlers.h"

#include "protocol/parameter_map.h"
#include "state/pictures.h"

namespace pages {
namespace {

constexpr std::uint8_t kIoModule = 5;
constexpr std::uint8_t kClockSourceOffset = 4;
constexpr int kWordClockItem = 4;  // "WClck"

template <typename Control>
void bindFromMap(Control* control, const char* name) {
  control->setObjectName(name);
  if (const protocol::ParamEntry* e = protocol::findControl(name)) control->bind(e->module, e->offset);
}

}  // namespace

void GenericHandlers::setClockControls(state::TMySelect* clksource, state::TMySelect* input,
                                       state::TMyCheckBox* wordclock) {
  clksource_ = clksource;
  input_ = input;
  wordclock_ = wordclock;
}

void GenericHandlers::bindSelect(state::TMySelect* select) {
  QObject::connect(select, &state::TMySelect::clicked, select, [this](state::TMySelect* s) { MySelectClick(s); });
}

void GenericHandlers::bindCheckBox(state::TMyCheckBox* box) {
  QObject::connect(box, &QCheckBox::toggled, box, [this, box] { MycheckboxClick(box); });
}

void GenericHandlers::MySelectClick(QObject* sender) {
  auto* select = qobject_cast<state::TMySelect*>(sender);
  if (!select) return;
  protocol::ParamChangeRecord& change = host_.ParamChange();
  const int index = select->ItemIndex();
  // With nothing selected the value byte keeps what it held.
  if (index >= 0) change.Value = static_cast<std::uint8_t>(index);
  change.Module = select->MModnr;
  change.Offset = select->MOffset;

  // The device's menu screens have no code 10: MEM is 11, METER 12.
  if (change.Module == protocol::kModuleMenuScreen && index > 9) change.Value = static_cast<std::uint8_t>(index + 1);

  if (select->MOffset == 0 && change.Module != protocol::kModuleMenuScreen) {
    // Page selectors count from 1; the screen page goes to the module of
    // the menu screen chosen.
    change.Value = static_cast<std::uint8_t>(change.Value + 1);
    if (select->MModnr == protocol::kModuleScreenPage && menuScreen_ && menuScreen_->ItemIndex() >= 0) {
      change.Module = static_cast<std::uint8_t>(menuScreen_->ItemIndex());
    }
  } else if (select->MModnr == kIoModule && select->MOffset == kClockSourceOffset) {
    // The clock source can only be chosen with the main input; WClck and
    // the word-clock option go together.
    if (clksource_ && input_) clksource_->setEnabled(input_->ItemIndex() == 0);
    if (wordclock_) wordclock_->setChecked(change.Value == kWordClockItem);
  }

  change.Len = select->MLen == 0 ? 1 : 2;
  host_.sendsysex();
}

void GenericHandlers::MycheckboxClick(QObject* sender) {
  auto* box = qobject_cast<state::TMyCheckBox*>(sender);
  if (!box) return;
  protocol::ParamChangeRecord& change = host_.ParamChange();
  change.Value = box->isChecked() ? 1 : 0;
  change.Module = box->MModnr;
  change.Offset = box->MOffset;
  change.Len = box->MLen == 0 ? 1 : 2;
  host_.sendsysex();
}

void GenericHandlers::wordclockClick(QObject* sender) {
  auto* box = qobject_cast<QCheckBox*>(sender);
  if (!box || !box->isChecked() || !clksource_) return;
  clksource_->setItemIndex(kWordClockItem);
}

state::TMySelect* addSelect(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                            int columns, QRect geometry, int index) {
  auto* select = new state::TMySelect(caption, items, columns, parent);
  bindFromMap(select, name);
  select->setGeometry(geometry);
  select->setItemIndex(index);
  return select;
}

state::TMyCheckBox* addCheckBox(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* box = new state::TMyCheckBox(caption, parent);
  bindFromMap(box, name);
  box->setGeometry(geometry);
  return box;
}

state::TMyImage* addPageBackground(QWidget* page, const char* name) {
  auto* image = new state::TMyImage(page);
  image->setObjectName(name);
  image->setGeometry(0, 0, 794, 480);
  image->setPicture(state::pageBackground(image->size()));
  image->lower();
  return image;
}

}  // namespace pages
