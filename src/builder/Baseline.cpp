/*
 * Parses the built-in library list into two sets and looks names up in them.
 */
#include "builder/Baseline.h"

#include <set>
#include <sstream>

namespace {

struct Sonames {
  std::set<std::string, std::less<>> all;
  std::set<std::string, std::less<>> windows;
};

// Lines of the form WAY PACKAGE SONAME...; comments and blank lines say nothing.
Sonames ReadBaseline() {
  Sonames sonames;
  std::istringstream lines{std::string(BaselineText())};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string way;
    std::string package;
    // The package name is read only to step over it: "all p a.so b.so" adds a.so and b.so. A
    // comment line fails here or matches no way below.
    if (!(fields >> way >> package)) continue;
    std::set<std::string, std::less<>>* into = nullptr;
    if (way == "all") into = &sonames.all;
    if (way == "windows") into = &sonames.windows;
    if (into == nullptr) continue;
    std::string soname;
    while (fields >> soname) into->insert(soname);
  }
  return sonames;
}

}  // namespace

bool IsBaselineLibrary(std::string_view soname, bool windows) {
  // Parsed once, on the first call; later calls share the sets.
  static const Sonames sonames = ReadBaseline();
  if (sonames.all.count(soname) != 0) return true;
  return windows && sonames.windows.count(soname) != 0;
}
