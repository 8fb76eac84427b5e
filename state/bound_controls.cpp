/*
 * Widgets drawn by the editor itself. PictureBox shows a pixmap, faded when transparent, and emits
 * clicked on a left press and release inside it; CheckPicture adds a two-state check image,
 * keyboard focus and a space-key click. MouseShape reports every mouse move with its modifier and
 * button state and hands keys and wheel turns to a step handler. ChoiceGroup lays out exclusive
 * radio buttons in columns and emits clicked whenever its chosen index changes, and TiledPanel
 * fills itself with a bitmap and can draw a rounded border.
 */
#include "state/bound_controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QRadioButton>

#include "state/pictures.h"

namespace state {

namespace {

// The keyboard focus on a drawn control: a dotted frame just inside it.
void drawFocusMark(QWidget* w) {
  // A control without focus gets no mark.
  if (!w->hasFocus()) return;
  QPainter p(w);
  p.setPen(QPen(Qt::black, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  // Shrinking by one pixel keeps the right and bottom edges of the frame inside the widget.
  p.drawRect(w->rect().adjusted(0, 0, -1, -1));
}

}  // namespace

ShiftState ShiftState::from(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  ShiftState s;
  s.shift = modifiers.testFlag(Qt::ShiftModifier);
  s.alt = modifiers.testFlag(Qt::AltModifier);
  s.ctrl = modifiers.testFlag(Qt::ControlModifier);
  s.left = buttons.testFlag(Qt::LeftButton);
  s.right = buttons.testFlag(Qt::RightButton);
  s.middle = buttons.testFlag(Qt::MiddleButton);
  return s;
}

// ---------------------------------------------------------------- PictureBox

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void PictureBox::setTransparent(bool transparent) {
  // An unchanged setting skips the repaint.
  if (transparent_ == transparent) return;
  transparent_ = transparent;
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  if (transparent_) p.setOpacity(0.3);
  // The pixmap is drawn unscaled at the top left; a larger one is cut off by the widget's edges.
  p.drawPixmap(0, 0, picture_);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  // The flag makes a release count only after a press on this box, not after a press that began
  // elsewhere.
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  // Releasing outside the box cancels the click.
  if (rect().contains(event->position().toPoint())) emit clicked();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt would take this for a press; the double-click's first click counted.
  if (event->button() == Qt::LeftButton) pressed_ = false;
}

// ---------------------------------------------------------------- CheckPicture

CheckPicture::CheckPicture(QWidget* parent) : PictureBox(parent) {
  // Strong focus lets the box be reached by Tab and by clicking, so space can toggle it.
  setFocusPolicy(Qt::StrongFocus);
  resize(15, 15);
  setPicture(checkImagePicture(0, devicePixelRatioF()));
}

void CheckPicture::setChecked(bool checked) {
  // Setting the state from code emits nothing; clicked comes only from the mouse or space key.
  checked_ = checked;
  setPicture(checkImagePicture(checked ? 1 : 0, devicePixelRatioF()));
}

void CheckPicture::keyPressEvent(QKeyEvent* event) {
  // Auto-repeats are ignored, so holding space clicks once.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    emit clicked();
    return;
  }
  PictureBox::keyPressEvent(event);
}

void CheckPicture::paintEvent(QPaintEvent* event) {
  // The focus mark is drawn after the picture so it stays visible over it.
  PictureBox::paintEvent(event);
  drawFocusMark(this);
}

// ---------------------------------------------------------------- MouseShape

MouseShape::MouseShape(QWidget* parent) : QWidget(parent) {
  // Moves without a button count too (Shift or Alt held).
  setMouseTracking(true);
}

void MouseShape::setKeyHandler(KeyHandler handler) {
  steps_.setKeyHandler(std::move(handler));
  // The shape takes focus only when the handler uses keys, so it is skipped by Tab otherwise.
  setFocusPolicy(steps_.takesKeys() ? Qt::StrongFocus : Qt::NoFocus);
}

void MouseShape::keyPressEvent(QKeyEvent* event) {
  // Keys the handler refuses go to QWidget's handling, which passes them to the parent.
  if (!steps_.key(*event)) QWidget::keyPressEvent(event);
}

void MouseShape::wheelEvent(QWheelEvent* event) {
  if (!steps_.wheel(*event)) QWidget::wheelEvent(event);
}

void MouseShape::paintEvent(QPaintEvent*) { drawFocusMark(this); }

void MouseShape::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Sending the shape itself lets one slot serve several shapes; the position is in the shape's
  // own coordinates.
  emit mouseMoved(this, ShiftState::from(event->modifiers(), event->buttons()), pos.x(), pos.y());
}

void MouseShape::mousePressEvent(QMouseEvent* event) {
  // Taking the press keeps the drag's moves on this shape.
  event->accept();
}

// ---------------------------------------------------------------- ChoiceGroup

ChoiceGroup::ChoiceGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), columns_(std::max(1, columns)) {
  group_.setExclusive(true);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    group_.addButton(b, i);
    buttons_.push_back(b);
  }
  // idToggled fires for the button going off as well as the one going on; buttonToggled acts only
  // on the latter.
  connect(&group_, &QButtonGroup::idToggled, this, &ChoiceGroup::buttonToggled);
  layoutItems();
}

