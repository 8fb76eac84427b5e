#pragma once
// Room EQ from REW: filter settings that REW exports as text ("Generic"
// equaliser) come in as parametric bands, and the shown side's bands go out
// in the same format.
//
// The import dialog lists each filter as REW asks for it and as the device
// will do it, with the error of each value, draws the combined response of
// both, and lets the user choose the side(s). Applying writes the bands into
// the band tables, sends each band as the PEQ page does (type, frequency,
// gain, bandwidth) through the window's normal, paced sending and refreshes
// the band grid. At most ten filters go to a side: with more, the ten with
// the largest effect; the rest are listed as not applied. The curves are
// drawn at the sample rate the I/O page's clock source sets.

#include <functional>

#include <QDialog>
#include <QObject>
#include <QPolygonF>
#include <QString>
#include <QWidget>

#include "state/tables/response.h"
#include "state/tables/rew_filters.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace app {

class MainWindow;

// The requested and the achieved curve over the 601 frequency indexes.
class FilterCurveView final : public QWidget {
  Q_OBJECT
 public:
  explicit FilterCurveView(QWidget* parent = nullptr);
  void setCurves(const state::ResponseCurve& requested, const state::ResponseCurve& achieved);
  const state::ResponseCurve& requested() const { return requested_; }
  const state::ResponseCurve& achieved() const { return achieved_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  state::ResponseCurve requested_{};
  state::ResponseCurve achieved_{};
};

class FilterImportDialog final : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxBands = state::PeqSide::kBands;
  enum Sides : int { Left = 0, Right = 1, Both = 2 };

  FilterImportDialog(MainWindow& form, state::RewImport import, const QString& fileName, QWidget* parent = nullptr);

  const state::RewImport& import() const { return import_; }
  // The filters that go to a side: at most ten.
  int appliedCount() const;
  // The sample rate of the curves.
  double sampleRate() const { return sampleRate_; }
  Sides sides() const;
  void setSides(Sides sides);
  // Whether the side's bands after the imported ones are set "Off".
  bool othersOff() const;
  void setOthersOff(bool off);

  // Writes and sends the bands and fills the grid. False, with nothing sent
  // and the reason shown, while the window holds its sending back.
  bool apply();
  bool applied() const { return applied_; }

  QTableWidget* table = nullptr;
  FilterCurveView* curves = nullptr;
  QComboBox* sideChoice = nullptr;
  QCheckBox* othersOffBox = nullptr;
  QPlainTextEdit* lines = nullptr;  // skipped and not understood lines
  QLabel* status = nullptr;

 private:
  void fillTable();
  void fillLines();
  void showCurves();

  MainWindow& form_;
  state::RewImport import_;
  bool applied_ = false;
  double sampleRate_ = state::kResponseSampleRate;
};

// File > Import Filters… and File > Export Filters…: the file dialogs, the
// reading and writing, and the import dialog. The dialogs are replaceable so
// tests run without them.
class FilterFiles final : public QObject {
  Q_OBJECT
 public:
  struct Dialogs {
    // The file to read or to write to; empty when the user cancels.
    std::function<QString()> openFileName;
    std::function<QString(const QString& suggestedName)> saveFileName;
    // Shows the import dialog; without it the dialog runs modally.
    std::function<void(FilterImportDialog& dialog)> review;
  };

  explicit FilterFiles(MainWindow& form);
  void setDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }

  // Largest filter file read.
  static constexpr qint64 kMaxFileSize = 1 << 20;

  // Ask for the file, then act. False when nothing was imported or written.
  bool importFilters();
  bool exportFilters();
  // A file with no usable filter is refused with the reason; nothing is sent.
  bool importFile(const QString& path);
  bool exportFile(const QString& path);
  // Export has something to write: a band of the shown side is not "Off".
  bool canExport() const;

 private:
  MainWindow& form_;
  Dialogs dialogs_;
};

}  // namespace app
