#pragma once
// The main window: the frame that holds the tab pages and the strip under
// them, and the connection flow: opening the ports the user ticks, finding
// the device, sending and guarding the traffic, and dispatching the device's
// messages as records to the pages. The pages live in units of their own,
// created from the window's page table with one page context.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

#include "app/error_box.h"
#include "app/paced_output.h"
#include "midi/devices.h"
#include "pages/control_registry.h"
#include "pages/editor_host.h"
#include "pages/generic_handlers.h"
#include "pages/incoming_records.h"
#include "pages/page_context.h"
#include "protocol/sysex.h"
#include "state/bound_controls.h"
#include "state/channel_mode.h"
#include "state/event_timer.h"
#include "state/remote_state.h"

class TrafficLog;

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QTabWidget;
class QTimer;

namespace pages {
class GeqPage;
class IoPage;
class RtaPage;
class DelayPage;
class BypassPage;
class ScreenDumpPage;
class MemoryPage;
class ComparePage;
class ModulesPage;
class PeqPage;
class DeqPage;
class LinksPage;
}  // namespace pages

namespace app {

class DeviceFollower;
class MenuBar;
class MidiSettingsPage;
class SettingFiles;
class PresetStrip;
class UndoHistory;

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

class MainWindow final : public QMainWindow, public pages::EditorHost {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Tarvels Quorvane Controll 1.8B";
  static constexpr const char* kApplicationTitle = "Quorvane";

  // Builds the window on the ports of `service` (read here, and again by
  // refreshPorts).
  explicit MainWindow(midi::MidiService& service, QWidget* parent = nullptr);
  ~MainWindow() override;

