/*
 * Collects errors into one non-modal message box. While the box is visible, each new text is
 * counted against an earlier identical one or appended. Once the box is closed, the next error
 * starts a fresh list.
 */
#include "app/error_box.h"

#include <algorithm>

#include <QMessageBox>

namespace app {

QMessageBox* ErrorBox::visibleBox() const { return box_ && box_->isVisible() ? box_.data() : nullptr; }

void ErrorBox::show(QWidget* parent, const QString& title, const QString& text) {
  // A closed box starts a new list, so counts from an earlier burst of errors do not carry over.
  if (!visibleBox()) {
    entries_.clear();
    unlisted_ = 0;
  }
  // Texts match only exactly. With 25 distinct texts, 20 are listed and the rest show as "... and
  // 5 more".
  auto same = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == text; });
  if (same != entries_.end()) {
    ++same->second;
  } else if (static_cast<int>(entries_.size()) < kMaxListed) {
    entries_.emplace_back(text, 1);
  } else {
    ++unlisted_;
  }
  // box_ is a QPointer, so it turns null if the box is deleted, and the next error builds a new
  // one.
  if (!box_) {
    box_ = new QMessageBox(QMessageBox::Critical, title, QString(), QMessageBox::Ok, parent);
    box_->setWindowModality(Qt::NonModal);
  }
  box_->setText(composedText());
  if (!box_->isVisible()) box_->show();
}

QString ErrorBox::composedText() const {
  QStringList lines;
  for (const auto& [text, count] : entries_) {
    lines << (count == 1 ? text : QString("%1 (%2 times)").arg(text).arg(count));
  }
  if (unlisted_ > 0) lines << QString("... and %1 more").arg(unlisted_);
  return lines.join('\n');
}

}  // namespace app
