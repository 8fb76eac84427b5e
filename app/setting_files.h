#pragma once
// Setting files for the window: the current setting kept as a full dump
// (the last dump received, with every later edit sent to the device and
// every change the device reported and the editor took written into it),
// saved as a .syx file, and .syx files opened and loaded into the
// pages as a received dump would be, sending nothing. The file dialogs are
// replaceable so tests can run without them.

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "midi/hex.h"
#include "protocol/decoders.h"
#include "protocol/parameter_map.h"
#include "protocol/sysex.h"

namespace app {

class MainWindow;

class SettingFiles final : public QObject {
  Q_OBJECT
 public:
  struct Dialogs {
    // The file to open or to save to (the caption says what is saved);
    // empty when the user cancels.
    std::function<QString()> openFileName;
    std::function<QString(const QString& caption)> saveFileName;
    // The dump to load from a file that holds several; -1 when cancelled.
    std::function<int(const QStringList& items)> chooseDump;
    // Sending the setting: `done` of `total` sent; false cancels. Without
    // it a progress dialog shows.
    std::function<bool(int done, int total)> progress;
    // What the device's dump after sending the setting showed.
    std::function<void(const QString& text)> report;
  };

  explicit SettingFiles(MainWindow& form);

  void setDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }
  // Where a note on an opened file goes (something the user should know
  // that is no error); a message box without it.
  void setNoteSink(std::function<void(const QString& text)> sink) { noteSink_ = std::move(sink); }

  bool hasSetting() const { return !setting_.empty(); }
  const midi::Bytes& currentSetting() const { return setting_; }
  // An outgoing parameter change: written into the current setting.
  void noteSent(const protocol::ParamChangeRecord& change);
  // An edit that reached no output port: written into the current setting
  // like a sent one (noteSent) until Send Setting to Device sends it or a
  // dump replaces the setting. `deviceValue` is the value the address had
  // before the edit (what the device still has), when known: a dump does not
  // carry every parameter, and those it does not carry go back to it.
  void noteUnsent(const protocol::ParamChangeRecord& change, std::optional<protocol::ValueBytes> deviceValue);
  int unsent() const { return static_cast<int>(unsent_.size()); }
  // A change the device reported (a panel edit): written into the current
  // setting where the editor's controls follow it.
  void followDevice(const protocol::ParamChangeMessage& change);

  // The menu's commands: ask for the file, then act. False when nothing
  // was loaded or saved (cancelled, or a problem that was reported).
  bool openSetting();
  bool saveSetting();
  // Sends every parameter of the current setting the editor sends and the
  // dump carries, as parameter changes in the map's order, then asks for
  // the device's dump and reports where it differs from what was sent.
  // False when cancelled or when there is nothing to send.
  bool sendSettingToDevice();
  // Every preset dump the memory page collected, into one archive.
  bool saveAllPresets();
  bool openSettingFile(const QString& path);
  bool saveSettingFile(const QString& path);
  bool saveAllPresetsFile(const QString& path);
  bool hasPresets() const;

 signals:
  // A setting is there to save (after the first dump or file).
  void settingAvailable(bool available);
  // The number of edits not sent changed.
  void unsentChanged(int count);

 private:
  void takeDump(std::span<const std::uint8_t> message);
  bool write(const QString& path, const std::vector<midi::Bytes>& dumps, const QString& what);

  MainWindow& form_;
  Dialogs dialogs_;
  std::function<void(const QString& text)> noteSink_;
  void reportDifferences(std::span<const std::uint8_t> message);
  void showReport(const QString& text);

  struct SentValue {
    protocol::ParamRef ref;
    int value;
  };

  midi::Bytes setting_;
  // Edits that reached no device, in the order made, one per address, with
  // the value the device has there when known.
  struct Unsent {
    protocol::ParamChangeRecord change;
    std::optional<protocol::ValueBytes> deviceValue;
  };
  std::vector<Unsent> unsent_;
  // Sets the controls of the unsent edits outside the dump back to what
  // the device has, and forgets the unsent edits.
  void dropUnsent();
  bool opening_ = false;  // a setting file is being loaded
  // What Send Setting to Device sent, until the device's dump comes back.
  std::vector<SentValue> sent_;
  bool checking_ = false;
};

}  // namespace app
