#pragma once
// The main window: the frame that holds the tab pages and the strip under
// them. It builds the pages from its page table with one page context, and
// wires the units that do the work: the port lists (PortLists), finding the
// device (Connection), what the device sends (Receiver), what the editor
// sends (Outgoing), undo, the setting files and the menu bar. As the pages'
// EditorHost it holds the send point that guards the traffic.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>

#include "app/error_box.h"
#include "app/page_table.h"
#include "app/connection.h"
#include "app/outgoing.h"
#include "app/paced_output.h"
#include "app/port_lists.h"
#include "app/receiver.h"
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

class Connection;
class ConnectionStatus;
class DeviceFollower;
class MenuBar;
class MidiSettingsPage;
class Outgoing;
class PortLists;
class SettingFiles;
class PresetStrip;
class UndoHistory;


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
  using pages::EditorHost::send;
  void send(const protocol::ParamChangeRecord& change) override;
  bool sendUserEdit(const protocol::ParamChangeRecord& change) override;
  protocol::Side side() const override { return side_; }
  void setSide(protocol::Side side) override { side_ = side; }
  std::uint8_t lastValueByte() const override { return lastValueByte_; }
  state::RemoteStateRecord& RemoteState() override { return remoteState_; }
  void forEachCheckedOutput(const std::function<void(int port)>& send) override { outgoing_->forEachChecked(send); }
  void sendShort(int port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
    outgoing_->sendShort(port, status, data1, data2);
  }
  void sendSysEx(int port, const std::string& hexText) override { outgoing_->sendSysEx(port, hexText); }
  void setLogging(bool on) override;
  state::EventTimer& Sysexin() override { return *sysexin_; }
  state::EventTimer& CCin() override { return *ccin_; }
  state::EventTimer& ccout() override { return *ccout_; }
  QObject* mainWindow() override { return this; }

  state::EventTimer& presetTimer() { return *presetTimer_; }
  state::EventTimer& infoPageTimer() { return *infoPageTimer_; }
  state::EventTimer& waitclone() { return connection_->dumpDelay(); }

  // ---- Traffic
  // Sends one SysEx hex text to every ticked output, highest index first,
  // and logs it.
  void SendToOutputs(const std::string& hexText) override { outgoing_->sendToChecked(hexText); }
  // What the device sends, on the UI thread.
  Receiver& receiver() { return *receiver_; }
  void onSysEx(int index, const midi::Bytes& message) {
    receiver_->onSysEx(index, message);
    receiver_->applyMeters();
  }

  // The device's messages as records.
  pages::IncomingRecords& incoming() { return incoming_; }
  pages::ControlRegistry& registry() { return registry_; }
  state::ChannelMode& channelMode() { return channelMode_; }
  state::BandTables& bandTables() { return bands_; }
  void setPresetCollector(Receiver::PresetCollector collector) { receiver_->setPresetCollector(std::move(collector)); }

  // ---- The port lists and the device search (see PortLists, Connection)
  PortLists& portLists() { return *portLists_; }
  Connection& connection() { return *connection_; }
  void lbxOutputDevicesClickCheck(int index) { portLists_->outputTicked(index); }
  void searchClick() { connection_->search(); }
  void cloneClick() { connection_->requestDump(); }
  void refreshPorts() { portLists_->refresh(); }
  QTimer& portTimer() { return portLists_->timer(); }
  void rememberPorts(QSettings* settings) { portLists_->remember(settings); }
  QStringList rememberedPorts(bool inputs) const { return portLists_->remembered(inputs); }
  void loggingClick();
  void clearlog();
  void dumpcompareClick();
  void leaveInfoPage();

  // The "show" selector: the side the parametric EQ shows and edits in
  // Dual Mono; tells the device too.
  void sideShownClick();
  // Sets a check image's state and picture; sends nothing.
  void setCheckPicture(state::CheckPicture* img, bool checked);

  // The name the program goes by (not the window caption).
  static QString applicationTitle();

  // Errors go to a message box, or to `sink` where one is set (tests).
  void setErrorSink(std::function<void(const QString&)> sink) { errorSink_ = std::move(sink); }
  // Which outputs are paced to the MIDI cable's rate, by port name; until it
  // is set every output gets its messages at once.
  void setPacedPorts(std::function<bool(const QString& portName)> paced) { outgoing_->setPacedPorts(std::move(paced)); }
  PacedOutput& pacedOutput() { return outgoing_->paced(); }
  Outgoing& outgoing() { return *outgoing_; }
  // The connection state and the edits not sent, under the page strip.
  ConnectionStatus& connectionStatus() { return *status_; }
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
  // Closes every input port; errors go to the user only while the window is there.
  void closeInputs(bool reportErrors);
  void buildPages();
  void buildStrip();
  void buildMidiSettings(QWidget* page);
  // Builds the units that do the traffic once the pages and lists stand.
  void buildUnits(midi::MidiService& service);
  // Sends a change the user made to every ticked output; the current
  // setting takes it, and keeps it as not sent (with the value `before`
  // it, which the device keeps) when no port took it.
  bool deliver(const protocol::ParamChangeRecord& change, const std::optional<protocol::ValueBytes>& before);
  template <typename Unit>
  Unit& pageUnit(Page index) const;

  std::unique_ptr<midi::MidiInputs> midiInput_;
  std::unique_ptr<midi::MidiOutputs> midiOutput_;
  protocol::Side side_ = protocol::Side::DualMono;
  std::uint8_t lastValueByte_ = 0;
  state::RemoteStateRecord remoteState_;

  state::EventTimer* sysexin_;
  state::EventTimer* ccin_;
  state::EventTimer* ccout_;
  state::EventTimer* presetTimer_;
  state::EventTimer* infoPageTimer_;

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
  ConnectionStatus* status_ = nullptr;

  Outgoing* outgoing_ = nullptr;
  PortLists* portLists_ = nullptr;
  Connection* connection_ = nullptr;
  Receiver* receiver_ = nullptr;
  std::function<void(const QString&)> errorSink_;
  ErrorBox errorBox_;
  bool shown_ = false;
};

}  // namespace app
