#pragma once
// Errors shown one at a time. The first error opens a message box that does
// not block: no event loop of its own runs while it is up, so incoming MIDI
// cannot open a second box over the first. While it is shown, further
// errors are added to its text (a repeated one as a count) instead; once it
// is closed, the next error opens it afresh.

#include <utility>
#include <vector>

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace app {

class ErrorBox {
 public:
  // Distinct texts listed in the box; further ones are only counted.
  static constexpr int kMaxListed = 20;

  void show(QWidget* parent, const QString& title, const QString& text);
  // The box while it is shown, else null.
  QMessageBox* visibleBox() const;

 private:
  QString composedText() const;

  QPointer<QMessageBox> box_;
  std::vector<std::pair<QString, int>> entries_;  // text and how often it came
  int unlisted_ = 0;
};

}  // namespace app