  // ---- EditorHost
  protocol::ParamChangeRecord& ParamChange() override { return paramChange_; }
  state::RemoteStateRecord& RemoteState() override { return remoteState_; }
  void sendsysex() override;
  void forEachCheckedOutput(const std::function<void(int port)>& send) override;
  void sendShort(int port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
  void sendSysEx(int port, const std::string& hexText) override;
  void setLogging(bool on) override;
  state::EventTimer& Sysexin() override { return *sysexin_; }
  state::EventTimer& CCin() override { return *ccin_; }
  state::EventTimer& ccout() override { return *ccout_; }
  QObject* mainWindow() override { return this; }

  state::EventTimer& presetTimer() { return *presetTimer_; }
  state::EventTimer& infoPageTimer() { return *infoPageTimer_; }
  state::EventTimer& waitclone() { return *waitclone_; }

  // ---- Traffic
  // Sends one SysEx hex text to every ticked output, highest index first,
  // and logs it.
  void SendToOutputs(const std::string& hexText) override;
  // One whole incoming SysEx message (or 8192-byte piece), on the UI thread.
  void onSysEx(int index, const midi::Bytes& message);
  // One incoming short message, on the UI thread.
  void onShortMessage(int index, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

  // The device's messages as records (the identify reply is handled here).
  pages::IncomingRecords& incoming() { return incoming_; }
  pages::ControlRegistry& registry() { return registry_; }
  state::ChannelMode& channelMode() { return channelMode_; }
  state::BandTables& bandTables() { return bands_; }
  // The preset collection's part of the incoming SysEx: `isReply` picks the
  // preset replies, `collect` takes them (not logged, not decoded, no
  // guards, no device byte); every other message is dispatched as usual.
  struct PresetCollector {
    std::function<bool(const midi::Bytes& message)> isReply;
    std::function<void(const midi::Bytes& message)> collect;
  };
  void setPresetCollector(PresetCollector collector) { presetCollector_ = std::move(collector); }

  // ---- Handlers of the MIDI settings page and the strip
  void lbxInputDevicesClickCheck(int index);
  void lbxOutputDevicesClickCheck(int index);
  void searchClick();
  void cloneClick();

  // ---- The port lists
  // Reads the system's ports again (the port timer does so every 2 s, on
  // this thread) and brings both lists up to date: ports that appeared are
  // added where the system lists them, ports that went away are removed.
  // Ports still there are neither closed nor reopened and keep their ticks,
  // and everything that holds a port index (the last ticked ports, the
  // paced queues, the input hand-off) follows them. A ticked port that went
  // away is closed, its queue dropped, and the device status line says so.
  // A remembered port that reappears is ticked again as the user would.
  void refreshPorts();
  QTimer& portTimer() { return *portTimer_; }
  static constexpr int kPortRereadMs = 2000;
  // Remembers the ticked ports in `settings` from now on (by name; a port
  // that goes away stays remembered until the user unticks it) and ticks
  // the remembered ones that are there, inputs first, as the user would:
  // each tick opens the port and searches the device.
  void rememberPorts(QSettings* settings);
  QStringList rememberedPorts(bool inputs) const { return inputs ? rememberedInputs_ : rememberedOutputs_; }
  void loggingClick();
  void clearlog();
  void dumpcompareClick();
  void leaveInfoPage();

  // The "show" selector: the side the parametric EQ shows and edits in
  // Dual Mono; tells the device too.
  void sideShownClick();
  // Sets a check image's state and picture; sends nothing.
  void setCheckPicture(state::CheckPicture* img, bool checked);

  // The name the desktop shows for the program (not the window caption).
  static QString applicationTitle();

  // Errors go to a message box, or to `sink` where one is set (tests).
  void setErrorSink(std::function<void(const QString&)> sink) { errorSink_ = std::move(sink); }
  // Which outputs are paced to the MIDI cable's rate, by port name; until it
  // is set every output gets its messages at once.
  void setPacedPorts(std::function<bool(const QString& portName)> paced);
  PacedOutput& pacedOutput() { return *paced_; }
  void showError(const QString& text) override;

  midi::MidiInputs& MidiInput() { return *midiInput_; }
  midi::MidiOutputs& MidiOutput() { return *midiOutput_; }
  // The pages' units.
  pages::GeqPage& geqPage();
  pages::IoPage& ioPage();
  pages::RtaPage& rtaPage();
  pages::DelayPage& delayPage();
  pages::BypassPage& bypassPage();
  pages::ScreenDumpPage& screenDumpPage();
  pages::MemoryPage& memoryPage();
  pages::ComparePage& comparePage();
  pages::ModulesPage& modulesPage();
  pages::PeqPage& peqPage();
  pages::DeqPage& deqPage();
  pages::LinksPage& linksPage();
  pages::GenericHandlers& genericHandlers() { return generic_; }
  // The setting files and the menu bar.
  SettingFiles& settingFiles() { return *settingFiles_; }
  MenuBar& menu() { return *menuBar_; }
  // The user's edits as undoable steps.
  UndoHistory& undoHistory() { return *undo_; }
  QWidget* page(Page index) const;
  // The lines of the traffic log, newest first.
  QStringList logLines() const;

  // ---- Controls (named as in the window's design); those of the MIDI
  // settings page and the strip belong to their units.
  QTabWidget* pageTabs = nullptr;
  QListWidget* lbxInputDevices = nullptr;
  QListWidget* lbxOutputDevices = nullptr;
  QLabel* inputInUse = nullptr;
  QLabel* outputInUse = nullptr;
  QLabel* deviceStatus = nullptr;
  QPushButton* search = nullptr;
  QCheckBox* logging = nullptr;
  QPushButton* clearLogButton = nullptr;
  TrafficLog* memLog = nullptr;
  QCheckBox* dumpcompare = nullptr;
  QCheckBox* showAllBox = nullptr;
  QPlainTextEdit* dumpCompareText = nullptr;
  QPushButton* btnSendSysEx = nullptr;
  state::PictureBox* hiddenKnob = nullptr;
  QPlainTextEdit* infoText = nullptr;
  state::ChoiceGroup* sideShown = nullptr;
  QPushButton* clone = nullptr;
  QLabel* presetname = nullptr;
  QComboBox* showPresetBox = nullptr;
  QComboBox* loadPresetBox = nullptr;
  state::TiledPanel* tiledPanel = nullptr;

  // The previous full dump, for Dump Compare.
  midi::Bytes DumpCopy;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildPages();
  void buildStrip();
  void buildMidiSettings(QWidget* page);
  void buildInfo(QWidget* page);
  template <typename Unit>
  Unit& pageUnit(Page index) const;
  void fillPortLists();
  void applyPortChange(QListWidget* list, const midi::MidiPorts::PortListChange& change,
                       const std::vector<std::string>& names, std::uint8_t& lastTicked, QLabel* inUse,
                       const QString& noneText);
  // Ticks the unticked items of `list` whose ports are remembered; only
  // those of rows `rows` when given.
  void tickRemembered(QListWidget* list, const std::vector<int>* rows);
  void rememberTick(QListWidget* list, const QString& name, bool ticked);
  // The values undo starts from, where no control holds them.
  void seedUndo();
  void portItemChanged(QListWidget* list, QListWidgetItem* item);
  // Opens or closes port `index` as its item says, then searches the device.
  void portClickCheck(QListWidget* list, midi::MidiPorts& ports, std::uint8_t& lastTicked, int index);
  // Ticks or unticks a port item without running its handler.
  void setItemChecked(QListWidget* list, int index, bool checked);
  void identifyReply(const midi::Bytes& message);
  // Decodes a message of the device and raises its record.
  void dispatch(protocol::Function function, const midi::Bytes& message);

  midi::MidiService& service_;
  QTimer* portTimer_ = nullptr;
  QSettings* portSettings_ = nullptr;
  QStringList rememberedInputs_;
  QStringList rememberedOutputs_;
  std::unique_ptr<midi::MidiInputs> midiInput_;
  std::unique_ptr<midi::MidiOutputs> midiOutput_;
  protocol::ParamChangeRecord paramChange_;
  state::RemoteStateRecord remoteState_;

  state::EventTimer* sysexin_;
  state::EventTimer* ccin_;
  state::EventTimer* ccout_;
  state::EventTimer* presetTimer_;
  state::EventTimer* infoPageTimer_;
  state::EventTimer* waitclone_;

  pages::GenericHandlers generic_{*this};
  pages::ControlRegistry registry_;
  pages::IncomingRecords incoming_;
  state::ChannelMode channelMode_;
  state::BandTables bands_;
  pages::PageContext context_{*this, generic_, registry_, incoming_, channelMode_, bands_};
  // The units of the tab pages, by page index (empty where a sheet has none).
  std::vector<std::unique_ptr<pages::EditorPage>> pages_;
  std::unique_ptr<MidiSettingsPage> midiSettings_;
  std::unique_ptr<PresetStrip> strip_;
  DeviceFollower* follower_ = nullptr;
  QWidget* central_ = nullptr;
  SettingFiles* settingFiles_ = nullptr;
  MenuBar* menuBar_ = nullptr;
  UndoHistory* undo_ = nullptr;

  PresetCollector presetCollector_;
  std::function<void(const QString&)> errorSink_;
  ErrorBox errorBox_;
  PacedOutput* paced_ = nullptr;
  bool shown_ = false;
};

}  // namespace app
