#pragma once
// The window's tab pages, in the order of their tabs: object name, caption,
// whether the tab shows and is enabled, and the page's own unit where it has
// one.

#include <memory>

class QTabWidget;
class QWidget;

namespace pages {
class EditorPage;
struct PageContext;
}  // namespace pages

namespace app {

// Page indexes of the page control.
enum Page : int {
  kPageGeq = 0,
  kPagePeq = 1,
  kPageDeq = 2,
  kPageFbd = 3,
  kPageWidth = 4,
  kPageDyn = 5,
  kPageUtil = 6,
  kPageIo = 7,
  kPageDelay = 8,
  kPageBypass = 9,
  kPageRta = 10,
  kPageCompare = 11,
  kPageMemory = 12,
  kPageMeter = 13,
  kPageScreenDump = 14,
  kPageMidiSettings = 15,
  kPageInfo = 16,
  kPageModules = 17,
  kPageTabSheet2 = 18,
  kPageLinks = 19,
  kPageCount = 20,
};

using PageFactory = std::unique_ptr<pages::EditorPage> (*)(QWidget* page, pages::PageContext& context);

struct PageSpec {
  const char* name;
  const char* caption;  // a doubled ampersand shows as one
  bool shown;
  bool enabled;
  PageFactory unit;     // the page's own unit, if it has one
};

extern const PageSpec kPages[kPageCount];

// Chains the Tab order of every page as it is laid out, left to right and
// top to bottom; the graphic EQ page chains its faders row by row itself.
void orderPageTabs(const QTabWidget& tabs);

}  // namespace app
