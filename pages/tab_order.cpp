#include "pages/tab_order.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QWidget>

namespace pages {
namespace {

// A control of the page: its place in page coordinates and the widgets Tab
// stops at, in their order.
struct Control {
  QRect place;
  std::vector<QWidget*> stops;
};

bool takesTab(const QWidget* w) {
  // A button of an exclusive group gives up its Tab stop once another
  // button of the group had the focus; it is a stop all the same.
  const bool button = qobject_cast<const QAbstractButton*>(w) != nullptr;
  return (button && w->focusPolicy() != Qt::NoFocus) || (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

bool middleWithin(const QRect& a, const QRect& b) { return a.center().y() >= b.top() && a.center().y() <= b.bottom(); }

// Whether `a` must come before `b`. Two controls lie beside each other when
// the middle of one lies within the height of the other (a sliver in common
// does not make a row).
bool before(const QRect& a, const QRect& b) {
  if (b.top() > a.bottom()) return true;  // b lies wholly below a
  const bool beside = middleWithin(a, b) || middleWithin(b, a);
  return beside && b.left() > a.right();
}

// The stops of `controls` in the order described in the header.
std::vector<QWidget*> ordered(std::vector<Control> controls) {
  std::vector<QWidget*> stops;
  auto higher = [](const Control& a, const Control& b) {
    return a.place.top() != b.place.top() ? a.place.top() < b.place.top() : a.place.left() < b.place.left();
  };
  while (!controls.empty()) {
    // Among those nothing must precede, the highest, then the leftmost; a
    // layout whose rules go round in a circle falls back to that alone.
    auto free = [&](const Control& c) {
      return std::none_of(controls.begin(), controls.end(),
                          [&](const Control& other) { return &other != &c && before(other.place, c.place); });
    };
    auto pick = controls.end();
    for (auto it = controls.begin(); it != controls.end(); ++it) {
      if (free(*it) && (pick == controls.end() || higher(*it, *pick))) pick = it;
    }
    if (pick == controls.end()) pick = std::min_element(controls.begin(), controls.end(), higher);
    stops.insert(stops.end(), pick->stops.begin(), pick->stops.end());
    controls.erase(pick);
  }
  return stops;
}

// The controls in `container` that the page shows.
std::vector<Control> controlsIn(QWidget* container, QWidget* page) {
  std::vector<Control> controls;
  for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isWindow() || !w->isVisibleTo(page)) continue;
    const QRect place(w->mapTo(page, QPoint(0, 0)), w->size());
    if (takesTab(w) && !w->focusProxy()) {
      controls.push_back({place, {w}});
    } else if (qobject_cast<QGroupBox*>(w)) {
      std::vector<QWidget*> stops = ordered(controlsIn(w, page));
      if (!stops.empty()) controls.push_back({place, std::move(stops)});
    } else {
      std::vector<Control> inner = controlsIn(w, page);
      controls.insert(controls.end(), inner.begin(), inner.end());
    }
  }
  return controls;
}

void chain(QWidget* page) {
  const std::vector<QWidget*> stops = ordered(controlsIn(page, page));
  for (std::size_t k = 1; k < stops.size(); ++k) QWidget::setTabOrder(stops[k - 1], stops[k]);
}

// Chains the page again whenever one of its widgets is shown or hidden.
class TabOrderKeeper final : public QObject {
 public:
  explicit TabOrderKeeper(QWidget* page) : QObject(page), page_(page) {
    for (QWidget* w : page->findChildren<QWidget*>()) w->installEventFilter(this);
    chain(page_);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) chain(page_);
    return false;
  }

 private:
  QWidget* page_;
};

}  // namespace

void orderTabsByLayout(QWidget* page) { new TabOrderKeeper(page); }

}  // namespace pages
