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

  state::TMyImage* Image16;  // background
  QFrame* Panel4;
  state::TMySelect* Mode;
  QLabel* StaticText10;  // "Gain Offset"
  state::TMyScrollBar* gain;
  QLabel* StaticText64;  // gain value text
  state::TMySelect* input;
  state::TMySelect* digout;
  state::TMySelect* digitype;
  state::TMySelect* Dither;
  state::TMySelect* clksource;
  state::TMyCheckBox* Noiseshaper;  // shows the device's state; clicks send nothing
  state::TMyCheckBox* wordclock;

 private:
  PageContext& context_;
};

}  // namespace pages
