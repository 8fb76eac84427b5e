#pragma once
// The "Memory " page: collects the names of the device's presets with a
// paced request loop (one data request per tick of the window's 150 ms
// timer, the tick restarted after each reply), lists them, selects a preset
// on the device when its line is clicked or reached with the keyboard and
// asks for its data on a double click or "Load Preset ...". Also the hidden
// "Compare" page.
//
// Only full dumps long enough to hold the name count as preset replies, so
// meter values or edits made on the device neither stall the loop nor add
// lines; they are dispatched as usual. A reply that comes within a second
// after the last request still counts (the dump takes over 100 ms on the
// cable), so it is not loaded into the pages as the live setting.

#include <cstdint>
#include <span>
#include <vector>

#include <QColor>
#include <QList>
#include <QObject>
#include <QStringList>

#include "pages/page_context.h"
#include "state/event_timer.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace pages {

class MemoryPage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  // Requests per collection: presets 0 .. 65.
  static constexpr int kRequests = 66;
  // A preset reply holds the name, bytes 360..375.
  static constexpr std::size_t kPresetReplyLength = 376;

  MemoryPage(QWidget* page, PageContext& context);

  // The window's pacing timer; its ticks run requestNextPreset.
  void setTimer(state::EventTimer& timer1);

  // "Get Presets": starts (or restarts) a collection.
  void getPresetsClick();
  // One tick: the next request; the last one ends the collection.
  void requestNextPreset();
  // Whether an incoming SysEx is the answer to a preset request: a full
  // dump long enough to hold the name, during a collection or, with a
  // preset number other than 0, within a second after it for a preset not
  // yet listed.
  bool isPresetReply(std::span<const std::uint8_t> message) const;
  // Adds the reply's line, once per preset number; preset 0 adds none.
  void CollectPresetReply(std::span<const std::uint8_t> message);
  // A line clicked or reached with the keyboard: selects its preset on the
  // device.
  void presetLineClick();
  // A line double-clicked, or "Load Preset ...": asks for its data.
  void presetmemoryClick();

  bool collecting() const;
  int PresetRequestCount() const { return requestCount_; }
  // The whole dumps of the presets collected, in the order of their lines
  // (the initial data's line has none).
  const std::vector<std::vector<std::uint8_t>>& presetDumps() const { return presetDumps_; }
  // The preset number of list line `row` (0 outside the list).
  int presetNumber(int row) const;
  // The list line of preset `number`.
  static QString presetLine(int number, std::span<const std::uint8_t> name);

  state::PictureBox* backdrop;  // background
  QPushButton* getPresetsButton;
  QPushButton* loadPresetButton;
  QListWidget* presetmemory;
  // Runs for a second after a collection: late replies still belong to it.
  state::EventTimer* lateReplies;

 signals:
  // A collection started (true) or ended (false).
  void collectingChanged(bool collecting);
  // The lines of the list and their preset numbers: at the end of a
  // collection and when a late reply adds a line.
  void presetsCollected(const QStringList& lines, const QList<int>& numbers);

 private:
  void addLine(const QString& line, int number);
  void publish();

  PageContext& context_;
  state::EventTimer* presetTimer_ = nullptr;
  std::vector<int> PresetNumbers;  // one per line of presetmemory
  std::vector<std::vector<std::uint8_t>> presetDumps_;
  int requestCount_ = 0;
};

// The hidden "Compare" page: two comparison pictures, the memory to compare
// with; no behaviour beyond clearing the pictures.
class ComparePage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  ComparePage(QWidget* page, PageContext& context);

  // Fills both pictures black and sets their drawing colour to orange.
  void comparetoChange();
  // The preset lines to compare with.
  void setMemories(const QStringList& lines);

  state::PictureBox* newgeq;
  state::PictureBox* orggeq;
  QPushButton* comparemem;
  QComboBox* compareto;
  QColor penColor;  // the pictures' drawing colour
};

}  // namespace pages
