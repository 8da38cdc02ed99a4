#include "app/main/RunOptions.h"

#include <string_view>

bool ParseRunOptions(std::span<const char* const> args, RunOptions* options, std::string* error) {
  RunOptions parsed;
  bool windows = false;
  bool terminal = false;
  for (const char* arg : args) {
    const std::string_view option = arg != nullptr ? arg : "";
    if (option == "--help" || option == "-h") {
      parsed.help = true;
    } else if (option == "--terminal") {
      terminal = true;
    } else if (option == "--windows") {
      windows = true;
    } else if (option == "--unattended") {
      parsed.unattended = true;
    } else if (option == "--accept-license") {
      parsed.acceptLicense = true;
    } else {
      *error = "unknown option " + std::string(option) + " (see --help); nothing was installed";
      return false;
    }
  }
  if (parsed.help) {
    *options = parsed;
    return true;
  }
  if (windows && terminal) {
    *error = "--windows and --terminal exclude each other; nothing was installed";
    return false;
  }
  if (parsed.unattended && (windows || terminal)) {
    *error = "--unattended asks no questions, in windows or in the terminal; nothing was installed";
    return false;
  }
  if (parsed.acceptLicense && !parsed.unattended) {
    *error = "--accept-license goes with --unattended; nothing was installed";
    return false;
  }
  parsed.way = windows    ? RunOptions::Way::kWindows
               : terminal ? RunOptions::Way::kTerminal
                          : RunOptions::Way::kAny;
  *options = parsed;
  return true;
}

const char* RunOptionsHelp() {
  return "Usage: Installer [OPTION]...\n"
         "Installs the package of the bundle this program is in. Without options, a silent\n"
         "package installs at once; any other shows its windows, or, when no window can\n"
         "open and standard input and output are a terminal, the same pages in the terminal.\n"
         "\n"
         "  --windows          the windows only: when they cannot open, say why and stop\n"
         "  --terminal         the pages in the terminal, even where windows could open\n"
         "  --unattended       install with no questions; progress goes to standard error\n"
         "  --accept-license   with --unattended: accept the package's software license\n"
         "                     (a package with a license page needs it to install unattended)\n"
         "  -h, --help         show this text and stop\n"
         "\n"
         "Exit status: 0 when nothing ran (no package, Quit on the first page, the\n"
         "windows could not open, the license was not accepted, an unknown option);\n"
         "1 when a run took place; 3 when its installation could not install some of\n"
         "the package's files or folders.\n";
}