QString ChoiceGroup::itemText(int index) const {
  // An index outside 0..count-1 gives an empty string.
  return index >= 0 && index < count() ? buttons_[static_cast<std::size_t>(index)]->text() : QString();
}

void ChoiceGroup::buttonToggled(int id, bool on) {
  // Checking the item already chosen emits nothing.
  if (!on || id == index_) return;
  index_ = id;
  emit clicked(this);
}

void ChoiceGroup::setItemIndex(int index) {
  // Out-of-range indexes are clamped: 7 with five items gives 4, and -3 gives -1 (none chosen).
  index = std::clamp(index, -1, count() - 1);
  if (index == index_) return;
  if (index >= 0) {
    buttons_[static_cast<std::size_t>(index)]->setChecked(true);  // raises clicked through buttonToggled
    return;
  }
  // An exclusive group cannot uncheck its last button.
  group_.setExclusive(false);
  // index_ is at least 0 here, since -1 equal to index_ returned above; exclusivity is restored
  // right after.
  buttons_[static_cast<std::size_t>(index_)]->setChecked(false);
  group_.setExclusive(true);
  index_ = -1;
  // No button turns on, so buttonToggled never fires and clicked is emitted here.
  emit clicked(this);
}

void ChoiceGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  layoutItems();
}

void ChoiceGroup::layoutItems() {
  if (buttons_.empty()) return;
  // The top inset is the font height less two, leaving the caption clear.
  const QRect area = contentsRect().adjusted(6, fontMetrics().height() - 2, -4, -2);
  // Rows are rounded up and items fill column by column: five items in two columns make three
  // rows, items 0..2 in the first column and 3..4 in the second.
  const int rows = (count() + columns_ - 1) / columns_;
  const int columnWidth = area.width() / columns_;
  // At least one pixel high, even when the area is shorter than the rows.
  const int rowHeight = std::max(1, area.height() / rows);
  for (int i = 0; i < count(); ++i) {
    const int column = i / rows;
    const int row = i % rows;
    buttons_[static_cast<std::size_t>(i)]->setGeometry(area.left() + column * columnWidth, area.top() + row * rowHeight,
                                                       columnWidth, rowHeight);
  }
}

// ---------------------------------------------------------------- TiledPanel

void TiledPanel::setBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  update();
}

void TiledPanel::paintEvent(QPaintEvent*) {
  // A tile's step is its logical size: a high-resolution bitmap covers as
  // much of the panel as a plain one.
  const QSize tile = bitmap_.deviceIndependentSize().toSize();
  // A null bitmap has size zero; the loops below would never advance, so nothing is drawn.
  if (tile.width() == 0 || tile.height() == 0) return;
  QPainter p(this);
  for (int y = 0; y < height(); y += tile.height()) {
    // Tiles at the right and bottom edges are cut off by the widget.
    for (int x = 0; x < width(); x += tile.width()) p.drawPixmap(x, y, bitmap_);
  }
  if (BorderWidth != 0) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Lijnkleur, lijndikte));
    // The frame runs from (b, b) to (width - b, height - b): with b = 2 and a width of 100 it
    // spans x 2..98.
    const int b = BorderWidth;
    // Corner ellipse of Straal by Straal: radius Straal / 2.
    p.drawRoundedRect(QRect(QPoint(b, b), QPoint(width() - b, height() - b)), Straal / 2.0, Straal / 2.0);
  }
}

}  // namespace state
