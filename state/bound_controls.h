#pragma once
// Controls that carry the device address of the parameter they stand for:
// module (paramModule), offset (paramOffset) and a length flag (pairFlag, 0 = one value
// byte). Setting a value from code clamps it to the control's range and,
// only when the stored value changes, runs the control's handler exactly as
// a user action does; the decoders of incoming data rely on that.

#include <cstdint>
#include <functional>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>

namespace state {

// The key and wheel steps a drawn control takes: the handlers its page gives
// it, and a wheel's turns added up to whole notches (120 eighths of a degree
// each), so fine-grained wheels and touchpads step as a notched wheel does.
class KeyWheelSteps {
 public:
  using KeyHandler = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
  using WheelHandler = std::function<void(int notches)>;

  void setKeyHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }
  void setWheelHandler(WheelHandler handler) { wheelHandler_ = std::move(handler); }
  bool takesKeys() const { return static_cast<bool>(keyHandler_); }

  // Each returns whether it took the event; the widget passes on the rest.
  bool key(const QKeyEvent& event) { return keyHandler_ && keyHandler_(event.key(), event.modifiers()); }
  bool wheel(QWheelEvent& event) {
    if (!wheelHandler_) return false;
    rest_ += event.angleDelta().y();
    const int notches = rest_ / 120;
    rest_ -= notches * 120;
    if (notches != 0) wheelHandler_(notches);
    event.accept();
    return true;
  }

 private:
  KeyHandler keyHandler_;
  WheelHandler wheelHandler_;
  int rest_ = 0;
};

// A widget property: true on a control that takes key and wheel steps as a
// slider does, so that a run of them is one undo step (the bound controls
// count as such without it).
inline constexpr const char* kSteppingControl = "steppingControl";

struct BoundParameter {
  std::uint8_t paramModule = 0;
  std::uint8_t paramOffset = 0;
  std::uint8_t pairFlag = 0;
  void bind(std::uint8_t module, std::uint8_t offset) {
    paramModule = module;
    paramOffset = offset;
  }
};

// Keys and mouse buttons held during a mouse event.
struct ShiftState {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool left = false;
  bool right = false;
  bool middle = false;
  static ShiftState from(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
  bool empty() const { return !(shift || alt || ctrl || left || right || middle); }
};

// A picture; "transparent" shows it faded (a bypassed module). Its click is
// a left press and a release inside it, as with a button: a press dragged
// off before the release is no click, and neither is the second press of a
// double-click.
class PictureBox : public QWidget, public BoundParameter {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  std::uint8_t moduleNumber = 0;  // which module the picture stands for (bypass page)
  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }
  void setTransparent(bool transparent);
  bool isTransparent() const { return transparent_; }
 signals:
  void clicked();
 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
 private:
  QPixmap picture_;
  bool transparent_ = false;
  bool pressed_ = false;  // a left press began on the picture and may become a click
};

// A picture that works as a check box: picture 1 of the check-image list
// when checked, picture 0 when not. Clicking only reports the click; the
// handler decides what the click changes.
// It takes the focus on click and Tab; Space clicks it then, and the focus
// is drawn as a dotted frame.
class CheckPicture : public PictureBox {
  Q_OBJECT
 public:
  explicit CheckPicture(QWidget* parent = nullptr);
  bool Checked() const { return checked_; }
  // Sets the state and shows the matching picture.
  void setChecked(bool checked);
 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
 private:
  bool checked_ = false;
};

// A shape that reports the mouse over it. The window's shapes all have a
// clear brush and pen, so it draws nothing (the graphic EQ's faders and
// gain bars lie invisibly over their drawn slots).
//
// A shape that stands for a value (a fader) may take keys and the wheel:
// with a key handler it takes the focus on click and Tab, draws a dotted
// focus mark, and hands its keys to the handler (which says whether it used
// the key); the wheel handler gets whole notches, up positive.
class MouseShape : public QWidget, public BoundParameter {
  Q_OBJECT
 public:
  using KeyHandler = KeyWheelSteps::KeyHandler;
  using WheelHandler = KeyWheelSteps::WheelHandler;
  explicit MouseShape(QWidget* parent = nullptr);
  void setKeyHandler(KeyHandler handler);
  void setWheelHandler(WheelHandler handler) { steps_.setWheelHandler(std::move(handler)); }
 signals:
  void mouseMoved(MouseShape* sender, state::ShiftState shift, int x, int y);
 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
 private:
  KeyWheelSteps steps_;
};

class BoundSlider : public QSlider, public BoundParameter {
  Q_OBJECT
 public:
  explicit BoundSlider(Qt::Orientation orientation, QWidget* parent = nullptr) : QSlider(orientation, parent) {}
};

class BoundScrollBar : public QScrollBar, public BoundParameter {
  Q_OBJECT
 public:
  explicit BoundScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr) : QScrollBar(orientation, parent) {}
};

// Check box; its click event is `toggled`, raised whenever the state changes.
class BoundCheckBox : public QCheckBox, public BoundParameter {
  Q_OBJECT
 public:
  explicit BoundCheckBox(const QString& caption, QWidget* parent = nullptr) : QCheckBox(caption, parent) {}
};

// A radio group: a caption, items in columns, and an item index that may be
// -1 (nothing selected). `clicked` is raised exactly when the index changes,
// by the user or by setItemIndex.
class ChoiceGroup : public QGroupBox, public BoundParameter {
  Q_OBJECT
 public:
  ChoiceGroup(const QString& caption, const QStringList& items, int columns = 1, QWidget* parent = nullptr);
  int ItemIndex() const { return index_; }
  // Clamped to -1 .. item count - 1.
  void setItemIndex(int index);
  int count() const { return static_cast<int>(buttons_.size()); }
  QString itemText(int index) const;
  QRadioButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
 signals:
  void clicked(state::ChoiceGroup* sender);
 protected:
  void resizeEvent(QResizeEvent* event) override;
 private:
  void layoutItems();
  void buttonToggled(int id, bool on);
  QButtonGroup group_;
  std::vector<QRadioButton*> buttons_;
  int columns_;
  int index_ = -1;
};

// A panel that tiles a bitmap over itself and draws a rounded frame; no
// caption, bevel or background of its own.
class TiledPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TiledPanel(QWidget* parent = nullptr) : QWidget(parent) {}
  void setBitmap(const QPixmap& bitmap);
  const QPixmap& Bitmap() const { return bitmap_; }
  std::int32_t Straal = 0;        // corner radius
  QColor Lijnkleur = Qt::black;   // frame line colour
  std::int32_t lijndikte = 0;     // frame line width
  int BorderWidth = 0;
 protected:
  void paintEvent(QPaintEvent*) override;
 private:
  QPixmap bitmap_;
};

}  // namespace state
