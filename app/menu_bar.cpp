/*
 * Builds the window's menus and binds each item to an action on the window, the setting files, the
 * filter files, the undo history or the room EQ window. The constructor creates every action
 * first. It then connects menu openings and several change signals to updateItems, which enables
 * items from the ticks in the output list and from what the setting files hold. The room EQ window
 * is made on its first request by roomEq and is kept for later calls.
 */
#include "app/menu_bar.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "app/filter_import_dialog.h"
#include "app/main_window.h"
#include "app/room_eq_window.h"
#include "app/setting_files.h"
#include "app/undo_history.h"
#include "pages/memory_page.h"

namespace app {

// The menu bar is a child of the form, so it goes when the window goes; the form and the setting
// files it refers to must outlive it.
MenuBar::MenuBar(MainWindow& form, SettingFiles& files) : QObject(&form), form_(form), files_(files) {
  QMenuBar* bar = form.menuBar();
  bar->setObjectName("MenuBar");

  QMenu* file = bar->addMenu("&File");
  openSetting = file->addAction("&Open Setting…", &files, [&files] { files.openSetting(); });
  openSetting->setShortcut(QKeySequence::Open);
  saveSetting = file->addAction("&Save Setting…", &files, [&files] { files.saveSetting(); });
  saveSetting->setShortcut(QKeySequence::Save);
  saveAllPresets = file->addAction("Save &All Presets…", &files, [&files] { files.saveAllPresets(); });
  sendSetting = file->addAction("Send Setting to &Device", &files, [&files] { files.sendSettingToDevice(); });
  file->addSeparator();
  // Created before the two actions that use it; their lambdas read filterFiles when triggered, not
  // when connected.
  filterFiles = new FilterFiles(form);
  importFilters = file->addAction("&Import Filters…", filterFiles, [this] { filterFiles->importFilters(); });
  exportFilters = file->addAction("&Export Filters…", filterFiles, [this] { filterFiles->exportFilters(); });
  // Shows and raises the room EQ window before importing, creating that window on the first use.
  importMeasurement = file->addAction("Import &Measurement…", this, [this] {
    RoomEqWindow& window = roomEq();
    window.show();
    window.raise();
    window.importMeasurement();
  });
  file->addSeparator();
  quit = file->addAction("&Quit", &form, [&form] { form.close(); });
  quit->setShortcut(QKeySequence::Quit);

  QMenu* edit = bar->addMenu("&Edit");
  UndoHistory& history = form.undoHistory();
  undo = edit->addAction("&Undo", &history, [&history] { history.undo(); });
  undo->setShortcut(QKeySequence::Undo);
  redo = edit->addAction("&Redo", &history, [&history] { history.redo(); });
  redo->setShortcut(QKeySequence::Redo);
  // The items take the stack's present state here, since the two signals below only report later
  // changes.
  undo->setEnabled(history.stack().canUndo());
  redo->setEnabled(history.stack().canRedo());
  connect(&history.stack(), &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
  connect(&history.stack(), &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);

  QMenu* device = bar->addMenu("&Device");
  searchDevice = device->addAction("&Search Device", &form, [&form] { form.searchClick(); });
  getValues = device->addAction("&Get Values From DEQ2496", &form, [&form] { form.cloneClick(); });
  refreshPorts = device->addAction("&Refresh Ports", &form, [&form] { form.refreshPorts(); });

  QMenu* help = bar->addMenu("&Help");
  about = help->addAction("&About", &form, [&form] {
    QMessageBox::about(&form, MainWindow::kApplicationTitle,
                       QString(MainWindow::kCaption) +
                           "\nA remote-control editor for the Behringer DEQ2496."
                           "\nQuorvane is free software under the GNU General Public License, version 3 or later.");
  });

  // The state can change at any time (a port ticked, a dump received): the
  // items are brought up to date when a menu opens, and at once where a
  // signal tells.
  for (QMenu* menu : {file, device, help}) connect(menu, &QMenu::aboutToShow, this, [this] { updateItems(); });
  connect(&files, &SettingFiles::settingAvailable, this, [this] { updateItems(); });
  connect(form.lbxOutputDevices, &QListWidget::itemChanged, this, [this] { updateItems(); });
  connect(&form.memoryPage(), &pages::MemoryPage::collectingChanged, this, [this] { updateItems(); });
  connect(&form.memoryPage(), &pages::MemoryPage::presetsCollected, this, [this] { updateItems(); });
  // The first call, so the items are right before any menu opens or any signal arrives.
  updateItems();
}

// Send Setting needs both a loaded setting and at least one ticked output, while Search Device and
// Get Values need only the output. With a setting loaded and no output ticked, Save Setting is on
// and Send Setting is off.
void MenuBar::updateItems() {
  bool anyOutput = false;
  for (int i = 0; i < form_.lbxOutputDevices->count(); ++i) {
    anyOutput = anyOutput || form_.lbxOutputDevices->item(i)->checkState() == Qt::Checked;
  }
  saveSetting->setEnabled(files_.hasSetting());
  saveAllPresets->setEnabled(files_.hasPresets());
  sendSetting->setEnabled(files_.hasSetting() && anyOutput);
  exportFilters->setEnabled(filterFiles->canExport());
  searchDevice->setEnabled(anyOutput);
  getValues->setEnabled(anyOutput);
}

RoomEqWindow& MenuBar::roomEq() {
  // Made on the first call with the form as parent; every later call returns that same window.
  if (!roomEq_) roomEq_ = new RoomEqWindow(form_, &form_);
  return *roomEq_;
}

}  // namespace app
