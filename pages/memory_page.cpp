/*
 * Collects the device's preset names with a paced request loop and lists them, one row per preset.
 * Each tick of the timer passed to setTimer runs requestNextPreset, which sends the next data
 * request and counts it; the 66th tick ends the collection, publishes the list and starts
 * lateReplies. While collecting, or while lateReplies runs, isPresetReply claims incoming dumps
 * and CollectPresetReply turns each new preset into a row. PresetNumbers stays parallel to the
 * list rows. ComparePage only clears its two pictures.
 */
#include "pages/memory_page.h"

#include <algorithm>
#include <functional>

#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "protocol/decoders.h"
#include "protocol/parameter_map.h"
#include "protocol/sysex.h"
#include "state/pictures.h"

namespace pages {
namespace {

const QColor kOrange(255, 144, 0);
// After the last request, lateReplies runs this long. Its handler only stops it, so isRunning()
// marks the window in which late replies still count.
constexpr int kLateReplyMs = 1000;
constexpr int kDevicePresets = 64;
// Tick c sends request c - 1, so the 66th tick sends request 65 and ends the collection.
constexpr int kLastRequest = MemoryPage::kRequests - 1;  // the tick that ends the collection asks for 65

QPushButton* addButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  return button;
}

// The preset list: a line reached with the keyboard (arrows, page keys,
// typing its start) is selected as a clicked one is.
class PresetList final : public QListWidget {
 public:
  PresetList(QWidget* parent, std::function<void()> selected) : QListWidget(parent), selected_(std::move(selected)) {}

 protected:
  // Rows are compared before and after the base handling, so only a key that really moves to a row
  // selects a preset.
  void keyPressEvent(QKeyEvent* event) override {
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && currentRow() >= 0) selected_();
  }

 private:
  std::function<void()> selected_;
};

}  // namespace

MemoryPage::MemoryPage(QWidget* page, PageContext& context) : context_(context) {
  backdrop = addPageBackground(page, "Image19");
  getPresetsButton = addButton(page, "Button4", "Get Presets", {16, 12, 150, 30});
  loadPresetButton = addButton(page, "Button5", "", {176, 12, 320, 30});
  presetmemory = new PresetList(page, [this] { presetLineClick(); });
  presetmemory->setObjectName("presetmemory");
  // A click or a keyboard move selects the line's preset on the device (the
  // memory module).
  context.bound(presetmemory, "memory.preset");
  presetmemory->setGeometry(16, 50, 760, 420);
  // Three columns of lines, in a fixed-pitch font so the names line up.
  presetmemory->setFlow(QListView::TopToBottom);
  presetmemory->setWrapping(true);
  presetmemory->setResizeMode(QListView::Adjust);
  presetmemory->setGridSize(QSize(250, 17));
  presetmemory->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QPalette palette = presetmemory->palette();
  palette.setColor(QPalette::Text, kOrange);
  presetmemory->setPalette(palette);

  lateReplies = new state::EventTimer("lateReplies", kLateReplyMs, this);
  // Nothing else happens when it fires; the stopped state alone closes the late-reply window.
  lateReplies->setHandler([this] { lateReplies->stop(); });

  connect(getPresetsButton, &QPushButton::clicked, this, [this] { getPresetsClick(); });
  connect(loadPresetButton, &QPushButton::clicked, this, [this] { presetmemoryClick(); });
  connect(presetmemory, &QListWidget::itemClicked, this, [this] { presetLineClick(); });
  connect(presetmemory, &QListWidget::itemDoubleClicked, this, [this] { presetmemoryClick(); });
}

void MemoryPage::setTimer(state::EventTimer& timer1) {
  // Without this call getPresetsClick starts no timer, and no request is ever sent.
  presetTimer_ = &timer1;
  timer1.setHandler([this] { requestNextPreset(); });
}

// The flag is set on the first tick, not on the click, so collecting() stays false until then.
bool MemoryPage::collecting() const { return context_.host.RemoteState().GatheringPresets != 0; }

int MemoryPage::presetNumber(int row) const {
  // Rows outside the list give 0, the initial data's number.
  if (row < 0 || row >= static_cast<int>(PresetNumbers.size())) return 0;
  return PresetNumbers[static_cast<std::size_t>(row)];
}

QString MemoryPage::presetLine(int number, std::span<const std::uint8_t> name) {
  // Padding lines the numbers up: 5 gives "   5 - " and 12 gives "  12 - ". Each name byte becomes
  // one character of that code.
  QString line = QString(number < 10 ? "   " : "  ") + QString::number(number) + " - ";
  for (std::uint8_t c : name) line += QChar(c);
  return line;
}

void MemoryPage::addLine(const QString& line, int number) {
  // This is the only place rows are added, which keeps PresetNumbers aligned with the list.
  presetmemory->addItem(line);
  PresetNumbers.push_back(number);
}

void MemoryPage::publish() {
  QStringList lines;
  for (int row = 0; row < presetmemory->count(); ++row) lines << presetmemory->item(row)->text();
  emit presetsCollected(lines, QList<int>(PresetNumbers.begin(), PresetNumbers.end()));
}

