/*
 * Shows a newest-first log in a scroll area and paints only the rows that fit the viewport.
 * insertLine puts each line at the front of the deque, drops the oldest past kMaxLines, tracks the
 * widest line in characters and recomputes the scroll ranges. The vertical scroll value is the
 * index of the top row painted, one step per line. The horizontal value is in pixels. Copy All and
 * the Copy key put every line on the clipboard, newest first.
 */
#include "app/traffic_log.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

TrafficLog::TrafficLog(QWidget* parent) : QAbstractScrollArea(parent) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(8);
  setFont(font);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
}

int TrafficLog::lineHeight() const { return fontMetrics().lineSpacing(); }

void TrafficLog::insertLine(const QString& line) {
  lines_.push_front(line);
  // The oldest line sits at the back, since new lines go to the front.
  if (lineCount() > kMaxLines) lines_.pop_back();
  widestLine_ = std::max(widestLine_, static_cast<int>(line.size()));
  // Whoever reads an older part of the log keeps reading it.
  QScrollBar* bar = verticalScrollBar();
  const bool atTop = bar->value() == 0;
  // The range must grow before the value moves, or setValue would be clamped to the old maximum.
  updateScrollBars();
  // A scrolled reader at value 10 moves to 11, so the same line stays on top.
  if (!atTop) bar->setValue(bar->value() + 1);
  viewport()->update();
}

void TrafficLog::clear() {
  lines_.clear();
  widestLine_ = 0;
  updateScrollBars();
  viewport()->update();
}

QStringList TrafficLog::lines() const { return QStringList(lines_.begin(), lines_.end()); }

void TrafficLog::updateScrollBars() {
  const int visible = std::max(1, viewport()->height() / lineHeight());
  // With 100 lines and 25 visible, the maximum is 75, so the last page ends on the oldest line.
  verticalScrollBar()->setRange(0, std::max(0, lineCount() - visible));
  verticalScrollBar()->setPageStep(visible);
  // The 8 pixels leave room for the 4-pixel left margin that paintEvent draws.
  const int width = widestLine_ * fontMetrics().horizontalAdvance('0') + 8;
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void TrafficLog::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void TrafficLog::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setPen(palette().color(QPalette::Text));
  const int height = lineHeight();
  const int first = verticalScrollBar()->value();
  const int x = 4 - horizontalScrollBar()->value();
  const int ascent = fontMetrics().ascent();
  for (int row = 0; first + row < lineCount() && row * height < viewport()->height(); ++row) {
    p.drawText(x, row * height + ascent + 1, lines_[static_cast<std::size_t>(first + row)]);
  }
}

void TrafficLog::copyAll() const { QGuiApplication::clipboard()->setText(toPlainText()); }

void TrafficLog::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction("Copy All", this, [this] { copyAll(); });
  menu.exec(event->globalPos());
}

void TrafficLog::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copyAll();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}
