/*
 * Brings REW filter text into the parametric EQ and writes the shown side's bands back out.
 * FilterFiles reads the file, refusing open or read errors, oversize files and parse failures
 * through the window's error display. It then hands the parsed import to FilterImportDialog and
 * switches to the PEQ page once that dialog has applied. The dialog fills a table, a curve view
 * and a line list from the import. On Apply it writes the first appliedCount filters into the
 * window's band tables, sends each band field and refreshes the PEQ rows. Export writes the shown
 * side with the system decimal separator through QSaveFile.
 */
#include "app/filter_import_dialog.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "pages/control_registry.h"
#include "pages/io_page.h"
#include "pages/peq_page.h"
#include "state/number_format.h"
#include "state/tables/value_tables.h"

namespace app {
namespace {

// A std::string_view need not end in a null, so the size is passed explicitly.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A value with its sign, "+0.1" or "-0.3"; no sign where it rounds to 0.
QString signedText(double v, int decimals) {
  const QString t = state::fixedText(v, decimals);
  // The sign follows the value rounded at the shown precision: 0.04 at one decimal scales to 0.4
  // and rounds to 0, so no plus. 0.26 rounds to 3 and gets "+". Negative values keep the minus of
  // the text.
  const double rounded = std::round(v * std::pow(10.0, decimals));
  return rounded > 0 ? "+" + t : t;
}

// One decimal below 1 kHz and none above: 199.5 Hz but 2000 Hz.
QString hz(double v) { return state::fixedText(v, v < 1000.0 ? 1 : 0) + " Hz"; }
QString db(double v) { return signedText(v, 1) + " dB"; }
QString octaves(double v) { return state::fixedText(v, 2) + " oct"; }

// Cuts show no gain. Bells show Q with its octaves, or octaves alone when no Q was given. Other
// types show Q only when the file gave one.
QString requestedText(const state::RewMappedFilter& f) {
  // A shelf given by its corner shows both: "corner 100.0 Hz = centre 199.5 Hz".
  QString t = f.cornerHz ? "corner " + hz(*f.cornerHz) + " = centre " + hz(f.requested.freqHz) : hz(f.requested.freqHz);
  if (!f.isCut()) t += ", " + db(f.requested.gainDb);
  if (f.isBell()) {
    if (f.requestedQ) t += ", Q " + state::fixedText(*f.requestedQ, 2) + " (" + octaves(f.requested.octaves) + ")";
    else t += ", " + octaves(f.requested.octaves);
  } else if (f.requestedQ) {
    t += ", Q " + state::fixedText(*f.requestedQ, 2);
  }
  return t;
}

QString deviceText(const state::RewMappedFilter& f) {
  QString t = hz(f.achieved.freqHz);
  if (!f.isCut()) t += ", " + db(f.achieved.gainDb);
  // The device bandwidth is shown with its own label from the table at BwIndex. Bells add the
  // octaves that label gives.
  const QString label = text(state::BandwidthLabels[f.band.BwIndex]);
  t += ", " + (f.isBell() ? label + " oct (" + octaves(f.achieved.octaves) + ")" : label);
  return t;
}

QString errorText(const state::RewMappedFilter& f) {
  // Every error carries an explicit sign. Gain appears only for non-cuts and bandwidth only for
  // bells, matching the Requested and On the device columns.
  QString t = signedText(f.frequencyErrorHz(), 1) + " Hz";
  if (!f.isCut()) t += ", " + signedText(f.gainErrorDb(), 1) + " dB";
  if (f.isBell()) t += ", " + signedText(f.bandwidthErrorOctaves(), 2) + " oct";
  return t;
}

}  // namespace

// ---------------------------------------------------------------- curves

FilterCurveView::FilterCurveView(QWidget* parent) : QWidget(parent) {
  setObjectName("filterCurves");
  setMinimumSize(600, 180);
}

void FilterCurveView::setCurves(const state::ResponseCurve& requested, const state::ResponseCurve& achieved) {
  requested_ = requested;
  achieved_ = achieved;
  // update() schedules a repaint instead of painting at once.
  update();
}

void FilterCurveView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  // The dB range: +-15 dB, wider in steps of 5 dB when a curve needs it
  // (up to +-30 dB; deeper cuts leave the picture at the bottom).
  float peak = 0.0f;
  // Each value is capped at 30 before taking the peak, so the range never exceeds 30 dB.
  for (const auto* curve : {&requested_, &achieved_})
    for (float v : *curve) peak = std::max(peak, std::min(std::abs(v), 30.0f));
  // A peak of 17.3 gives ceil(3.46) = 4 steps, so 20 dB. A peak of 8 gives 10, which the 15 dB
  // floor raises to 15.
  const double range = std::max(15.0, std::ceil(peak / 5.0) * 5.0);
  // Margins: 40 px at the left for the dB captions, 8 px at the top, 20 px at the bottom for the
  // frequency captions.
  const double left = 40.0, top = 8.0, w = width() - left - 8.0, h = height() - top - 20.0;
  // Linear in the frequency index: index 0 at the left edge, kFreqIndexMax at the right.
  auto x = [&](double index) { return left + w * index / state::kFreqIndexMax; };
  // +range maps to the top and -range to the bottom. Values beyond are clamped, so deeper cuts run
  // along the bottom edge. With range 15, 0 dB sits halfway down.
  auto y = [&](double dB) { return top + h * (range - std::clamp(dB, -range, range)) / (2.0 * range); };

