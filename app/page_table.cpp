/*
 * Holds the table of tab pages and the window's typed accessors for their units. Each table entry
 * sits at the index its Page constant names, and a null factory means the page has no unit of its
 * own. pageUnit takes the stored unit by index and casts it to the type asked for. orderPageTabs
 * sets the Tab order of every page except the graphic EQ page.
 */
#include "app/page_table.h"

#include <QTabWidget>

#include "app/main_window.h"

#include "pages/bypass_page.h"
#include "pages/delay_page.h"
#include "pages/deq_page.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/links_page.h"
#include "pages/memory_page.h"
#include "pages/modules_page.h"
#include "pages/peq_page.h"
#include "pages/rta_page.h"
#include "pages/screendump_page.h"
#include "pages/tab_order.h"

namespace app {
namespace {

// One instance per unit type, so that each type fits the plain function pointer PageFactory.
template <typename Unit>
std::unique_ptr<pages::EditorPage> make(QWidget* page, pages::PageContext& context) {
  return std::make_unique<Unit>(page, context);
}

}  // namespace

// The order must match the Page enum, because the window indexes this table by those constants.
// "RTA && Meter" shows as "RTA & Meter". The Compare and modules pages are neither shown nor
// enabled.
const PageSpec kPages[kPageCount] = {
    {"GEQ", "GEQ", true, true, &make<pages::GeqPage>},
    {"PEQ", "PEQ", true, true, &make<pages::PeqPage>},
    {"DEQ", "DEQ", true, true, &make<pages::DeqPage>},
    {"FBD", "FBD", false, true, nullptr},
    {"WIDTH", "WIDTH", false, true, nullptr},
    {"DYN", "DYN", false, true, nullptr},
    {"UTIL", "UTIL", false, true, nullptr},
    {"IO", "IO | Util", true, true, &make<pages::IoPage>},
    {"Delay", "DELAY", true, true, &make<pages::DelayPage>},
    {"BYPASS", "BYPASS", true, true, &make<pages::BypassPage>},
    {"RTA", "RTA && Meter", true, true, &make<pages::RtaPage>},
    {"lockmodule", "Compare", false, false, &make<pages::ComparePage>},
    {"MEMORY", "Memory ", true, true, &make<pages::MemoryPage>},
    {"METER", "METER", false, true, nullptr},
    {"scrndmp", "ScreenDump", true, true, &make<pages::ScreenDumpPage>},
    {"Midisettings", "Midisettings", true, true, nullptr},
    {"info", "Info", true, true, nullptr},
    {"TabSheet1", "modules", false, false, &make<pages::ModulesPage>},
    {"TabSheet2", "TabSheet2", false, true, nullptr},
    {"TabSheet3", "links", true, true, &make<pages::LinksPage>},
};

void orderPageTabs(const QTabWidget& tabs) {
  for (int i = 0; i < tabs.count(); ++i) {
    // The graphic EQ page is skipped because it chains its faders itself.
    if (i != kPageGeq) pages::orderTabsByLayout(tabs.widget(i));
  }
}

// The window's pages and their units, by page index.
QWidget* MainWindow::page(Page index) const { return pageTabs->widget(index); }

template <typename Unit>
Unit& MainWindow::pageUnit(Page index) const {
  // at() throws std::out_of_range for an index past the units. The cast on a reference throws
  // std::bad_cast if the unit has another type.
  return dynamic_cast<Unit&>(*pages_.at(static_cast<std::size_t>(index)));
}

// Each accessor pairs a page index with the unit type that its table entry makes.
pages::GeqPage& MainWindow::geqPage() { return pageUnit<pages::GeqPage>(kPageGeq); }
pages::IoPage& MainWindow::ioPage() { return pageUnit<pages::IoPage>(kPageIo); }
pages::RtaPage& MainWindow::rtaPage() { return pageUnit<pages::RtaPage>(kPageRta); }
pages::DelayPage& MainWindow::delayPage() { return pageUnit<pages::DelayPage>(kPageDelay); }
pages::BypassPage& MainWindow::bypassPage() { return pageUnit<pages::BypassPage>(kPageBypass); }
pages::ScreenDumpPage& MainWindow::screenDumpPage() { return pageUnit<pages::ScreenDumpPage>(kPageScreenDump); }
pages::MemoryPage& MainWindow::memoryPage() { return pageUnit<pages::MemoryPage>(kPageMemory); }
pages::ComparePage& MainWindow::comparePage() { return pageUnit<pages::ComparePage>(kPageCompare); }
pages::ModulesPage& MainWindow::modulesPage() { return pageUnit<pages::ModulesPage>(kPageModules); }
pages::PeqPage& MainWindow::peqPage() { return pageUnit<pages::PeqPage>(kPagePeq); }
pages::DeqPage& MainWindow::deqPage() { return pageUnit<pages::DeqPage>(kPageDeq); }
pages::LinksPage& MainWindow::linksPage() { return pageUnit<pages::LinksPage>(kPageLinks); }

}  // namespace app
