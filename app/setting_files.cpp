/*
 * Keeps the current setting, a copy of the device's full dump, and its file commands (open, save,
 * save all presets, send to the device). Every full dump received or opened replaces the setting
 * through takeDump, and sent, device-made and band edits are written into it in place, so Save
 * Setting writes what the controls show. Edits not yet sent are listed in unsent_, one per
 * address, with the device's value from before the first edit. After sendSettingToDevice,
 * checking_ is set so that the next full dump taken is compared with what was sent and the
 * differences are reported once. Dialogs go through dialogs_ and noteSink_, so tests can replace
 * them.
 */
#include "app/setting_files.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSaveFile>

#include "app/device_follower.h"
#include "app/main_window.h"
#include "app/undo_history.h"
#include "pages/geq_page.h"
#include "pages/memory_page.h"
#include "protocol/decoders.h"
#include "protocol/syx_file.h"

namespace app {
namespace {

const char* const kFilter = "SysEx files (*.syx);;All files (*)";

// Reads one parameter's value out of a dump. It gives nullopt when the parameter has no dump
// offset, or when its bytes would not end before the dump's last byte.
std::optional<int> valueAt(std::span<const std::uint8_t> dump, const protocol::ParamRef& ref) {
  const auto where = ref.dumpOffset();
  if (!where) return std::nullopt;
  const auto first = static_cast<std::size_t>(*where);
  if (first + ref.entry->length() >= dump.size()) return std::nullopt;
  return protocol::decode(*ref.entry, dump.subspan(first, ref.entry->length()), protocol::Source::Dump);
}

// Whether an edit's parameter is one the device's dump does not carry.
bool outsideTheDump(const protocol::ParamChangeRecord& change) {
  // An address the parameter map does not know counts as inside the dump.
  const auto ref = protocol::findParameter(change.module, change.offset);
  return ref && !ref->dumpOffset();
}

}  // namespace

SettingFiles::SettingFiles(MainWindow& form) : QObject(&form), form_(form) {
  // Each dialog hook returns an empty string or -1 when cancelled; every caller treats that as
  // doing nothing.
  dialogs_.openFileName = [this] {
    return QFileDialog::getOpenFileName(&form_, "Open Setting", QString(), kFilter);
  };
  dialogs_.saveFileName = [this](const QString& caption) {
    QString name = QFileDialog::getSaveFileName(&form_, caption, QString(), kFilter);
    // Only a name with no suffix gets ".syx" added. "a.txt" is kept as it is.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += ".syx";
    return name;
  };
  dialogs_.chooseDump = [this](const QStringList& items) {
    bool ok = false;
    const QString item = QInputDialog::getItem(&form_, "Open Setting", "The file holds several settings; load:",
                                               items, 0, false, &ok);
    // The list holds the index of the chosen text. A cancel gives -1, which openSettingFile turns
    // into false without an error.
    return ok ? static_cast<int>(items.indexOf(item)) : -1;
  };
  noteSink_ = [this](const QString& text) { QMessageBox::information(&form_, "Open Setting", text); };
  // Every full dump, from the device or a file, becomes the current setting.
  connect(&form_.incoming(), &pages::IncomingRecords::fullDump, this,
          [this](const protocol::FullDump&, std::span<const std::uint8_t> message) { takeDump(message); });
  // The device's own edits are part of the setting, as the controls show them.
  connect(&form_.incoming(), &pages::IncomingRecords::paramChange, this, &SettingFiles::followDevice);
  connect(&form_.receiver(), &Receiver::bandFromDevice, this, [this](std::uint8_t offset, int value) {
    // Band values from the receiver are clamped to 0..60 before being written at module 0. They
    // are ignored while no setting exists yet.
    const auto v = static_cast<std::uint8_t>(std::clamp(value, 0, 60));
    if (!setting_.empty()) protocol::applyChangeToDump(setting_, 0, offset, v, 0);
  });
}

void SettingFiles::takeDump(std::span<const std::uint8_t> message) {
  // checking_ is set only by a completed send, so this compares just the first dump that follows a
  // send.
  if (checking_) reportDifferences(message);
  const bool had = hasSetting();
  setting_.assign(message.begin(), message.end());
  // A setting file, or a dump the device sends, replaces the setting whole,
  // edits not sent included: the pages now show the dump, and the controls
  // of the parameters it does not carry show what the device has.
  dropUnsent();
  // Emits settingAvailable only on the first dump, not on each later replacement.
  if (!had) emit settingAvailable(true);
}

void SettingFiles::dropUnsent() {
  if (unsent_.empty()) return;
  // unsent_ is emptied before the loop, so showDeviceValue sees no pending edits while the
  // controls are put back.
  const std::vector<Unsent> dropped = std::exchange(unsent_, {});
  for (const Unsent& u : dropped) {
    // Edits inside the dump are left alone, because the new dump already sets their controls.
    // Edits outside it return to the device's value, if that value was known.
    if (outsideTheDump(u.change) && u.deviceValue) {
      form_.undoHistory().showDeviceValue(u.change.module, u.change.offset, *u.deviceValue);
    }
  }
  emit unsentChanged(0);
}

void SettingFiles::noteUnsent(const protocol::ParamChangeRecord& change,
                              std::optional<protocol::ValueBytes> deviceValue) {
  const auto same = std::find_if(unsent_.begin(), unsent_.end(), [&](const Unsent& u) {
    return u.change.module == change.module && u.change.offset == change.offset;
  });
  // An address edited again keeps what the device had before the first edit.
  if (same != unsent_.end()) {
    deviceValue = same->deviceValue;
    // The earlier entry is removed, so the address moves to the end of the list and unsent()
    // counts it once.
    unsent_.erase(same);
  }
  unsent_.push_back({change, deviceValue});
  emit unsentChanged(unsent());
}

void SettingFiles::noteSent(const protocol::ParamChangeRecord& change) {
  if (setting_.empty()) return;
  // value2 is written only for two-byte changes. A one-byte change passes 0.
  protocol::applyChangeToDump(setting_, change.module, change.offset, change.value,
                              change.length == 2 ? change.value2 : 0);
}

void SettingFiles::followDevice(const protocol::ParamChangeMessage& change) {
  if (setting_.empty()) return;
  const auto value = protocol::resolve(change);
  if (!value) return;
  switch (value->ref.entry->received) {
    case protocol::Received::Ignored:
      return;  // the editor does not take it: neither do its screen nor its setting
    case protocol::Received::GeqBand:
    case protocol::Received::GeqGain:
      // Mirrors the GEQ page: with its SysEx receive box unchecked the page ignores GEQ edits from
      // the device, so the setting ignores them too.
      if (!form_.geqPage().sysExReceive->isChecked()) return;
      break;
    default:
      break;
  }
  protocol::applyChangeToDump(setting_, change.module, change.offset, change.v, change.u);
}

bool SettingFiles::openSetting() {
  const QString path = dialogs_.openFileName ? dialogs_.openFileName() : QString();
  return !path.isEmpty() && openSettingFile(path);
}

bool SettingFiles::saveSetting() {
  if (!hasSetting()) return false;
  const QString path = dialogs_.saveFileName ? dialogs_.saveFileName("Save Setting") : QString();
  return !path.isEmpty() && saveSettingFile(path);
}

bool SettingFiles::sendSettingToDevice() {
  if (!hasSetting()) return false;
  std::vector<SentValue> values;
  for (const protocol::ParamEntry& e : protocol::parameterMap()) {
    // Only parameters the editor sends and the dump carries are taken, one value per index
    // (count). Values that valueAt cannot read are skipped.
    if (!e.sent || e.dump < 0) continue;
    for (int i = 0; i < e.count; ++i) {
      const protocol::ParamRef ref{&e, i};
      if (const auto v = valueAt(setting_, ref)) values.push_back({ref, *v});
    }
  }
  // The edits not sent of parameters the dump does not carry go too.
  std::vector<protocol::ParamChangeRecord> outside;
  for (const Unsent& u : unsent_) {
    if (outsideTheDump(u.change)) outside.push_back(u.change);
  }
  // With no readable value nothing is sent, even when unsent edits outside the dump are waiting.
  if (values.empty()) return false;
  const int total = static_cast<int>(values.size() + outside.size());
  std::unique_ptr<QProgressDialog> dialog;
  // A test's progress hook replaces the dialog. It returns false to cancel.
  if (!dialogs_.progress) {
    dialog = std::make_unique<QProgressDialog>("Sending the setting to the device…", "Cancel", 0, total, &form_);
    dialog->setWindowTitle("Send Setting to Device");
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
  }
  auto proceed = [&](int done) {
    if (dialogs_.progress) return dialogs_.progress(done, total);
    dialog->setValue(done);
    return !dialog->wasCanceled();
  };
  checking_ = false;
  int reached = 0;
  for (int k = 0; k < total; ++k) {
    // Cancelling returns false with the first k changes already sent. checking_ stays false, so no
    // report follows.
    if (!proceed(k)) return false;
    protocol::ParamChangeRecord change;
    if (k < static_cast<int>(values.size())) {
      const SentValue& s = values[static_cast<std::size_t>(k)];
      const protocol::ValueBytes bytes = protocol::encode(*s.ref.entry, s.value);
      change = {.module = s.ref.module(),
                .offset = s.ref.offset(),
                .length = bytes.length,
                .value = bytes.first(),
                .value2 = bytes.length == 2 ? bytes.second() : std::uint8_t{0}};
    } else {
      // Outside edits follow the dump values. For example, with 300 values and 2 outside edits,
      // total is 302, k=300 sends outside[0] and k=301 sends outside[1].
      change = outside[static_cast<std::size_t>(k) - values.size()];
    }
    // The side byte as the editor's own edits carry it now.
    change.side = form_.side();
    // reached counts only the changes that sendToChecked reports as reaching at least one output.
    reached += form_.outgoing().sendToChecked(protocol::paramChangeText(form_.RemoteState().DeviceId, change)) > 0;
  }
  proceed(total);
  // The whole setting went out: the edits not sent before are on the device now.
  if (reached == total && !unsent_.empty()) {
    unsent_.clear();
    emit unsentChanged(0);
  }
  sent_ = std::move(values);
  checking_ = true;
  // checking_ and sent_ are set first, because cloneClick may bring the device's dump, and
  // takeDump then passes it to reportDifferences.
  form_.cloneClick();
  return true;
}

void SettingFiles::reportDifferences(std::span<const std::uint8_t> message) {
  // Cleared at once, so later dumps replace the setting without a report.
  checking_ = false;
  QStringList lines;
  for (const SentValue& s : sent_) {
    const auto now = valueAt(message, s.ref);
    if (now && *now == s.value) continue;
    QString name = QString::fromLatin1(s.ref.entry->key.data(), static_cast<qsizetype>(s.ref.entry->key.size()));
    // A parameter with several entries is named with a 1-based index, so index 2 reads as "key 3:
    // sent …".
    if (s.ref.entry->count > 1) name += QString(" %1").arg(s.ref.index + 1);
    lines << QString("%1: sent %2, the device has %3")
                 .arg(name)
                 .arg(s.value)
                 .arg(now ? QString::number(*now) : QString("nothing"));
  }
  sent_.clear();
  showReport(lines.isEmpty() ? QString("The device took every parameter of the setting.")
                             : QString("The device's setting differs from what was sent in %1 parameter(s):\n")
                                       .arg(lines.size()) +
                                   lines.join('\n'));
}

void SettingFiles::showReport(const QString& text) {
  if (dialogs_.report) {
    dialogs_.report(text);
    return;
  }
  QMessageBox::information(&form_, "Send Setting to Device", text);
}

bool SettingFiles::hasPresets() const {
  // Saving is offered only once preset dumps are held and the memory page is not still collecting
  // them.
  return !form_.memoryPage().presetDumps().empty() && !form_.memoryPage().collecting();
}

bool SettingFiles::saveAllPresets() {
  if (!hasPresets()) return false;
  const QString path = dialogs_.saveFileName ? dialogs_.saveFileName("Save All Presets") : QString();
  return !path.isEmpty() && saveAllPresetsFile(path);
}

bool SettingFiles::saveAllPresetsFile(const QString& path) {
  if (!hasPresets()) return false;
  return write(path, form_.memoryPage().presetDumps(), "The presets were");
}

bool SettingFiles::openSettingFile(const QString& path) {
  auto refuse = [&](const QString& problem) {
    form_.showError("The setting file " + QFileInfo(path).fileName() + " was not loaded: " + problem);
    return false;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  // Reads one byte more than allowed, so a larger file is seen as such
  // without reading all of it.
  const QByteArray data = file.read(static_cast<qint64>(protocol::kMaxSettingFileSize) + 1);
  if (file.error() != QFileDevice::NoError) return refuse(file.errorString());
  const protocol::SettingFile read = protocol::readSettingFile(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                    static_cast<std::size_t>(data.size())));
  if (!read.ok()) return refuse(QString::fromStdString(read.error));

  std::size_t chosen = 0;
  if (read.dumps.size() > 1) {
    QStringList items;
    for (std::size_t i = 0; i < read.dumps.size(); ++i) {
      const auto dump = protocol::decodeFullDump(read.dumps[i]);
      const QString name = dump && dump->presetName ? DeviceFollower::presetNameText(*dump->presetName).trimmed()
                                                    : QString();
      items << QString("%1: %2").arg(i + 1).arg(name);
    }
    const int choice = dialogs_.chooseDump ? dialogs_.chooseDump(items) : -1;
    // A cancelled or out-of-range choice returns false without an error message.
    if (choice < 0 || choice >= items.size()) return false;
    chosen = static_cast<std::size_t>(choice);
  }
  const midi::Bytes& message = read.dumps[chosen];
  const auto dump = protocol::decodeFullDump(message);
  // Only the chosen dump is decoded again and checked here. The others were decoded just to name
  // them, and a failure there leaves the name empty.
  if (!dump) return refuse("the dump cannot be read.");
  // Loaded as a received dump is: under the receive guards, so the
  // handlers the dump runs send nothing to the device.
  form_.Sysexin().start();
  form_.CCin().start();
  opening_ = true;
  struct Opened {
    bool& opening;
    // opening_ is reset on every return from here on, by this object's destructor.
    ~Opened() { opening = false; }
  } opened{opening_};
  // Goes through the same signal as a device dump, so takeDump replaces the setting and drops
  // unsent edits.
  emit form_.incoming().fullDump(*dump, message);
  // Longer dumps are kept whole in setting_. For example, a dump 10 bytes over kDumpLength is
  // loaded, the user is told of the 10 extra bytes, and they are saved again unchanged.
  if (message.size() > static_cast<std::size_t>(protocol::kDumpLength) && noteSink_) {
    noteSink_(QString("The setting file %1 was loaded, but its dump holds %2 bytes, %3 more than a whole "
                          "setting; the editor does not read them, and Save Setting writes them back as they are.")
                      .arg(QFileInfo(path).fileName())
                      .arg(message.size())
                      .arg(message.size() - static_cast<std::size_t>(protocol::kDumpLength)));
  }
  return true;
}

bool SettingFiles::saveSettingFile(const QString& path) {
  if (!hasSetting()) return false;
  return write(path, {setting_}, "The setting was");
}

bool SettingFiles::write(const QString& path, const std::vector<midi::Bytes>& dumps, const QString& what) {
  // Written to a temporary file and renamed over the old one only when
  // whole, so a failed write leaves any earlier file as it was.
  QSaveFile file(path);
  const midi::Bytes bytes = protocol::writeSettingFile(dumps);
  // Each step runs only if the one before it succeeded. A short write or a failed commit leaves
  // errorString for the message.
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
                           static_cast<qint64>(bytes.size()) &&
                       file.commit();
  if (!written) {
    form_.showError(what + " not saved to " + QFileInfo(path).fileName() + ": " + file.errorString());
    return false;
  }
  return true;
}

}  // namespace app