  p.setPen(QColor(192, 192, 192));
  p.setFont(QFont(font().family(), 7));
  // A grid line every 5 dB from -range to +range, with the 0 dB line in red.
  for (int d = -static_cast<int>(range); d <= range; d += 5) {
    p.setPen(d == 0 ? QColor(Qt::red) : QColor(192, 192, 192));
    p.drawLine(QPointF(left, y(d)), QPointF(left + w, y(d)));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, y(d) - 7, left - 4, 14), Qt::AlignRight | Qt::AlignVCenter, QString::number(d) + " dB");
  }
  // Decades and their captions: 20, 200, 2k, 20k Hz at indexes 0, 200, 400, 600.
  const char* const captions[] = {"20 Hz", "200 Hz", "2 kHz", "20 kHz"};
  for (int k = 0; k < 4; ++k) {
    p.setPen(QColor(192, 192, 192));
    p.drawLine(QPointF(x(200 * k), top), QPointF(x(200 * k), top + h));
    p.setPen(Qt::black);
    // The last caption ends 6 px past the last grid line and is right-aligned, so it stays inside
    // the widget instead of being centred over the edge.
    const QRectF where = k == 3 ? QRectF(x(600) - 60, top + h + 2, 60 + 6, 16) : QRectF(x(200 * k) - 30, top + h + 2, 60, 16);
    p.drawText(where, k == 3 ? Qt::AlignRight : Qt::AlignCenter, captions[k]);
  }
  auto draw = [&](const state::ResponseCurve& curve, QPen pen) {
    QPainterPath path;
    // One point per frequency index, joined into a single path.
    for (int i = 0; i < state::kResponsePoints; ++i) {
      const QPointF pt(x(i), y(curve[static_cast<std::size_t>(i)]));
      if (i == 0) path.moveTo(pt);
      else path.lineTo(pt);
    }
    p.setPen(pen);
    p.drawPath(path);
  };
  // The requested curve is drawn first, so the achieved curve lies over it where they meet.
  draw(requested_, QPen(QColor(0, 0, 200), 1.5, Qt::DashLine));
  draw(achieved_, QPen(QColor(0, 140, 0), 2.0));
  p.setPen(Qt::black);
  p.drawText(QRectF(left + 8, top + 2, w - 16, 16), Qt::AlignRight,
             "dashed blue: requested    green: as the device will do it");
}

// ---------------------------------------------------------------- dialog