void MemoryPage::getPresetsClick() {
  requestCount_ = 0;
  presetmemory->clear();
  PresetNumbers.clear();
  presetDumps_.clear();
  lateReplies->stop();
  if (presetTimer_) presetTimer_->start();
  // The initial data's row is added by hand and has no dump, so presetDumps_[i] belongs to row i +
  // 1.
  addLine("   0 - Initial Data", 0);
  emit collectingChanged(true);
}

void MemoryPage::requestNextPreset() {
  EditorHost& host = context_.host;
  host.RemoteState().GatheringPresets = 1;
  // On the first tick c = 1: request 0 is sent and the button shows "63 presets left to go".
  const int c = ++requestCount_;
  getPresetsButton->setText(QString::number(kDevicePresets - c) + " presets left to go");
  host.SendToOutputs(protocol::dataRequestText(host.RemoteState().DeviceId, static_cast<std::uint8_t>(c - 1)));
  // Ticks 1 to 65 return here after sending.
  if (c - 1 < kLastRequest) return;
  if (presetTimer_) presetTimer_->stop();
  getPresetsButton->setText("Get Memories");
  host.RemoteState().GatheringPresets = 0;
  // Replies to the last requests may still arrive; this window lets them count.
  lateReplies->start();
  publish();
  emit collectingChanged(false);
}

bool MemoryPage::isPresetReply(std::span<const std::uint8_t> message) const {
  const auto reply = protocol::decodePresetReply(message);
  if (!reply) return false;
  // During a collection every decoded reply is claimed, even preset 0 or a repeat.
  // CollectPresetReply drops those, so they are not applied to the pages as the live setting.
  if (collecting()) return true;
  const int number = reply->number;
  // After the collection only a new, nonzero preset counts, and only while the window is open.
  return lateReplies->isRunning() && number != 0 &&
         std::find(PresetNumbers.begin(), PresetNumbers.end(), number) == PresetNumbers.end();
}

void MemoryPage::CollectPresetReply(std::span<const std::uint8_t> message) {
  const auto reply = protocol::decodePresetReply(message);
  if (!reply) return;
  const int number = reply->number;
  // Preset 0 has its line already; a preset answers once.
  if (number == 0 || std::find(PresetNumbers.begin(), PresetNumbers.end(), number) != PresetNumbers.end()) return;
  addLine(presetLine(number, reply->name), number);
  presetDumps_.emplace_back(message.begin(), message.end());
  // A late reply: the selectors already hold the list.
  if (!collecting()) publish();
}

void MemoryPage::presetLineClick() {
  const int row = presetmemory->currentRow();
  if (row < 0) return;
  // A doubled ampersand shows as one.
  loadPresetButton->setText("Load Preset " + presetmemory->item(row)->text().replace("&", "&&"));
  // Selects the preset on the device through the memory.preset parameter, using the current side.
  context_.host.send(*context_.registry.parameterOf(presetmemory), presetNumber(row), context_.host.side());
}

void MemoryPage::presetmemoryClick() {
  const int row = presetmemory->currentRow();
  if (row < 0) return;
  // The answer is the preset's setting for the pages, not a late list line.
  lateReplies->stop();
  EditorHost& host = context_.host;
  host.SendToOutputs(
      protocol::dataRequestText(host.RemoteState().DeviceId, static_cast<std::uint8_t>(presetNumber(row))));
}

// ---------------------------------------------------------------- Compare

ComparePage::ComparePage(QWidget* page, PageContext&) {
  auto addPicture = [page](const char* name, QRect geometry) {
    auto* image = new state::PictureBox(page);
    image->setObjectName(name);
    image->setGeometry(geometry);
    return image;
  };
  newgeq = addPicture("newgeq", {16, 60, 200, 70});
  orggeq = addPicture("orggeq", {16, 150, 200, 70});
  comparemem = addButton(page, "comparemem", "Compare Memory", {16, 16, 150, 30});
  compareto = new QComboBox(page);
  compareto->setObjectName("compareto");
  compareto->setGeometry(176, 16, 250, 26);
  connect(comparemem, &QPushButton::clicked, this, [this] { comparetoChange(); });
  connect(compareto, &QComboBox::activated, this, [this] { comparetoChange(); });
}

void ComparePage::comparetoChange() {
  for (state::PictureBox* image : {newgeq, orggeq}) {
    QPixmap picture = state::hiDpiPixmap(image->size(), image->devicePixelRatioF());
    QPainter p(&picture);
    // The whole picture is filled black, clearing anything drawn before.
    p.fillRect(QRect(0, 0, 220, 80), Qt::black);
    p.end();
    image->setPicture(picture);
  }
  penColor = QColor(255, 144, 0);
}

void ComparePage::setMemories(const QStringList& lines) {
  // Replaces the earlier lines instead of appending to them.
  compareto->clear();
  compareto->addItems(lines);
}

}  // namespace pages
