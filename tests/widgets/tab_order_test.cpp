// Tab on every page goes as the page is laid out, left to right and top to
// bottom: walked from the tab bar with the Tab key, each page's controls come
// once each, all of them, and no control comes after one that must follow it
// (one lying wholly below it, or one beside it lying wholly to its right).
// A radio group is one control; Tab stops at one of its buttons.

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabBar>
#include <QtTest>

#include "harness.h"
#include "pages/tab_order.h"
#include "widget_test.h"

namespace tab_order_test {

using namespace testing_support;

namespace {

// The control a focused widget belongs to: its group box on the page, if it
// lies in one, else itself.
QWidget* controlOf(QWidget* w, QWidget* page) {
  QWidget* control = w;
  for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget()) {
    if (qobject_cast<QGroupBox*>(p)) control = p;
  }
  return control;
}

QRect placeOf(QWidget* w, QWidget* page) { return {w->mapTo(page, QPoint(0, 0)), w->size()}; }

// Whether the control at `a` must come before the one at `b`: `b` lies
// wholly below `a`, or beside it (the middle of one within the height of
// the other) and wholly to its right.
bool mustPrecede(const QRect& a, const QRect& b) {
  if (b.top() > a.bottom()) return true;
  const auto middleWithin = [](const QRect& r, const QRect& s) {
    return r.center().y() >= s.top() && r.center().y() <= s.bottom();
  };
  const bool beside = middleWithin(a, b) || middleWithin(b, a);
  return beside && b.left() > a.right();
}

QString nameOf(QWidget* w) {
  if (auto* button = qobject_cast<QAbstractButton*>(w); button && w->objectName().isEmpty()) {
    return nameOf(w->parentWidget()) + " \"" + button->text() + "\"";
  }
  return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

// The controls of `page` a keyboard user must be able to reach now.
QList<QWidget*> reachableControls(QWidget* page) {
  QList<QWidget*> controls;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page) || !w->isEnabled() || w->focusProxy()) continue;
    const bool radio = qobject_cast<QAbstractButton*>(w) && w->focusPolicy() != Qt::NoFocus;
    if (!radio && (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
    QWidget* control = controlOf(w, page);
    if (!controls.contains(control)) controls << control;
  }
  return controls;
}

}  // namespace

class TabOrderTest : public QObject {
  Q_OBJECT
 private slots:
  void tabFollowsTheLayout_data();
  void tabFollowsTheLayout();
  void aControlShownLaterTakesItsPlace();
};

void TabOrderTest::tabFollowsTheLayout_data() {
  QTest::addColumn<int>("page");
  QTest::addColumn<bool>("everythingShown");  // the boxes that show more ticked
  Harness h;
  for (int i = 0; i < h.form->pageTabs->count(); ++i) {
    // The graphic EQ's faders go row by row (keyboard_wheel_test).
    if (i == app::kPageGeq || !h.form->pageTabs->isTabVisible(i)) continue;
    QTest::newRow(qPrintable(h.form->pageTabs->widget(i)->objectName())) << i << false;
  }
  QTest::newRow("Midisettings with the log and the comparison") << int(app::kPageMidiSettings) << true;
}

void TabOrderTest::tabFollowsTheLayout() {
  QFETCH(int, page);
  QFETCH(bool, everythingShown);
  Harness h;
  QTabWidget* tabs = h.form->pageTabs;
  h.form->show();
  tabs->setCurrentIndex(page);
  h.form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(h.form.get()));
  if (everythingShown) {
    // Shown while the page is up: the order takes them in.
    for (QCheckBox* box : tabs->widget(page)->findChildren<QCheckBox*>()) box->setChecked(true);
  }
  QWidget* p = tabs->widget(page);

  // The walk: from the tab bar, Tab until the focus leaves the page.
  tabs->tabBar()->setFocus();
  QVERIFY(tabs->tabBar()->hasFocus());
  QList<QWidget*> walk;  // the controls, in the order Tab reached them
  QStringList stops;
  for (int k = 0; k < 500; ++k) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* w = QApplication::focusWidget();
    if (!w || !p->isAncestorOf(w)) break;
    stops << nameOf(w);
    QVERIFY2(p->rect().contains(placeOf(w, p)), qPrintable("Tab stops out of sight: " + stops.join(", ")));
    QWidget* control = controlOf(w, p);
    if (!walk.isEmpty() && walk.last() == control) continue;
    QVERIFY2(!walk.contains(control), qPrintable("reached twice: " + nameOf(control) + "\n" + stops.join(", ")));
    walk << control;
  }
  const QString trace = "Tab went: " + stops.join(", ");

  QList<QWidget*> missed = reachableControls(p);
  for (QWidget* c : walk) missed.removeAll(c);
  QStringList missedNames;
  for (QWidget* c : missed) missedNames << nameOf(c);
  QVERIFY2(missed.isEmpty(), qPrintable("never reached: " + missedNames.join(", ") + "\n" + trace));

  for (int i = 0; i < walk.size(); ++i) {
    for (int j = i + 1; j < walk.size(); ++j) {
      const QRect earlier = placeOf(walk[i], p), later = placeOf(walk[j], p);
      QVERIFY2(!mustPrecede(later, earlier),
               qPrintable(QString("%1 (%2,%3) comes after %4 (%5,%6)\n%7")
                              .arg(nameOf(walk[j]))
                              .arg(later.x())
                              .arg(later.y())
                              .arg(nameOf(walk[i]))
                              .arg(earlier.x())
                              .arg(earlier.y())
                              .arg(trace)));
    }
  }
}

// A page whose middle control is hidden while the order is made, then
// shown: Tab takes it where it lies, not where it was made.
void TabOrderTest::aControlShownLaterTakesItsPlace() {
  QWidget window;
  window.resize(300, 200);
  auto* page = new QWidget(&window);
  page->setGeometry(0, 0, 300, 200);
  auto* last = new QLineEdit(page);
  last->setObjectName("last");
  last->setGeometry(10, 150, 100, 20);
  auto* first = new QLineEdit(page);
  first->setObjectName("first");
  first->setGeometry(10, 10, 100, 20);
  auto* later = new QLineEdit(page);
  later->setObjectName("later");
  later->setGeometry(10, 80, 100, 20);
  later->hide();
  pages::orderTabsByLayout(page);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  auto walk = [&] {
    QStringList names;
    first->setFocus();
    names << QApplication::focusWidget()->objectName();
    for (int k = 0; k < 3; ++k) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      names << QApplication::focusWidget()->objectName();
    }
    return names;
  };
  QCOMPARE(walk(), (QStringList{"first", "last", "first", "last"}));
  later->show();
  QCOMPARE(walk(), (QStringList{"first", "later", "last", "first"}));
}

}  // namespace tab_order_test

QUORVANE_WIDGET_TEST(tab_order_test, tab_order_test::TabOrderTest)
#include "tab_order_test.moc"
