/*
 * Connects radio groups and check boxes that carry a device parameter to the editor host, and
 * builds the widgets the pages lay out. choiceClick and checkBoxClick look up the control's module
 * and offset in the parameter map and encode the new value. They set one or two value bytes from
 * the control's pairFlag and hand the change to host_.send with the host's current side. The menu
 * screen and clock controls given through the setters add special cases to choiceClick, and any of
 * them left null skips its case. The add* functions create named, placed widgets parented to the
 * page, which owns them.
 */
#include "pages/generic_handlers.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "protocol/parameter_map.h"
#include "state/pictures.h"

namespace pages {
namespace {

// Both directions of the word-clock link use it: a clock-source value byte of 4 ticks the
// word-clock box, and ticking the box selects item 4.
constexpr int kWordClockItem = 4;  // "WClck"

}  // namespace

void GenericHandlers::setClockControls(state::ChoiceGroup* clksource, state::ChoiceGroup* input,
                                       state::BoundCheckBox* wordclock) {
  clksource_ = clksource;
  input_ = input;
  wordclock_ = wordclock;
}

void GenericHandlers::bindSelect(state::ChoiceGroup* select) {
  // The control itself is the connection's context, so the connection ends when the control is
  // destroyed.
  QObject::connect(select, &state::ChoiceGroup::clicked, select, [this](state::ChoiceGroup* s) { choiceClick(s); });
}

void GenericHandlers::bindCheckBox(state::BoundCheckBox* box) {
  // toggled also fires when code calls setChecked with a new state, so a bound box changed from
  // code sends its parameter as well.
  QObject::connect(box, &QCheckBox::toggled, box, [this, box] { checkBoxClick(box); });
}

void GenericHandlers::choiceClick(QObject* sender) {
  auto* select = qobject_cast<state::ChoiceGroup*>(sender);
  // Senders other than a ChoiceGroup are ignored, as is a control whose address is not in the map
  // or whose entry is not marked as sent.
  if (!select) return;
  const auto ref = protocol::findParameter(select->paramModule, select->paramOffset);
  if (!ref || !ref->entry->sent) return;
  const int index = select->ItemIndex();
  // With nothing selected the value byte keeps what it held.
  protocol::ValueBytes value = protocol::encode(*ref->entry, index >= 0 ? index : host_.lastValueByte());
  std::uint8_t module = select->paramModule;

  if (ref->entry->encoding == protocol::Encoding::ScreenPage && menuScreen_ && menuScreen_->ItemIndex() >= 0) {
    // The screen page goes to the module of the menu screen chosen.
    module = static_cast<std::uint8_t>(menuScreen_->ItemIndex());
  } else if (select == clksource_) {
    // The clock source can only be chosen with the main input; WClck and
    // the word-clock option go together.
    if (input_) clksource_->setEnabled(input_->ItemIndex() == 0);
    if (wordclock_) wordclock_->setChecked(value.first() == kWordClockItem);
  }

  // The pairFlag overrides whatever length encode chose: 0 sends one value byte, and any other
  // value sends two.
  value.length = select->pairFlag == 0 ? 1 : 2;
  // The side is read from the host at send time, so a channel mode set on the I/O page applies
  // from the next click on.
  host_.send(module, select->paramOffset, value, host_.side());
}

void GenericHandlers::checkBoxClick(QObject* sender) {
  auto* box = qobject_cast<state::BoundCheckBox*>(sender);
  if (!box) return;
  const auto ref = protocol::findParameter(box->paramModule, box->paramOffset);
  if (!ref || !ref->entry->sent) return;
  // The box's state is encoded as control value 1 when ticked and 0 when not.
  protocol::ValueBytes value = protocol::encode(*ref->entry, box->isChecked());
  value.length = box->pairFlag == 0 ? 1 : 2;
  host_.send(box->paramModule, box->paramOffset, value, host_.side());
}

void GenericHandlers::wordclockClick(QObject* sender) {
  auto* box = qobject_cast<QCheckBox*>(sender);
  // Unticking leaves the clock source as it is, and without setClockControls nothing happens.
  if (!box || !box->isChecked() || !clksource_) return;
  clksource_->setItemIndex(kWordClockItem);
}

state::ChoiceGroup* addSelect(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                            int columns, QRect geometry, int index) {
  auto* select = new state::ChoiceGroup(caption, items, columns, parent);
  select->setObjectName(name);
  select->setGeometry(geometry);
  select->setItemIndex(index);
  return select;
}

state::BoundCheckBox* addCheckBox(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* box = new state::BoundCheckBox(caption, parent);
  box->setObjectName(name);
  box->setGeometry(geometry);
  return box;
}

QLabel* addText(QWidget* parent, const char* name, const QString& text, QRect geometry, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setAlignment(align);
  return label;
}

QTableWidget* addTextGrid(QWidget* parent, const char* name, int rows, int columns, QRect geometry, int columnWidth,
                          bool fixedFirstColumn) {
  auto* grid = new QTableWidget(rows, columns, parent);
  grid->setObjectName(name);
  grid->setGeometry(geometry);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  // Lowering the minimum lets the 15-pixel row height set next hold instead of being raised to the
  // style's minimum.
  grid->verticalHeader()->setMinimumSectionSize(1);
  grid->verticalHeader()->setDefaultSectionSize(15);
  grid->horizontalHeader()->setDefaultSectionSize(columnWidth);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the grid for the next control; the arrow keys move within it.
  grid->setTabKeyNavigation(false);
  const QPalette palette = parent->palette();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      auto* item = new QTableWidgetItem;
      // The header row can be neither clicked nor reached by keyboard.
      item->setFlags(r == 0 ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      // Header cells and, with fixedFirstColumn, first-column cells take the parent's button
      // colours so they stand apart from the data cells.
      if (r == 0 || (fixedFirstColumn && c == 0)) item->setBackground(palette.color(QPalette::Button));
      if (r == 0) item->setForeground(palette.color(QPalette::ButtonText));
      grid->setItem(r, c, item);
    }
  }
  return grid;
}

state::PictureBox* addPageBackground(QWidget* page, const char* name) {
  auto* image = new state::PictureBox(page);
  image->setObjectName(name);
  image->setGeometry(0, 0, 794, 480);
  // The picture is drawn for the widget's size and device pixel ratio so it stays sharp on
  // high-density screens; lower() then puts it under the page's existing children.
  image->setPicture(state::pageBackground(image->size(), image->devicePixelRatioF()));
  image->lower();
  return image;
}

}  // namespace pages
