#pragma once
// The traffic log view: lines, newest on top. Logging runs while the user
// drags a fader, so adding a line must cost next to nothing whatever the
// log's length: the lines live in a deque and only the visible ones are
// painted (a text document re-lays itself out on every insertion). It keeps
// the newest kMaxLines lines: a device streaming meters for hours must not
// fill the memory.

#include <deque>

#include <QAbstractScrollArea>
#include <QStringList>

class TrafficLog final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 20000;

  explicit TrafficLog(QWidget* parent = nullptr);

  // Puts `line` above all others; beyond kMaxLines the oldest line goes.
  void insertLine(const QString& line);
  void clear();
  int lineCount() const { return static_cast<int>(lines_.size()); }
  QStringList lines() const;
  QString toPlainText() const { return lines().join('\n'); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void updateScrollBars();
  void copyAll() const;
  int lineHeight() const;

  std::deque<QString> lines_;
  int widestLine_ = 0;  // in characters; the font is fixed-pitch
};
