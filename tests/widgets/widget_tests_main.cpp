// The widget tests' program: `widget_tests NAME [QtTest's arguments]` runs the
// test class registered under NAME; without a known NAME it lists them.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "widget_test.h"

namespace testing_support {
namespace {

std::map<std::string, WidgetTestRun>& registry() {
  static std::map<std::string, WidgetTestRun> tests;
  return tests;
}

}  // namespace

bool registerWidgetTest(const char* name, WidgetTestRun run) {
  registry().emplace(name, run);
  return true;
}

}  // namespace testing_support

int main(int argc, char** argv) {
  const auto& tests = testing_support::registry();
  const auto found = argc > 1 ? tests.find(argv[1]) : tests.end();
  if (found == tests.end()) {
    std::fprintf(stderr, "usage: widget_tests NAME [QtTest's arguments]; NAME is one of:\n");
    for (const auto& [name, run] : tests) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
  }
  // QtTest sees the program's name and the arguments after NAME.
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 2, argv + argc);
  args.push_back(nullptr);
  int count = argc - 1;
  return found->second(count, args.data());
}
