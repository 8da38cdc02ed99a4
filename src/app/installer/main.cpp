#include <span>

#include "app/main/InstallerMain.h"
#include "platform/term/StandardStreams.h"

// The bundle decides what is installed; the options only how an interactive package
// meets its user.
int main(int argc, char** argv) {
  platform::term::OpenClosedStandardStreams();
  return InstallerMain(std::span<const char* const>(argv + (argc > 0 ? 1 : 0),
                                                    argc > 0 ? static_cast<size_t>(argc - 1) : 0));
}
