#pragma once
// The widget tests are one program, widget_tests, that runs one test class
// a call: `widget_tests NAME [QtTest's arguments]`. Each test's source file
// registers its class under the file's name with QUORVANE_WIDGET_TEST, in
// place of QTEST_MAIN, and keeps everything of its own in a namespace of that
// name (several sources are compiled as one unit).
//
// What QTEST_MAIN does for a widget test is done here the same way: the
// class's static initMain() if it has one, a QApplication at 96 dpi, the
// source path for QFINDTESTDATA, then QTest::qExec.

#include <QApplication>
#include <QTest>

namespace testing_support {

using WidgetTestRun = int (*)(int& argc, char** argv);
bool registerWidgetTest(const char* name, WidgetTestRun run);

}  // namespace testing_support

#define QUORVANE_WIDGET_TEST(name, TestClass)                                               \
  static const bool name##_registered =                                                     \
      testing_support::registerWidgetTest(#name, [](int& argc, char** argv) -> int {        \
        QTest::Internal::callInitMain<TestClass>();                                         \
        QApplication app(argc, argv);                                                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                            \
        TestClass test;                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                          \
        return QTest::qExec(&test, argc, argv);                                             \
      });