FilterImportDialog::FilterImportDialog(MainWindow& form, state::RewImport import, const QString& fileName,
                                       QWidget* parent)
    : QDialog(parent), form_(form), import_(std::move(import)) {
  setObjectName("FilterImportDialog");
  setWindowTitle("Import Filters");
  auto* layout = new QVBoxLayout(this);

  // The I/O page's clock source picks the sample rate the curves are computed at.
  sampleRate_ = state::sampleRateOfClockSource(form_.ioPage().clksource->ItemIndex());
  // The total counts both the filters that go to a side and those beyond ten.
  const int total = static_cast<int>(import_.filters.size() + import_.beyondTen.size());
  QString headline =
      QString("%1: %2 filter(s) the device can do, %3 applied to a side; %4 line(s) skipped, %5 not understood.")
          .arg(QFileInfo(fileName).fileName())
          .arg(total)
          .arg(appliedCount())
          .arg(import_.skipped.size())
          .arg(import_.notUnderstood.size());
  if (!import_.beyondTen.empty())
    headline += " With more than ten, the ten with the largest effect over 20 Hz - 20 kHz are applied.";
  if (import_.preampDb) headline += QString(" Preamp in the file: %1 dB.").arg(state::fixedText(*import_.preampDb, 1));
  if (!import_.headroomWarning.empty()) headline += " Warning: " + text(import_.headroomWarning) + ".";
  auto* heading = new QLabel(headline, this);
  heading->setObjectName("importHeading");
  heading->setWordWrap(true);
  layout->addWidget(heading);

  table = new QTableWidget(this);
  table->setObjectName("filterTable");
  fillTable();
  layout->addWidget(table, 2);

  curves = new FilterCurveView(this);
  layout->addWidget(curves, 2);
  showCurves();

  lines = new QPlainTextEdit(this);
  lines->setObjectName("filterLines");
  lines->setReadOnly(true);
  lines->setMaximumHeight(90);
  fillLines();
  layout->addWidget(lines);

  auto* choices = new QHBoxLayout;
  choices->addWidget(new QLabel("Apply to:", this));
  sideChoice = new QComboBox(this);
  sideChoice->setObjectName("sideChoice");
  sideChoice->addItems({"Left", "Right", "Both"});
  // As an edit on the PEQ page would go: both sides in Stereo, else the one shown.
  const state::ChannelMode& mode = form_.channelMode();
  sideChoice->setCurrentIndex(mode.stereo() ? Both : (mode.shownSide() == state::ChannelMode::Right ? Right : Left));
  choices->addWidget(sideChoice);
  // The caption names the first band left over: with 6 applied it reads "Set bands 7..10 Off". It
  // is hidden when all ten bands are filled.
  othersOffBox = new QCheckBox(QString("Set bands %1..10 Off").arg(appliedCount() + 1), this);
  othersOffBox->setObjectName("othersOff");
  othersOffBox->setChecked(true);
  othersOffBox->setVisible(appliedCount() < kMaxBands);
  choices->addWidget(othersOffBox);
  choices->addStretch();
  layout->addLayout(choices);

  status = new QLabel(this);
  status->setObjectName("importStatus");
  layout->addWidget(status);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
  // The dialog closes only when apply succeeds; on refusal it stays open with the reason in the
  // status line.
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
    if (apply()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(860, 640);
}

int FilterImportDialog::appliedCount() const {
  return std::min(static_cast<int>(import_.filters.size()), static_cast<int>(kMaxBands));
}

// The index casts straight to Sides, which relies on the items being added in the order Left,
// Right, Both.
FilterImportDialog::Sides FilterImportDialog::sides() const { return static_cast<Sides>(sideChoice->currentIndex()); }
void FilterImportDialog::setSides(Sides sides) { sideChoice->setCurrentIndex(sides); }
bool FilterImportDialog::othersOff() const { return othersOffBox->isChecked(); }
void FilterImportDialog::setOthersOff(bool off) { othersOffBox->setChecked(off); }

void FilterImportDialog::fillTable() {
  const QStringList headers = {"Filter", "Type", "Requested", "On the device", "Error", "Note"};
  table->setColumnCount(static_cast<int>(headers.size()));
  table->setHorizontalHeaderLabels(headers);
  const int applied = appliedCount();
  table->setRowCount(static_cast<int>(import_.filters.size() + import_.beyondTen.size()));
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->setVisible(false);
  for (int r = 0; r < table->rowCount(); ++r) {
    // Applied filters come first, then beyondTen. With 10 applied and 3 beyond, rows 10 to 12 read
    // beyondTen 0 to 2.
    const bool isApplied = r < applied;
    const state::RewMappedFilter& f =
        isApplied ? import_.filters[static_cast<std::size_t>(r)] : import_.beyondTen[static_cast<std::size_t>(r - applied)];
    const QStringList cells = {
        QString::number(f.number),
        text(f.type),
        requestedText(f),
        isApplied ? QString("Band %1: ").arg(r + 1) + deviceText(f)
                  : QString("not applied: more than ten filters, effect %1 dB x oct").arg(state::fixedText(f.effectArea, 1)),
        isApplied ? errorText(f) : QString(),
        text(f.note),
    };
    // The table takes ownership of each item.
    for (int c = 0; c < cells.size(); ++c) table->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  table->resizeColumnsToContents();
}

void FilterImportDialog::fillLines() {
  QStringList out;
  for (const state::RewLine& l : import_.skipped)
    out << QString("Line %1 skipped (%2): %3").arg(l.line).arg(text(l.reason), text(l.text).trimmed());
  for (const state::RewLine& l : import_.notUnderstood)
    out << QString("Line %1 not understood (%2): %3").arg(l.line).arg(text(l.reason), text(l.text).trimmed());
  // An empty list is replaced by a line saying every filter line was read.
  lines->setPlainText(out.isEmpty() ? QString("Every filter line was read.") : out.join('\n'));
}

void FilterImportDialog::showCurves() {
  std::vector<state::FilterSpec> requested;
  state::PeqSide achieved;
  // The achieved side starts as a default PeqSide and only bands 1..appliedCount are set. The
  // green curve therefore shows the imported bands alone, not what is already on the device.
  for (int n = 1; n <= appliedCount(); ++n) {
    const state::RewMappedFilter& f = import_.filters[static_cast<std::size_t>(n - 1)];
    requested.push_back(f.requested);
    *achieved.band(n) = f.band;
  }
  curves->setCurves(state::filtersResponse(requested, sampleRate_), state::sideResponse(achieved, sampleRate_));
}

bool FilterImportDialog::apply() {
  // The window holds sending back just after the device sent something, or
  // while it loads a setting: sending now would lose bands.
  if (form_.Sysexin().isRunning() || form_.RemoteState().SuppressSend) {
    status->setText("Nothing was sent: the device is sending right now. Apply again in a moment.");
    return false;
  }
  // Field names per side, in send order. Row 0 is left and row 1 is right.
  static const char* const kFields[2][4] = {
      {"peq.left.type", "peq.left.frequency", "peq.left.gain", "peq.left.bandwidth"},
      {"peq.right.type", "peq.right.frequency", "peq.right.gain", "peq.right.bandwidth"}};
  const Sides chosen = sides();
  const int count = appliedCount();
  state::BandTables& tables = form_.bandTables();
  for (const state::Side side : {state::Side::Left, state::Side::Right}) {
    // With Left or Right chosen, the side loop runs only where the underlying values match. Both
    // runs it for each side.
    if (chosen != Both && static_cast<int>(side) != static_cast<int>(chosen)) continue;
    const auto& names = kFields[side == state::Side::Left ? 0 : 1];
    auto send = [&](int field, int n, int value) {
      // Registry entries count bands from 0, hence n - 1.
      form_.send(protocol::ParamRef{&pages::ControlRegistry::entry(names[field]), n - 1}, value, form_.side());
    };
    for (int n = 1; n <= kMaxBands; ++n) {
      state::PeqBand& band = *tables.side(side).band(n);
      if (n <= count) {
        // In the order of a release on the PEQ field: type, frequency, gain, bandwidth.
        band = import_.filters[static_cast<std::size_t>(n - 1)].band;
        // The copied band is refreshed before its values are read for sending.
        state::refreshDerived(band);
        send(0, n, band.BandType);
        send(1, n, band.frequencyIndex());
        send(2, n, band.GainIndex);
        send(3, n, band.BwIndex);
      } else if (othersOff()) {
        // Only the type goes to Off and is sent; the band's other fields stay as they were.
        band.BandType = 0;
        send(0, n, 0);
      }
    }
  }
  // All ten rows are refreshed, since bands after the imported ones may have been switched off.
  for (int n = 1; n <= kMaxBands; ++n) form_.peqPage().updaterow(n);
  applied_ = true;
  status->setText("Applied.");
  return true;
}

// ---------------------------------------------------------------- files

FilterFiles::FilterFiles(MainWindow& form) : QObject(&form), form_(form) {
  const QString filter = "REW filter settings (*.txt);;All files (*)";
  dialogs_.openFileName = [this, filter] {
    return QFileDialog::getOpenFileName(&form_, "Import Filters", QString(), filter);
  };
  dialogs_.saveFileName = [this, filter](const QString& suggested) {
    QString name = QFileDialog::getSaveFileName(&form_, "Export Filters", suggested, filter);
    // A name without an extension gets ".txt": "room" becomes "room.txt", while "room.frd" keeps
    // its suffix.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += ".txt";
    return name;
  };
}

bool FilterFiles::importFilters() {
  // Without an open-file hook, nothing is asked and nothing is imported.
  const QString path = dialogs_.openFileName ? dialogs_.openFileName() : QString();
  return !path.isEmpty() && importFile(path);
}

bool FilterFiles::importFile(const QString& path) {
  auto refuse = [&](const QString& problem) {
    form_.showError("The filter file " + QFileInfo(path).fileName() + " was not imported: " + problem);
    return false;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  // One byte past the limit is read, so a file of exactly 1 MB passes and a larger one is caught
  // without reading it all.
  const QByteArray data = file.read(kMaxFileSize + 1);
  if (file.error() != QFileDevice::NoError) return refuse(file.errorString());
  if (data.size() > kMaxFileSize) return refuse("it is larger than 1 MB.");
  state::RewImport read = state::readRewFilters(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
  if (!read.ok()) return refuse(QString::fromStdString(read.error));

  FilterImportDialog dialog(form_, std::move(read), path, &form_);
  // The review hook replaces the modal exec, so the dialog can be driven without an event loop of
  // its own.
  if (dialogs_.review) dialogs_.review(dialog);
  else dialog.exec();
  // The PEQ page is brought forward only when bands were applied.
  if (dialog.applied()) form_.pageTabs->setCurrentIndex(kPagePeq);
  return dialog.applied();
}

bool FilterFiles::canExport() const {
  // Only the shown side counts; bands on the other side do not enable export.
  const state::PeqSide& side = form_.bandTables().side(state::shownSide(form_.channelMode().shownSide()));
  for (int n = 1; n <= state::PeqSide::kBands; ++n)
    if (side.band(n)->BandType != 0) return true;
  return false;
}

bool FilterFiles::exportFilters() {
  if (!canExport()) return false;
  const bool right = form_.channelMode().shownSide() == state::ChannelMode::Right;
  const QString path = dialogs_.saveFileName ? dialogs_.saveFileName(right ? "filters-right.txt" : "filters-left.txt")
                                             : QString();
  return !path.isEmpty() && exportFile(path);
}

bool FilterFiles::exportFile(const QString& path) {
  const bool right = form_.channelMode().shownSide() == state::ChannelMode::Right;
  const state::PeqSide& side = form_.bandTables().side(right ? state::Side::Right : state::Side::Left);
  // The decimal separator REW on this machine writes and reads.
  const char decimal = QLocale::system().decimalPoint() == QStringLiteral(",") ? ',' : '.';
  const std::string content = state::writeRewFilters(
      side, std::string("DEQ2496 parametric EQ, ") + (right ? "right" : "left") + " side, from " +
                MainWindow::kApplicationTitle,
      decimal);
  // QSaveFile writes aside and replaces the target only on commit, so a failed write leaves an
  // existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size()) ||
      !file.commit()) {
    form_.showError("The filters were not saved to " + QFileInfo(path).fileName() + ": " + file.errorString());
    return false;
  }
  return true;
}

}  // namespace app
