#pragma once
// The "ScreenDump" page: fetches the device's display as a picture, shows it
// orange on black in the display window of a drawing of the front panel,
// copies it to the clipboard and saves it as a JPEG file. Its two selectors
// switch the device's own display to a menu screen and page.

#include <functional>

#include <QImage>
#include <QObject>
#include <QString>

#include "pages/page_context.h"
#include "protocol/screen_dump.h"

class QPushButton;

namespace pages {

class ScreenDumpPage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  ScreenDumpPage(QWidget* page, PageContext& context);

  // "Get Screendump": switches logging off (the reply is over 3600 bytes)
  // and sends the screen-dump request to every ticked output.
  void ScreendumpClick();
  // Shows a screen dump in screenView.
  void DecodeScreenDump(const protocol::ScreenPicture& picture);
  // "Copy to Clipboard".
  void copyClick();
  // "Save Screendump": puts the picture on the clipboard too, then writes it
  // as a colour JPEG where the user chooses; ".jpg" is added to a name
  // without extension. The file is replaced only by a complete new one.
  void savescreenClick();

  // The picture screenView holds: the sample screen until the first dump.
  const QImage& screen() const { return screen_; }
  // Asks where to save; an empty name cancels. The save dialog unless
  // replaced (tests).
  std::function<QString()> askFileName;

  state::PictureBox* backdrop;  // background
  state::PictureBox* panelImage;  // the front panel
  state::PictureBox* screenView;   // the display, over the panel's display window
  QPushButton* Screendump;
  QPushButton* copyButton;
  QPushButton* savescreen;
  state::ChoiceGroup* Menuscreensel;
  state::ChoiceGroup* pageselector;

 private:
  QString saveDialog();
  void show(const QImage& screen);

  PageContext& context_;
  QWidget* page_;
  QImage screen_;
};

// The display as screenView shows it: lit pixels orange, the others black.
QImage screenImage(const protocol::ScreenPicture& picture);

}  // namespace pages
