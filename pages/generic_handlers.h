#pragma once
// The two handlers shared by every radio group and check box that stands for
// one device parameter: they copy the control's address and new value into
// ParamChange and send it. A few controls have special cases: the device's
// menu screen skips code 10, the page selectors send item + 1 (the screen
// page under the menu screen's module), and the clock source follows the
// input and the word-clock option.

class QLabel;
class QTableWidget;

#include <QRect>
#include <QString>
#include <QStringList>

#include "pages/editor_host.h"
#include "state/bound_controls.h"

namespace pages {

class GenericHandlers {
 public:
  explicit GenericHandlers(EditorHost& host) : host_(host) {}

  void choiceClick(QObject* sender);
  void checkBoxClick(QObject* sender);
  // "Check for Wordclock ": ticking it selects WClck as clock source.
  void wordclockClick(QObject* sender);

  // Runs choiceClick / checkBoxClick whenever the control's value changes.
  void bindSelect(state::ChoiceGroup* select);
  void bindCheckBox(state::BoundCheckBox* box);

  // The controls the special cases look at.
  void setMenuScreen(state::ChoiceGroup* Menuscreensel) { menuScreen_ = Menuscreensel; }
  void setClockControls(state::ChoiceGroup* clksource, state::ChoiceGroup* input, state::BoundCheckBox* wordclock);

 private:
  EditorHost& host_;
  state::ChoiceGroup* menuScreen_ = nullptr;
  state::ChoiceGroup* clksource_ = nullptr;
  state::ChoiceGroup* input_ = nullptr;
  state::BoundCheckBox* wordclock_ = nullptr;
};

// A radio group named `name` at `geometry` on `parent`, with `index`
// selected. Bind it through the control registry when it carries a
// parameter.
state::ChoiceGroup* addSelect(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                            int columns, QRect geometry, int index);
state::BoundCheckBox* addCheckBox(QWidget* parent, const char* name, const QString& caption, QRect geometry);

// A text named `name` at `geometry` on `parent`.
QLabel* addText(QWidget* parent, const char* name, const QString& text, QRect geometry,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// A read-only text grid with a fixed header row (and, with `fixedFirstColumn`,
// a shaded first column), whole rows selected, one row at a time.
QTableWidget* addTextGrid(QWidget* parent, const char* name, int rows, int columns, QRect geometry, int columnWidth,
                          bool fixedFirstColumn);

// A picture filling `page` behind its controls.
state::PictureBox* addPageBackground(QWidget* page, const char* name);

}  // namespace pages
