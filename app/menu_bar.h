#pragma once
// The window's menu bar: File (Open Setting…, Save Setting…, Save All
// Presets…, Send Setting to Device, Import Filters…, Export Filters…, Quit), Edit (Undo, Redo),
// Import Measurement…, Device (Search Device, Get Values From DEQ2496, Refresh Ports) and Help (About), with
// the standard shortcuts. An item that cannot act now is disabled.

#include <QObject>

class QAction;

namespace app {

class MainWindow;
class SettingFiles;
class FilterFiles;
class RoomEqWindow;

class MenuBar final : public QObject {
  Q_OBJECT
 public:
  MenuBar(MainWindow& form, SettingFiles& files);

  QAction* openSetting = nullptr;
  QAction* saveSetting = nullptr;
  QAction* saveAllPresets = nullptr;
  QAction* sendSetting = nullptr;
  QAction* importFilters = nullptr;
  QAction* exportFilters = nullptr;
  QAction* importMeasurement = nullptr;
  QAction* quit = nullptr;
  QAction* undo = nullptr;
  QAction* redo = nullptr;
  QAction* searchDevice = nullptr;
  QAction* getValues = nullptr;
  QAction* refreshPorts = nullptr;
  QAction* about = nullptr;

  // REW filter files behind Import Filters… and Export Filters….
  FilterFiles* filterFiles = nullptr;

  // The "Room EQ" window behind Import Measurement…, made when first asked for.
  RoomEqWindow& roomEq();

  // Enables the items that can act now.
  void updateItems();

 private:
  MainWindow& form_;
  SettingFiles& files_;
  RoomEqWindow* roomEq_ = nullptr;
};

}  // namespace app
