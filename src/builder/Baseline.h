// The baseline: what every target machine is assumed to have (resources/baseline.txt,
// built into mkinstaller). A bundle carries every library it needs beyond it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether a target has the shared library soname: always ("all"), or, with windows, also
// for an interactive run ("windows").
bool IsBaselineLibrary(std::string_view soname, bool windows);

// The text of the baseline list as built in.
std::string_view BaselineText();
