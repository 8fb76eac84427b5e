#pragma once
// The "IO | Util" page: channel mode, gain offset, input source, output
// routing, digital output format, dither, noise shaping and clock source.

#include <QObject>

#include "pages/page_context.h"

class QFrame;
class QLabel;

namespace pages {

class IoPage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  IoPage(QWidget* page, PageContext& context);

  // The channel mode selector: sets the side byte of every parameter change
  // and the window's channel mode. Runs when Mode's selection changes.
  void ModeClick();
  // The input source: the clock source can be chosen only with "Main In".
  void inputClick();
  void gainChange();
  // The gain's value text from its position.
  void showGainText();

  state::PictureBox* backdrop;  // background
  QFrame* gainPanel;
  state::ChoiceGroup* Mode;
  QLabel* gainCaption;  // "Gain Offset"
  state::BoundScrollBar* gain;
  QLabel* gainText;  // gain value text
  state::ChoiceGroup* input;
  state::ChoiceGroup* digout;
  state::ChoiceGroup* digitype;
  state::ChoiceGroup* Dither;
  state::ChoiceGroup* clksource;
  state::BoundCheckBox* Noiseshaper;  // shows the device's state; clicks send nothing
  state::BoundCheckBox* wordclock;

 private:
  PageContext& context_;
};

}  // namespace pages
